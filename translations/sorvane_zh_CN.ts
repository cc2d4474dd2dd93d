<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CommandLine</name>
    <message>
        <source>Usage: %1 [options]</source>
        <translation>用法：%1 [选项]</translation>
    </message>
    <message>
        <source>A desktop clock over a photograph.</source>
        <translation>显示在照片上的桌面时钟。</translation>
    </message>
    <message>
        <source>Prints this help and exits.</source>
        <translation>显示此帮助并退出。</translation>
    </message>
    <message>
        <source>Prints the version and exits.</source>
        <translation>显示版本并退出。</translation>
    </message>
    <message>
        <source>%1: cannot write to standard output</source>
        <extracomment>%1 is the program&apos;s name.</extracomment>
        <translation>%1：无法写入标准输出</translation>
    </message>
    <message>
        <source>Qt&apos;s standard options are accepted as well, such as %1,
%2 and %3. Other arguments are ignored with a warning.</source>
        <extracomment>%1, %2 and %3 are Qt&apos;s options with their arguments, as typed.</extracomment>
        <translation>也接受 Qt 的标准选项，例如 %1、
%2 和 %3。其他参数将被忽略并给出警告。</translation>
    </message>
    <message numerus="yes">
        <source>%1: ignoring %2 (%3 lists the options)</source>
        <extracomment>%1 is the program&apos;s name, %2 the arguments it ignores, %3 the command that lists the options.</extracomment>
        <translation>
            <numerusform>%1：忽略 %2（%3 列出可用选项）</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Form1</name>
    <message>
        <source>Cannot save the settings to %1.</source>
        <extracomment>%1 is the settings file&apos;s path; the save failed for a reason the program cannot name.</extracomment>
        <translation>无法将设置保存到 %1。</translation>
    </message>
</context>
<context>
    <name>QCommandLineParser</name>
    <message>
        <source>Options:</source>
        <translation>选项：</translation>
    </message>
</context>
<context>
    <name>SettingsFile</name>
    <message>
        <source>Cannot save the settings to %1: %2</source>
        <extracomment>%1 is the settings file&apos;s path, %2 the reason the system gives.</extracomment>
        <translation>无法将设置保存到 %1：%2</translation>
    </message>
    <message>
        <source>only %1 of %2 bytes could be written</source>
        <extracomment>The reason a save failed; %1 and %2 are numbers of bytes.</extracomment>
        <translation>%2 字节中只写入了 %1 字节</translation>
    </message>
</context>
<context>
    <name>TitleBar</name>
    <message>
        <source>Minimise</source>
        <extracomment>The button of the window&apos;s own title bar that minimises the window; its tool tip and name.</extracomment>
        <translation>最小化</translation>
    </message>
    <message>
        <source>Close</source>
        <extracomment>The button of the window&apos;s own title bar that closes the window; its tool tip and name.</extracomment>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>WindowPartWords</name>
    <message>
        <source>Choose the colour of the time and the date</source>
        <translation>选择时间和日期的颜色</translation>
    </message>
    <message>
        <source>Choose the font of the time and the date</source>
        <translation>选择时间和日期的字体</translation>
    </message>
    <message>
        <source>Choose the picture</source>
        <translation>选择图片</translation>
    </message>
    <message>
        <source>Photograph</source>
        <translation>照片</translation>
    </message>
    <message>
        <source>Photograph: %1</source>
        <extracomment>%1 is the name of the picture&apos;s file, without its folder.</extracomment>
        <translation>照片：%1</translation>
    </message>
    <message>
        <source>&amp;Colour…</source>
        <extracomment>The letter after &amp; is the entry&apos;s access key, one of its own in the menu.</extracomment>
        <translation>颜色(&amp;C)…</translation>
    </message>
    <message>
        <source>&amp;Font…</source>
        <translation>字体(&amp;F)…</translation>
    </message>
    <message>
        <source>&amp;Picture…</source>
        <translation>图片(&amp;P)…</translation>
    </message>
</context>
</TS>
