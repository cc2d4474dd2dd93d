<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CommandLine</name>
    <message>
        <source>Usage: %1 [options]</source>
        <translation>Aufruf: %1 [Optionen]</translation>
    </message>
    <message>
        <source>A desktop clock over a photograph.</source>
        <translation>Eine Desktop-Uhr über einem Foto.</translation>
    </message>
    <message>
        <source>Prints this help and exits.</source>
        <translation>Zeigt diese Hilfe an und beendet das Programm.</translation>
    </message>
    <message>
        <source>Prints the version and exits.</source>
        <translation>Zeigt die Version an und beendet das Programm.</translation>
    </message>
    <message>
        <source>%1: cannot write to standard output</source>
        <extracomment>%1 is the program&apos;s name.</extracomment>
        <translation>%1: Schreiben in die Standardausgabe nicht möglich</translation>
    </message>
    <message>
        <source>Qt&apos;s standard options are accepted as well, such as %1,
%2 and %3. Other arguments are ignored with a warning.</source>
        <extracomment>%1, %2 and %3 are Qt&apos;s options with their arguments, as typed.</extracomment>
        <translation>Die üblichen Optionen von Qt gelten ebenfalls, etwa %1,
%2 und %3.
Andere Argumente werden mit einer Warnung übergangen.</translation>
    </message>
    <message numerus="yes">
        <source>%1: ignoring %2 (%3 lists the options)</source>
        <extracomment>%1 is the program&apos;s name, %2 the arguments it ignores, %3 the command that lists the options.</extracomment>
        <translation>
            <numerusform>%1: %2 wird übergangen (%3 zeigt die Optionen)</numerusform>
            <numerusform>%1: %2 werden übergangen (%3 zeigt die Optionen)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Form1</name>
    <message>
        <source>Cannot save the settings to %1.</source>
        <extracomment>%1 is the settings file&apos;s path; the save failed for a reason the program cannot name.</extracomment>
        <translation>Die Einstellungen können nicht in %1 gespeichert werden.</translation>
    </message>
</context>
<context>
    <name>QCommandLineParser</name>
    <message>
        <source>Options:</source>
        <translation>Optionen:</translation>
    </message>
</context>
<context>
    <name>SettingsFile</name>
    <message>
        <source>Cannot save the settings to %1: %2</source>
        <extracomment>%1 is the settings file&apos;s path, %2 the reason the system gives.</extracomment>
        <translation>Die Einstellungen können nicht in %1 gespeichert werden: %2</translation>
    </message>
    <message>
        <source>only %1 of %2 bytes could be written</source>
        <extracomment>The reason a save failed; %1 and %2 are numbers of bytes.</extracomment>
        <translation>nur %1 von %2 Bytes konnten geschrieben werden</translation>
    </message>
</context>
<context>
    <name>TitleBar</name>
    <message>
        <source>Minimise</source>
        <extracomment>The button of the window&apos;s own title bar that minimises the window; its tool tip and name.</extracomment>
        <translation>Minimieren</translation>
    </message>
    <message>
        <source>Close</source>
        <extracomment>The button of the window&apos;s own title bar that closes the window; its tool tip and name.</extracomment>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>WindowPartWords</name>
    <message>
        <source>Choose the colour of the time and the date</source>
        <translation>Farbe von Uhrzeit und Datum wählen</translation>
    </message>
    <message>
        <source>Choose the font of the time and the date</source>
        <translation>Schriftart von Uhrzeit und Datum wählen</translation>
    </message>
    <message>
        <source>Choose the picture</source>
        <translation>Bild wählen</translation>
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
        <translation>&amp;Farbe…</translation>
    </message>
    <message>
        <source>&amp;Font…</source>
        <translation>&amp;Schriftart…</translation>
    </message>
    <message>
        <source>&amp;Picture…</source>
        <translation>&amp;Bild…</translation>
    </message>
</context>
</TS>
