#include "window/application.h"
#include "window/commandline.h"

#include <QLocale>
#include <QTest>
#include <QTranslator>

using namespace Qt::StringLiterals;
using Request = CommandLine::Request;

class TestCommandLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void request_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Request>("request");
        QTest::newRow("nothing") << QStringList { u"sorvane"_s } << Request::RunClock;
        QTest::newRow("--help") << QStringList { u"sorvane"_s, u"--help"_s } << Request::ShowHelp;
        QTest::newRow("-h") << QStringList { u"sorvane"_s, u"-h"_s } << Request::ShowHelp;
        QTest::newRow("--version") << QStringList { u"sorvane"_s, u"--version"_s } << Request::ShowVersion;
        QTest::newRow("-v") << QStringList { u"sorvane"_s, u"-v"_s } << Request::ShowVersion;
        QTest::newRow("help wins") << QStringList { u"sorvane"_s, u"--version"_s, u"--help"_s }
                                   << Request::ShowHelp;
        // Before the application exists the arguments still hold Qt's options.
        QTest::newRow("after Qt's options") << QStringList { u"/usr/bin/sorvane"_s, u"-platform"_s,
            u"offscreen"_s, u"-reverse"_s, u"--version"_s }
                                            << Request::ShowVersion;
        QTest::newRow("-reverse is no -v")
            << QStringList { u"sorvane"_s, u"-reverse"_s } << Request::RunClock;
        QTest::newRow("-visual is no -v")
            << QStringList { u"sorvane"_s, u"-visual"_s, u"TrueColor"_s } << Request::RunClock;
        QTest::newRow("-nograb is no -h") << QStringList { u"sorvane"_s, u"-nograb"_s } << Request::RunClock;
        QTest::newRow("a typo") << QStringList { u"sorvane"_s, u"--hepl"_s } << Request::RunClock;
        QTest::newRow("after --") << QStringList { u"sorvane"_s, u"--"_s, u"--help"_s } << Request::RunClock;
        QTest::newRow("a picture") << QStringList { u"sorvane"_s, u"photo.jpg"_s } << Request::RunClock;
    }

    void request()
    {
        QFETCH(QStringList, arguments);
        QFETCH(Request, request);
        const CommandLine commandLine = readCommandLine(arguments);
        QCOMPARE(commandLine.request, request);
        QCOMPARE(commandLine.output.isEmpty(), request == Request::RunClock);
        QCOMPARE(commandLine.warning.isEmpty(), request != Request::RunClock || arguments.size() == 1);
    }

    // Once Qt has taken its own options, every word left is ignored and named on one line.
    void warning_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("warning");
        QTest::newRow("nothing") << QStringList { u"sorvane"_s } << QString();
        QTest::newRow("an unknown option") << QStringList { u"sorvane"_s,
            u"--fullscreen"_s } << u"sorvane: ignoring --fullscreen (sorvane --help lists the options)\n"_s;
        QTest::newRow("words in order")
            << QStringList { u"sorvane"_s, u"写真.jpg"_s, u"-x"_s, u"--size=14,25"_s }
            << u"sorvane: ignoring 写真.jpg -x --size=14,25 (sorvane --help lists the options)\n"_s;
        QTest::newRow("spaces and empty words quoted") << QStringList { u"sorvane"_s, u"my photo.jpg"_s,
            QString() } << u"sorvane: ignoring \"my photo.jpg\" \"\" (sorvane --help lists the options)\n"_s;
        QTest::newRow("a line break stays on the line") << QStringList { u"sorvane"_s,
            u"a\nb"_s } << u"sorvane: ignoring a?b (sorvane --help lists the options)\n"_s;
    }

    void warning()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, warning);
        QCOMPARE(readCommandLine(arguments).warning, warning);
    }

    void versionIsTheProjectVersion()
    {
        QCOMPARE(readCommandLine({ u"sorvane"_s, u"--version"_s }).output,
            u"sorvane "_s + QStringLiteral(SORVANE_EXPECTED_VERSION) + u"\n"_s);
    }

    void helpNamesEveryOptionAndQtsOwn()
    {
        // Named by the path it was started from, the program is still "sorvane" in the usage.
        const QString help = readCommandLine({ u"/usr/bin/sorvane"_s, u"--help"_s }).output;
        QVERIFY2(help.startsWith(u"Usage: sorvane [options]\n"_s), qPrintable(help));
        for (const QString& option : { u"-h, --help"_s, u"-v, --version"_s, u"-platform NAME"_s })
            QVERIFY2(help.contains(option), qPrintable(option + u" is missing from:\n"_s + help));
        QVERIFY2(!help.contains(u"--help-all"_s), qPrintable(help));
        QVERIFY(help.endsWith(u'\n'));
    }

    void helpAndWarningSpeakEachLanguage_data()
    {
        QTest::addColumn<QLocale>("locale");
        for (const char* name : { "de_DE", "fr_FR", "es_ES", "it_IT", "pt_BR", "ru_RU", "zh_CN", "zh_TW",
                 "ko_KR", "ar_EG", "he_IL", "ja_JP" })
            QTest::newRow(name) << QLocale(QString::fromLatin1(name));
    }

    // The help and the warning in the language of the catalogue installed, with the options and
    // the words the user typed as they are.
    void helpAndWarningSpeakEachLanguage()
    {
        QFETCH(QLocale, locale);
        const QStringList helpArguments { u"sorvane"_s, u"--help"_s };
        const QStringList strayArguments { u"sorvane"_s, u"--fullscreen"_s };
        const QString englishHelp = readCommandLine(helpArguments).output;
        const QString englishWarning = readCommandLine(strayArguments).warning;
        QTranslator* qt = installQtTranslations(*QCoreApplication::instance(), locale);
        QTranslator* program = installProgramTranslations(*QCoreApplication::instance(), locale);
        const QString help = readCommandLine(helpArguments).output;
        const QString warning = readCommandLine(strayArguments).warning;
        for (QTranslator* translator : { program, qt }) {
            if (translator)
                QCoreApplication::removeTranslator(translator);
            delete translator;
        }
        QVERIFY2(program, "the program has no catalogue compiled in for this language");
        QVERIFY2(qt, "Qt has no translations installed for this language (qt6-translations-l10n)");

        // The usage, the description, each option's line and the paragraph on Qt's options, which
        // may take another number of lines; the heading "Options:" is Qt's, in Qt's catalogue
        // where it has one.
        const QStringList englishLines = englishHelp.split(u'\n');
        const QStringList lines = help.split(u'\n');
        QVERIFY2(lines.size() >= englishLines.size(), qPrintable(help));
        for (const int line : { 0, 1, 4, 5 })
            QVERIFY2(lines[line] != englishLines[line], qPrintable(lines[line]));
        QVERIFY2(lines.mid(7) != englishLines.mid(7), qPrintable(help));
        for (const QString& line : lines)
            QVERIFY2(line.size() <= 80, qPrintable(line));
        for (const QString& kept : { u"sorvane"_s, u"-h, --help"_s, u"-v, --version"_s, u"-platform NAME"_s,
                 u"-display DISPLAY"_s, u"-style STYLE"_s })
            QVERIFY2(help.contains(kept), qPrintable(kept + u" is missing from:\n"_s + help));
        QVERIFY(help.endsWith(u'\n'));

        QVERIFY2(warning != englishWarning, qPrintable(warning));
        QVERIFY2(warning.startsWith(u"sorvane"_s) && warning.contains(u"--fullscreen"_s)
                && warning.contains(u"sorvane --help"_s) && warning.endsWith(u'\n')
                && warning.count(u'\n') == 1,
            qPrintable(warning));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
