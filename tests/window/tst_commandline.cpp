#include "window/commandline.h"

#include <QTest>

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
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
