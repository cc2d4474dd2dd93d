<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="he_IL">
<context>
    <name>CommandLine</name>
    <message>
        <source>Usage: %1 [options]</source>
        <translation>שימוש: %1 [אפשרויות]</translation>
    </message>
    <message>
        <source>A desktop clock over a photograph.</source>
        <translation>שעון שולחן עבודה מעל תצלום.</translation>
    </message>
    <message>
        <source>Prints this help and exits.</source>
        <translation>הצגת עזרה זו ויציאה.</translation>
    </message>
    <message>
        <source>Prints the version and exits.</source>
        <translation>הצגת הגרסה ויציאה.</translation>
    </message>
    <message>
        <source>%1: cannot write to standard output</source>
        <extracomment>%1 is the program&apos;s name.</extracomment>
        <translation>%1: לא ניתן לכתוב לפלט התקני</translation>
    </message>
    <message>
        <source>Qt&apos;s standard options are accepted as well, such as %1,
%2 and %3. Other arguments are ignored with a warning.</source>
        <extracomment>%1, %2 and %3 are Qt&apos;s options with their arguments, as typed.</extracomment>
        <translation>מתקבלות גם האפשרויות הרגילות של Qt, כגון %1,
%2 ו־%3. לשאר הארגומנטים לא נעשה שימוש, ומוצגת אזהרה.</translation>
    </message>
    <message numerus="yes">
        <source>%1: ignoring %2 (%3 lists the options)</source>
        <extracomment>%1 is the program&apos;s name, %2 the arguments it ignores, %3 the command that lists the options.</extracomment>
        <translation>
            <numerusform>%1: מתעלם מהארגומנט %2 (‏%3 מציג את האפשרויות)</numerusform>
            <numerusform>%1: מתעלם מהארגומנטים %2 (‏%3 מציג את האפשרויות)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Form1</name>
    <message>
        <source>Cannot save the settings to %1.</source>
        <extracomment>%1 is the settings file&apos;s path; the save failed for a reason the program cannot name.</extracomment>
        <translation>לא ניתן לשמור את ההגדרות ב־%1.</translation>
    </message>
</context>
<context>
    <name>QCommandLineParser</name>
    <message>
        <source>Options:</source>
        <translation>אפשרויות:</translation>
    </message>
</context>
<context>
    <name>SettingsFile</name>
    <message>
        <source>Cannot save the settings to %1: %2</source>
        <extracomment>%1 is the settings file&apos;s path, %2 the reason the system gives.</extracomment>
        <translation>לא ניתן לשמור את ההגדרות ב־%1: %2</translation>
    </message>
    <message>
        <source>only %1 of %2 bytes could be written</source>
        <extracomment>The reason a save failed; %1 and %2 are numbers of bytes.</extracomment>
        <translation>נכתבו רק %1 מתוך %2 בתים</translation>
    </message>
</context>
<context>
    <name>TitleBar</name>
    <message>
        <source>Minimise</source>
        <extracomment>The button of the window&apos;s own title bar that minimises the window; its tool tip and name.</extracomment>
        <translation>מזעור</translation>
    </message>
    <message>
        <source>Close</source>
        <extracomment>The button of the window&apos;s own title bar that closes the window; its tool tip and name.</extracomment>
        <translation>סגירה</translation>
    </message>
</context>
<context>
    <name>WindowPartWords</name>
    <message>
        <source>Choose the colour of the time and the date</source>
        <translation>בחירת הצבע של השעה והתאריך</translation>
    </message>
    <message>
        <source>Choose the font of the time and the date</source>
        <translation>בחירת הגופן של השעה והתאריך</translation>
    </message>
    <message>
        <source>Choose the picture</source>
        <translation>בחירת תמונה</translation>
    </message>
    <message>
        <source>Photograph</source>
        <translation>תצלום</translation>
    </message>
    <message>
        <source>Photograph: %1</source>
        <extracomment>%1 is the name of the picture&apos;s file, without its folder.</extracomment>
        <translation>תצלום: %1</translation>
    </message>
    <message>
        <source>&amp;Colour…</source>
        <extracomment>The letter after &amp; is the entry&apos;s access key, one of its own in the menu.</extracomment>
        <translation>&amp;צבע…</translation>
    </message>
    <message>
        <source>&amp;Font…</source>
        <translation>&amp;גופן…</translation>
    </message>
    <message>
        <source>&amp;Picture…</source>
        <translation>&amp;תמונה…</translation>
    </message>
</context>
</TS>
