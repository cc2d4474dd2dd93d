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
        <source>Qt&apos;s standard options are accepted as well, such as -platform NAME,
-display DISPLAY and -style STYLE. Other arguments are ignored with a warning.</source>
        <extracomment>Qt&apos;s options and their arguments in capitals stay as they are.</extracomment>
        <translation>تُقبل أيضًا خيارات Qt القياسية، مثل -platform NAME
و -display DISPLAY و -style STYLE. وتُتجاهل الوسائط الأخرى مع تحذير.</translation>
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
        <source>%1: ignoring %2 (%1 --help lists the options)</source>
        <extracomment>%1 is the program&apos;s name, %2 the arguments it ignores.</extracomment>
        <translation>%1: تم تجاهل %2 (يعرض %1 --help الخيارات)</translation>
    </message>
    <message>
        <source>%1: cannot write to standard output</source>
        <extracomment>%1 is the program&apos;s name.</extracomment>
        <translation>%1: تتعذّر الكتابة إلى المخرجات القياسية</translation>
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
        <source>Colour…</source>
        <translation>اللون…</translation>
    </message>
    <message>
        <source>Font…</source>
        <translation>الخط…</translation>
    </message>
    <message>
        <source>Picture…</source>
        <translation>الصورة…</translation>
    </message>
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
</context>
</TS>
