<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ar_EG">
<context>
    <name>CommandLine</name>
    <message>
        <source>Usage: %1 [options]</source>
        <translation>الاستخدام: %1 [خيارات]</translation>
    </message>
    <message>
        <source>A desktop clock over a photograph.</source>
        <translation>ساعة سطح مكتب فوق صورة.</translation>
    </message>
    <message>
        <source>Prints this help and exits.</source>
        <translation>يعرض هذه المساعدة ثم يخرج.</translation>
    </message>
    <message>
        <source>Prints the version and exits.</source>
        <translation>يعرض الإصدار ثم يخرج.</translation>
    </message>
    <message>
        <source>%1: cannot write to standard output</source>
        <extracomment>%1 is the program&apos;s name.</extracomment>
        <translation>%1: تتعذّر الكتابة إلى المخرجات القياسية</translation>
    </message>
    <message>
        <source>Qt&apos;s standard options are accepted as well, such as %1,
%2 and %3. Other arguments are ignored with a warning.</source>
        <extracomment>%1, %2 and %3 are Qt&apos;s options with their arguments, as typed.</extracomment>
        <translation>تُقبل أيضًا خيارات Qt القياسية، مثل %1
و %2 و %3. وتُتجاهل الوسائط الأخرى مع تحذير.</translation>
    </message>
    <message numerus="yes">
        <source>%1: ignoring %2 (%3 lists the options)</source>
        <extracomment>%1 is the program&apos;s name, %2 the arguments it ignores, %3 the command that lists the options.</extracomment>
        <translation>
            <numerusform>%1: تم تجاهل الوسائط %2 (يعرض %3 الخيارات)</numerusform>
            <numerusform>%1: تم تجاهل الوسيط %2 (يعرض %3 الخيارات)</numerusform>
            <numerusform>%1: تم تجاهل الوسيطين %2 (يعرض %3 الخيارات)</numerusform>
            <numerusform>%1: تم تجاهل الوسائط %2 (يعرض %3 الخيارات)</numerusform>
            <numerusform>%1: تم تجاهل الوسائط %2 (يعرض %3 الخيارات)</numerusform>
            <numerusform>%1: تم تجاهل الوسائط %2 (يعرض %3 الخيارات)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Form1</name>
    <message>
        <source>Cannot save the settings to %1.</source>
        <extracomment>%1 is the settings file&apos;s path; the save failed for a reason the program cannot name.</extracomment>
        <translation>تعذّر حفظ الإعدادات في %1.</translation>
    </message>
</context>
<context>
    <name>QCommandLineParser</name>
    <message>
        <source>Options:</source>
        <translation>خيارات:</translation>
    </message>
</context>
<context>
    <name>SettingsFile</name>
    <message>
        <source>Cannot save the settings to %1: %2</source>
        <extracomment>%1 is the settings file&apos;s path, %2 the reason the system gives.</extracomment>
        <translation>تعذّر حفظ الإعدادات في %1: %2</translation>
    </message>
    <message>
        <source>only %1 of %2 bytes could be written</source>
        <extracomment>The reason a save failed; %1 and %2 are numbers of bytes.</extracomment>
        <translation>لم يُكتب سوى %1 من %2 بايت</translation>
    </message>
</context>
<context>
    <name>TitleBar</name>
    <message>
        <source>Minimise</source>
        <extracomment>The button of the window&apos;s own title bar that minimises the window; its tool tip and name.</extracomment>
        <translation>تصغير</translation>
    </message>
    <message>
        <source>Close</source>
        <extracomment>The button of the window&apos;s own title bar that closes the window; its tool tip and name.</extracomment>
        <translation>إغلاق</translation>
    </message>
</context>
<context>
    <name>WindowPartWords</name>
    <message>
        <source>Choose the colour of the time and the date</source>
        <translation>اختيار لون الوقت والتاريخ</translation>
    </message>
    <message>
        <source>Choose the font of the time and the date</source>
        <translation>اختيار خط الوقت والتاريخ</translation>
    </message>
    <message>
        <source>Choose the picture</source>
        <translation>اختيار الصورة</translation>
    </message>
    <message>
        <source>Photograph</source>
        <translation>صورة</translation>
    </message>
    <message>
        <source>Photograph: %1</source>
        <extracomment>%1 is the name of the picture&apos;s file, without its folder.</extracomment>
        <translation>صورة: %1</translation>
    </message>
    <message>
        <source>&amp;Colour…</source>
        <extracomment>The letter after &amp; is the entry&apos;s access key, one of its own in the menu.</extracomment>
        <translation>ال&amp;لون…</translation>
    </message>
    <message>
        <source>&amp;Font…</source>
        <translation>ال&amp;خط…</translation>
    </message>
    <message>
        <source>&amp;Picture…</source>
        <translation>ال&amp;صورة…</translation>
    </message>
</context>
</TS>
