/*
 * Checks how readCommandLine turns an argument list into a CommandLine whose request says what to
 * do, whose output holds help or version text and whose warning names words it ignored.
 * Data-driven slots pair with their _data rows by QTest's naming, and several install the
 * program's and Qt's translations on the running QCoreApplication, read the text, then remove them
 * again so that later rows start from the untranslated text. The last two tests start the built
 * program as a child process under chosen environment variables and compare its raw standard
 * output.
 */
#include "window/application.h"
#include "window/commandline.h"

#include <QLocale>
#include <QProcess>
#include <QTest>
#include <QTranslator>

using namespace Qt::StringLiterals;
using Request = CommandLine::Request;

namespace {

// The text as it shows, without the invisible marks of direction.
QString visible(QString text)
{
    // Characters of category Other_Format, such as the marks of direction in right-to-left text,
    // are removed so that lengths, prefixes and comparisons count only what a terminal shows.
    text.removeIf([](QChar character) { return character.category() == QChar::Other_Format; });
    return text;
}

// The program's and Qt's translations for a locale, installed for as long as it lives.
struct LanguageInstalled {
    // Members are initialised in declaration order, Qt's catalogue first, which is the same order
    // as this list; either install may return null when no catalogue exists for the locale.
    explicit LanguageInstalled(const QLocale& locale)
        : qt(installQtTranslations(*QCoreApplication::instance(), locale))
        , program(installProgramTranslations(*QCoreApplication::instance(), locale))
    {
    }
    ~LanguageInstalled()
    {
        // Removal runs in the reverse of installation, program first, and a null pointer is
        // skipped because nothing was installed for it.
        for (QTranslator* translator : { program, qt })
            if (translator) {
                QCoreApplication::removeTranslator(translator);
                delete translator;
            }
    }
    // Owned by this object and deleted in its destructor, so the translations last exactly as long
    // as the object's scope.
    QTranslator* const qt;
    QTranslator* const program;
};

// What the program writes on standard output, run with these variables of the environment set
// (an empty value unsets one).
QByteArray programOutput(const QStringList& arguments, const QList<std::pair<QString, QString>>& variables)
{
    // Starting from the test's own environment lets every variable the rows don't name reach the
    // child unchanged.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : variables) {
        // An empty value removes the variable, so a row can keep a setting from the test's
        // environment out of the child; for example LC_ALL left empty lets LANG decide.
        if (value.isEmpty())
            environment.remove(name);
        else
            environment.insert(name, value);
    }
    QProcess program;
    program.setProcessEnvironment(environment);
    // Only the words after the program's name are passed; QProcess supplies the name itself.
    program.start(QStringLiteral(SORVANE_PROGRAM), arguments);
    // Waiting has no timeout, and a failed start, a crash or a nonzero exit aborts the whole run
    // through qFatal instead of failing one row.
    if (!program.waitForFinished(-1) || program.exitStatus() != QProcess::NormalExit
        || program.exitCode() != 0)
        qFatal("the program did not answer %s", qPrintable(arguments.join(u' ')));
    // Bytes are returned undecoded so that the encoding tests can look for exact byte sequences.
    return program.readAllStandardOutput();
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The first word stands for the program's name, as in argv, and is never read as an option.
    void request_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Request>("request");
        QTest::newRow("nothing") << QStringList { u"sorvane"_s } << Request::RunClock;
        QTest::newRow("--help") << QStringList { u"sorvane"_s, u"--help"_s } << Request::ShowHelp;
        QTest::newRow("-h") << QStringList { u"sorvane"_s, u"-h"_s } << Request::ShowHelp;
        QTest::newRow("--version") << QStringList { u"sorvane"_s, u"--version"_s } << Request::ShowVersion;
        QTest::newRow("-v") << QStringList { u"sorvane"_s, u"-v"_s } << Request::ShowVersion;
        // With both options given, help is chosen even though --version comes first.
        QTest::newRow("help wins") << QStringList { u"sorvane"_s, u"--version"_s, u"--help"_s }
                                   << Request::ShowHelp;
        // Before the application exists the arguments still hold Qt's options.
        QTest::newRow("after Qt's options") << QStringList { u"/usr/bin/sorvane"_s, u"-platform"_s,
            u"offscreen"_s, u"-reverse"_s, u"--version"_s }
                                            << Request::ShowVersion;
        // Qt's single-dash options beginning with the same letter must not match -v or -h, so
        // options are matched as whole words.
        QTest::newRow("-reverse is no -v")
            << QStringList { u"sorvane"_s, u"-reverse"_s } << Request::RunClock;
        QTest::newRow("-visual is no -v")
            << QStringList { u"sorvane"_s, u"-visual"_s, u"TrueColor"_s } << Request::RunClock;
        QTest::newRow("-nograb is no -h") << QStringList { u"sorvane"_s, u"-nograb"_s } << Request::RunClock;
        QTest::newRow("a typo") << QStringList { u"sorvane"_s, u"--hepl"_s } << Request::RunClock;
        // After "--" a word that looks like an option is an ordinary word and still leaves the
        // clock to run.
        QTest::newRow("after --") << QStringList { u"sorvane"_s, u"--"_s, u"--help"_s } << Request::RunClock;
        QTest::newRow("a picture") << QStringList { u"sorvane"_s, u"photo.jpg"_s } << Request::RunClock;
    }

    // Besides the request, the output is empty exactly when the clock runs, and the warning is
    // empty unless the clock runs with extra words; "a typo" gives RunClock, no output and a
    // warning, while "help wins" gives output and no warning.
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
        // With no word after the name the warning is a null QString, which compares equal to the
        // expected QString().
        QTest::newRow("nothing") << QStringList { u"sorvane"_s } << QString();
        QTest::newRow("an unknown option") << QStringList { u"sorvane"_s,
            u"--fullscreen"_s } << u"sorvane: ignoring --fullscreen (sorvane --help lists the options)\n"_s;
        QTest::newRow("words in order")
            << QStringList { u"sorvane"_s, u"写真.jpg"_s, u"-x"_s, u"--size=14,25"_s }
            << u"sorvane: ignoring 写真.jpg -x --size=14,25 (sorvane --help lists the options)\n"_s;
        // A word with a space and an empty word are both quoted, the empty one as "", so every
        // ignored word stays visible and distinct.
        QTest::newRow("spaces and empty words quoted") << QStringList { u"sorvane"_s, u"my photo.jpg"_s,
            QString() } << u"sorvane: ignoring \"my photo.jpg\" \"\" (sorvane --help lists the options)\n"_s;
        // The line break inside the word shows as ?, which keeps the warning on a single line
        // ending in one newline.
        QTest::newRow("a line break stays on the line") << QStringList { u"sorvane"_s,
            u"a\nb"_s } << u"sorvane: ignoring a?b (sorvane --help lists the options)\n"_s;
    }

    void warning()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, warning);
        QCOMPARE(readCommandLine(arguments).warning, warning);
    }

    // The expected version is a build-time macro, so the text must be "sorvane", a space, that
    // version and a newline.
    void versionIsTheProjectVersion()
    {
        QCOMPARE(readCommandLine({ u"sorvane"_s, u"--version"_s }).output,
            u"sorvane "_s + QStringLiteral(SORVANE_EXPECTED_VERSION) + u"\n"_s);
    }

    // Only the base name of the started path appears in the usage, Qt's -platform option is
    // listed, and --help-all is not offered.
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

    // Each of the twelve locales must have both a program catalogue and Qt's translations, or its
    // row fails.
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
        // The English texts are read before any translator is installed, so that the comparisons
        // below can tell whether translation happened.
        const QString englishHelp = readCommandLine(helpArguments).output;
        const QString englishWarning = readCommandLine(strayArguments).warning;
        QTranslator* qt = installQtTranslations(*QCoreApplication::instance(), locale);
        QTranslator* program = installProgramTranslations(*QCoreApplication::instance(), locale);
        const QString help = readCommandLine(helpArguments).output;
        const QString warning = readCommandLine(strayArguments).warning;
        // Translators are removed before any check, because a failing QVERIFY returns at once and
        // would otherwise leave them installed for later rows; deleting a null pointer does
        // nothing.
        for (QTranslator* translator : { program, qt }) {
            if (translator)
                QCoreApplication::removeTranslator(translator);
            delete translator;
        }
        // The null checks come after clean-up, using the pointer values only.
        QVERIFY2(program, "the program has no catalogue compiled in for this language");
        QVERIFY2(qt, "Qt has no translations installed for this language (qt6-translations-l10n)");

        // The usage, the description, the heading "Options:" (Qt's, which Qt's Hebrew lacks), each
        // option's line and the paragraph on Qt's options, which may take another number of lines.
        const QStringList englishLines = englishHelp.split(u'\n');
        const QStringList lines = help.split(u'\n');
        QVERIFY2(lines.size() >= englishLines.size(), qPrintable(help));
        // Index 2 and index 6 are not compared, and from index 7 on the remainder is compared as a
        // whole.
        for (const int line : { 0, 1, 3, 4, 5 })
            QVERIFY2(lines[line] != englishLines[line], qPrintable(lines[line]));
        QVERIFY2(lines.mid(7) != englishLines.mid(7), qPrintable(help));
        // The limit of 80 counts UTF-16 units after removing direction marks, so a wide CJK
        // character counts as one.
        for (const QString& line : lines)
            QVERIFY2(visible(line).size() <= 80, qPrintable(line));
        for (const QString& kept : { u"sorvane"_s, u"-h, --help"_s, u"-v, --version"_s, u"-platform NAME"_s,
                 u"-display DISPLAY"_s, u"-style STYLE"_s })
            QVERIFY2(help.contains(kept), qPrintable(kept + u" is missing from:\n"_s + help));
        QVERIFY(help.endsWith(u'\n'));

        // The translated warning must differ from English yet keep the program's name, the typed
        // word and "sorvane --help" intact, on exactly one line.
        QVERIFY2(warning != englishWarning, qPrintable(warning));
        QVERIFY2(visible(warning).startsWith(u"sorvane"_s) && visible(warning).contains(u"--fullscreen"_s)
                && visible(warning).contains(u"sorvane --help"_s) && warning.endsWith(u'\n')
                && warning.count(u'\n') == 1,
            qPrintable(warning));
    }
    // Expected warnings are written without their final newline, which the test appends; the
    // French rows use a no-break space before each colon, and the Russian and Arabic rows add five
    // words to reach a third plural form.
    void ignoredArgumentsAgreeInNumber_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QStringList>("ignored");
        QTest::addColumn<QString>("warning");
        const QStringList one { u"-x"_s };
        const QStringList two { u"-x"_s, u"-y"_s };
        const QStringList five { u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s };
        QTest::newRow("en one") << QLocale::c() << one
                                << u"sorvane: ignoring -x (sorvane --help lists the options)"_s;
        QTest::newRow("en two") << QLocale::c() << two
                                << u"sorvane: ignoring -x -y (sorvane --help lists the options)"_s;
        QTest::newRow("de one") << QLocale(u"de_DE"_s) << one
                                << u"sorvane: -x wird übergangen (sorvane --help zeigt die Optionen)"_s;
        QTest::newRow("de two") << QLocale(u"de_DE"_s) << two
                                << u"sorvane: -x -y werden übergangen (sorvane --help zeigt die Optionen)"_s;
        QTest::newRow("es one") << QLocale(u"es_ES"_s) << one
                                << u"sorvane: se omite -x (sorvane --help muestra las opciones)"_s;
        QTest::newRow("es two") << QLocale(u"es_ES"_s) << two
                                << u"sorvane: se omiten -x -y (sorvane --help muestra las opciones)"_s;
        QTest::newRow("it one") << QLocale(u"it_IT"_s) << one
                                << u"sorvane: ignorato -x (sorvane --help elenca le opzioni)"_s;
        QTest::newRow("it two") << QLocale(u"it_IT"_s) << two
                                << u"sorvane: ignorati -x -y (sorvane --help elenca le opzioni)"_s;
        QTest::newRow("fr one")
            << QLocale(u"fr_FR"_s) << one
            << u"sorvane\u00a0: argument ignoré\u00a0: -x (sorvane --help liste les options)"_s;
        QTest::newRow("fr two")
            << QLocale(u"fr_FR"_s) << two
            << u"sorvane\u00a0: arguments ignorés\u00a0: -x -y (sorvane --help liste les options)"_s;
        QTest::newRow("ru one") << QLocale(u"ru_RU"_s) << one
                                << u"sorvane: пропущен аргумент -x (список параметров: sorvane --help)"_s;
        QTest::newRow("ru two") << QLocale(
            u"ru_RU"_s) << two << u"sorvane: пропущены аргументы -x -y (список параметров: sorvane --help)"_s;
        QTest::newRow("ru five")
            << QLocale(u"ru_RU"_s) << five
            << u"sorvane: пропущены аргументы 1 2 3 4 5 (список параметров: sorvane --help)"_s;
        QTest::newRow("ar one") << QLocale(u"ar_EG"_s) << one
                                << u"sorvane: تم تجاهل الوسيط -x (يعرض sorvane --help الخيارات)"_s;
        QTest::newRow("ar two") << QLocale(u"ar_EG"_s) << two
                                << u"sorvane: تم تجاهل الوسيطين -x -y (يعرض sorvane --help الخيارات)"_s;
        QTest::newRow("ar five") << QLocale(u"ar_EG"_s) << five
                                 << u"sorvane: تم تجاهل الوسائط 1 2 3 4 5 (يعرض sorvane --help الخيارات)"_s;
    }

    // The warning's words agree with the number of arguments it names, in each language's forms.
    void ignoredArgumentsAgreeInNumber()
    {
        QFETCH(QLocale, locale);
        QFETCH(QStringList, ignored);
        QFETCH(QString, warning);
        // For the rows in the C locale the English text is expected.
        const LanguageInstalled language(locale);
        // Direction marks are stripped before comparing, so the Arabic expected strings contain
        // none.
        QCOMPARE(visible(readCommandLine(QStringList { u"sorvane"_s } + ignored).warning), warning + u'\n');
    }

    // An empty column leaves the variable unset in the child; each row expects the help as
    // readCommandLine gives it under the locale in "words".
    void processHelpSpeaksTheEnvironmentsLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("lcAll");
        QTest::addColumn<QString>("lcMessages");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QLocale>("words");
        const QString none;
        // Dutch comes first in LANGUAGE, yet the row expects Japanese.
        QTest::newRow("LANGUAGE's first with a catalogue")
            << u"nl:ja"_s << none << none << u"en_US.UTF-8"_s << QLocale(u"ja_JP"_s);
        QTest::newRow("LC_MESSAGES over LANG")
            << none << none << u"ru_RU.UTF-8"_s << u"de_DE.UTF-8"_s << QLocale(u"ru_RU"_s);
        QTest::newRow("LC_ALL over both")
            << none << u"he_IL.UTF-8"_s << u"ru_RU.UTF-8"_s << u"de_DE.UTF-8"_s << QLocale(u"he_IL"_s);
        // A C value in LC_ALL outweighs LANGUAGE, so English is expected despite "ja".
        QTest::newRow("C ignores LANGUAGE")
            << u"ja"_s << u"C.UTF-8"_s << none << u"de_DE.UTF-8"_s << QLocale::c();
        // Chinese of Hong Kong is expected to use the zh_TW catalogue and Singapore's the zh_CN
        // one.
        QTest::newRow("zh_HK") << none << none << none << u"zh_HK.UTF-8"_s << QLocale(u"zh_TW"_s);
        QTest::newRow("zh_SG") << none << none << none << u"zh_SG.UTF-8"_s << QLocale(u"zh_CN"_s);
        QTest::newRow("en_US") << none << none << none << u"en_US.UTF-8"_s << QLocale(u"en_US"_s);
    }

    // The program as started, under each environment: its help in the language chosen from the
    // variables, Qt's heading included, as the same language installed here gives it.
    void processHelpSpeaksTheEnvironmentsLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, lcAll);
        QFETCH(QString, lcMessages);
        QFETCH(QString, lang);
        QFETCH(QLocale, words);
        // The child runs before translations are installed here, so this process's translators
        // cannot affect it.
        const QByteArray output = programOutput({ u"--help"_s },
            { { u"LANGUAGE"_s, language }, { u"LC_ALL"_s, lcAll }, { u"LC_MESSAGES"_s, lcMessages },
                { u"LANG"_s, lang } });
        // The expectation comes from the installed catalogues rather than fixed text, so changing
        // a translation doesn't need a change here.
        const LanguageInstalled installed(words);
        QCOMPARE(QString::fromUtf8(output), readCommandLine({ u"sorvane"_s, u"--help"_s }).output);
    }

    // Each row pairs a word of the help as bytes in the locale's own encoding with the same word
    // in UTF-8.
    void helpInAnEightBitLocaleIsInItsEncoding_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QByteArray>("word");
        QTest::addColumn<QByteArray>("wordInUtf8");
        // "übliche" in ISO-8859-1, "Параметры" (Qt's heading) in KOI8-R.
        QTest::newRow("de_DE ISO-8859-1") << u"de_DE"_s
                                          << QByteArray("\xfc"
                                                        "blichen")
                                          << QByteArray("\xc3\xbc"
                                                        "blichen");
        QTest::newRow("ru_RU KOI8-R")
            << u"ru_RU.KOI8-R"_s << QByteArray("\xf0\xc1\xd2\xc1\xcd\xc5\xd4\xd2\xd9")
            << u"Параметры"_s.toUtf8();
    }

    // A terminal of an eight-bit locale reads the help in its own encoding, and no byte of UTF-8.
    void helpInAnEightBitLocaleIsInItsEncoding()
    {
        QFETCH(QString, lang);
        QFETCH(QByteArray, word);
        QFETCH(QByteArray, wordInUtf8);
        // LANGUAGE and LC_ALL are unset so that LANG alone picks the language and the encoding;
        // LC_MESSAGES is left as inherited.
        const QByteArray output = programOutput({ u"--help"_s },
            { { u"LANGUAGE"_s, QString() }, { u"LC_ALL"_s, QString() }, { u"LANG"_s, lang } });
        QVERIFY2(output.contains(word), output.constData());
        QVERIFY2(!output.contains(wordInUtf8), output.constData());
        // Neither the UTF-8 of a mark of direction, which the encoding lacks.
        QVERIFY2(!output.contains("\xe2\x81"), output.constData());
    }
};

// The macro builds a main with a QCoreApplication, which the translation helpers reach through
// QCoreApplication::instance().
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
