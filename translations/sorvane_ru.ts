<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>CommandLine</name>
    <message>
        <source>Usage: %1 [options]</source>
        <translation>Использование: %1 [параметры]</translation>
    </message>
    <message>
        <source>A desktop clock over a photograph.</source>
        <translation>Настольные часы поверх фотографии.</translation>
    </message>
    <message>
        <source>Prints this help and exits.</source>
        <translation>Показать эту справку и выйти.</translation>
    </message>
    <message>
        <source>Prints the version and exits.</source>
        <translation>Показать версию и выйти.</translation>
    </message>
    <message>
        <source>%1: cannot write to standard output</source>
        <extracomment>%1 is the program&apos;s name.</extracomment>
        <translation>%1: не удаётся записать в стандартный вывод</translation>
    </message>
    <message>
        <source>Qt&apos;s standard options are accepted as well, such as %1,
%2 and %3. Other arguments are ignored with a warning.</source>
        <extracomment>%1, %2 and %3 are Qt&apos;s options with their arguments, as typed.</extracomment>
        <translation>Принимаются и стандартные параметры Qt, например %1,
%2 и %3.
Прочие аргументы пропускаются с предупреждением.</translation>
    </message>
    <message numerus="yes">
        <source>%1: ignoring %2 (%3 lists the options)</source>
        <extracomment>%1 is the program&apos;s name, %2 the arguments it ignores, %3 the command that lists the options.</extracomment>
        <translation>
            <numerusform>%1: пропущен аргумент %2 (список параметров: %3)</numerusform>
            <numerusform>%1: пропущены аргументы %2 (список параметров: %3)</numerusform>
            <numerusform>%1: пропущены аргументы %2 (список параметров: %3)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Form1</name>
    <message>
        <source>Cannot save the settings to %1.</source>
        <extracomment>%1 is the settings file&apos;s path; the save failed for a reason the program cannot name.</extracomment>
        <translation>Не удаётся сохранить настройки в %1.</translation>
    </message>
</context>
<context>
    <name>QCommandLineParser</name>
    <message>
        <source>Options:</source>
        <translation>Параметры:</translation>
    </message>
</context>
<context>
    <name>SettingsFile</name>
    <message>
        <source>Cannot save the settings to %1: %2</source>
        <extracomment>%1 is the settings file&apos;s path, %2 the reason the system gives.</extracomment>
        <translation>Не удаётся сохранить настройки в %1: %2</translation>
    </message>
    <message>
        <source>only %1 of %2 bytes could be written</source>
        <extracomment>The reason a save failed; %1 and %2 are numbers of bytes.</extracomment>
        <translation>удалось записать только %1 из %2 байт</translation>
    </message>
</context>
<context>
    <name>TitleBar</name>
    <message>
        <source>Minimise</source>
        <extracomment>The button of the window&apos;s own title bar that minimises the window; its tool tip and name.</extracomment>
        <translation>Свернуть</translation>
    </message>
    <message>
        <source>Close</source>
        <extracomment>The button of the window&apos;s own title bar that closes the window; its tool tip and name.</extracomment>
        <translation>Закрыть</translation>
    </message>
</context>
<context>
    <name>WindowPartWords</name>
    <message>
        <source>Choose the colour of the time and the date</source>
        <translation>Выбрать цвет времени и даты</translation>
    </message>
    <message>
        <source>Choose the font of the time and the date</source>
        <translation>Выбрать шрифт времени и даты</translation>
    </message>
    <message>
        <source>Choose the picture</source>
        <translation>Выбрать изображение</translation>
    </message>
    <message>
        <source>Photograph</source>
        <translation>Фотография</translation>
    </message>
    <message>
        <source>Photograph: %1</source>
        <extracomment>%1 is the name of the picture&apos;s file, without its folder.</extracomment>
        <translation>Фотография: %1</translation>
    </message>
    <message>
        <source>&amp;Colour…</source>
        <extracomment>The letter after &amp; is the entry&apos;s access key, one of its own in the menu.</extracomment>
        <translation>&amp;Цвет…</translation>
    </message>
    <message>
        <source>&amp;Font…</source>
        <translation>&amp;Шрифт…</translation>
    </message>
    <message>
        <source>&amp;Picture…</source>
        <translation>&amp;Изображение…</translation>
    </message>
</context>
</TS>
