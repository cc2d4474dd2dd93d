<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT">
<context>
    <name>CommandLine</name>
    <message>
        <source>Usage: %1 [options]</source>
        <translation>Uso: %1 [opzioni]</translation>
    </message>
    <message>
        <source>A desktop clock over a photograph.</source>
        <translation>Un orologio da scrivania sopra una foto.</translation>
    </message>
    <message>
        <source>Prints this help and exits.</source>
        <translation>Mostra questo aiuto ed esce.</translation>
    </message>
    <message>
        <source>Prints the version and exits.</source>
        <translation>Mostra la versione ed esce.</translation>
    </message>
    <message>
        <source>%1: cannot write to standard output</source>
        <extracomment>%1 is the program&apos;s name.</extracomment>
        <translation>%1: impossibile scrivere sullo standard output</translation>
    </message>
    <message>
        <source>Qt&apos;s standard options are accepted as well, such as %1,
%2 and %3. Other arguments are ignored with a warning.</source>
        <extracomment>%1, %2 and %3 are Qt&apos;s options with their arguments, as typed.</extracomment>
        <translation>Sono accettate anche le opzioni standard di Qt, come %1,
%2 e %3.
Gli altri argomenti vengono ignorati con un avviso.</translation>
    </message>
    <message numerus="yes">
        <source>%1: ignoring %2 (%3 lists the options)</source>
        <extracomment>%1 is the program&apos;s name, %2 the arguments it ignores, %3 the command that lists the options.</extracomment>
        <translation>
            <numerusform>%1: ignorato %2 (%3 elenca le opzioni)</numerusform>
            <numerusform>%1: ignorati %2 (%3 elenca le opzioni)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Form1</name>
    <message>
        <source>Cannot save the settings to %1.</source>
        <extracomment>%1 is the settings file&apos;s path; the save failed for a reason the program cannot name.</extracomment>
        <translation>Impossibile salvare le impostazioni in %1.</translation>
    </message>
</context>
<context>
    <name>QCommandLineParser</name>
    <message>
        <source>Options:</source>
        <translation>Opzioni:</translation>
    </message>
</context>
<context>
    <name>SettingsFile</name>
    <message>
        <source>Cannot save the settings to %1: %2</source>
        <extracomment>%1 is the settings file&apos;s path, %2 the reason the system gives.</extracomment>
        <translation>Impossibile salvare le impostazioni in %1: %2</translation>
    </message>
    <message>
        <source>only %1 of %2 bytes could be written</source>
        <extracomment>The reason a save failed; %1 and %2 are numbers of bytes.</extracomment>
        <translation>è stato possibile scrivere solo %1 byte su %2</translation>
    </message>
</context>
<context>
    <name>TitleBar</name>
    <message>
        <source>Minimise</source>
        <extracomment>The button of the window&apos;s own title bar that minimises the window; its tool tip and name.</extracomment>
        <translation>Riduci a icona</translation>
    </message>
    <message>
        <source>Close</source>
        <extracomment>The button of the window&apos;s own title bar that closes the window; its tool tip and name.</extracomment>
        <translation>Chiudi</translation>
    </message>
</context>
<context>
    <name>WindowPartWords</name>
    <message>
        <source>Choose the colour of the time and the date</source>
        <translation>Scegli il colore dell’ora e della data</translation>
    </message>
    <message>
        <source>Choose the font of the time and the date</source>
        <translation>Scegli il carattere dell’ora e della data</translation>
    </message>
    <message>
        <source>Choose the picture</source>
        <translation>Scegli l’immagine</translation>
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
    <message>
        <source>&amp;Colour…</source>
        <extracomment>The letter after &amp; is the entry&apos;s access key, one of its own in the menu.</extracomment>
        <translation>&amp;Colore…</translation>
    </message>
    <message>
        <source>&amp;Font…</source>
        <translation>Ca&amp;rattere…</translation>
    </message>
    <message>
        <source>&amp;Picture…</source>
        <translation>&amp;Immagine…</translation>
    </message>
</context>
</TS>
