<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>CommandLine</name>
    <message>
        <source>Usage: %1 [options]</source>
        <translation>Uso: %1 [opciones]</translation>
    </message>
    <message>
        <source>Qt&apos;s standard options are accepted as well, such as -platform NAME,
-display DISPLAY and -style STYLE. Other arguments are ignored with a warning.</source>
        <extracomment>Qt&apos;s options and their arguments in capitals stay as they are.</extracomment>
        <translation>También se aceptan las opciones estándar de Qt, como -platform NAME,
-display DISPLAY y -style STYLE.
Los demás argumentos se omiten con una advertencia.</translation>
    </message>
    <message>
        <source>A desktop clock over a photograph.</source>
        <translation>Un reloj de escritorio sobre una foto.</translation>
    </message>
    <message>
        <source>Prints this help and exits.</source>
        <translation>Muestra esta ayuda y sale.</translation>
    </message>
    <message>
        <source>Prints the version and exits.</source>
        <translation>Muestra la versión y sale.</translation>
    </message>
    <message>
        <source>%1: ignoring %2 (%1 --help lists the options)</source>
        <extracomment>%1 is the program&apos;s name, %2 the arguments it ignores.</extracomment>
        <translation>%1: se omite %2 (%1 --help muestra las opciones)</translation>
    </message>
    <message>
        <source>%1: cannot write to standard output</source>
        <extracomment>%1 is the program&apos;s name.</extracomment>
        <translation>%1: no se puede escribir en la salida estándar</translation>
    </message>
</context>
<context>
    <name>Form1</name>
    <message>
        <source>Cannot save the settings to %1.</source>
        <extracomment>%1 is the settings file&apos;s path; the save failed for a reason the program cannot name.</extracomment>
        <translation>No se puede guardar la configuración en %1.</translation>
    </message>
</context>
<context>
    <name>SettingsFile</name>
    <message>
        <source>Cannot save the settings to %1: %2</source>
        <extracomment>%1 is the settings file&apos;s path, %2 the reason the system gives.</extracomment>
        <translation>No se puede guardar la configuración en %1: %2</translation>
    </message>
    <message>
        <source>only %1 of %2 bytes could be written</source>
        <extracomment>The reason a save failed; %1 and %2 are numbers of bytes.</extracomment>
        <translation>solo se pudieron escribir %1 de %2 bytes</translation>
    </message>
</context>
<context>
    <name>TitleBar</name>
    <message>
        <source>Minimise</source>
        <extracomment>The button of the window&apos;s own title bar that minimises the window; its tool tip and name.</extracomment>
        <translation>Minimizar</translation>
    </message>
    <message>
        <source>Close</source>
        <extracomment>The button of the window&apos;s own title bar that closes the window; its tool tip and name.</extracomment>
        <translation>Cerrar</translation>
    </message>
</context>
<context>
    <name>WindowPartWords</name>
    <message>
        <source>Colour…</source>
        <translation>Color…</translation>
    </message>
    <message>
        <source>Font…</source>
        <translation>Tipo de letra…</translation>
    </message>
    <message>
        <source>Picture…</source>
        <translation>Imagen…</translation>
    </message>
    <message>
        <source>Choose the colour of the time and the date</source>
        <translation>Elegir el color de la hora y la fecha</translation>
    </message>
    <message>
        <source>Choose the font of the time and the date</source>
        <translation>Elegir el tipo de letra de la hora y la fecha</translation>
    </message>
    <message>
        <source>Choose the picture</source>
        <translation>Elegir la imagen</translation>
    </message>
    <message>
        <source>Photograph</source>
        <translation>Foto</translation>
    </message>
    <message>
        <source>Photograph: %1</source>
        <extracomment>%1 is the name of the picture&apos;s file, without its folder.</extracomment>
        <translation>Foto: %1</translation>
    </message>
</context>
</TS>
