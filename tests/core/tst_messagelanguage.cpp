/*
 * Checks how a message catalogue is picked from the four locale variables and a list of catalogues
 * on hand. It also checks that MessageEnvironment::ofProcess reads those variables from the
 * running process. chooseCatalogue takes the variables braced in the order LANGUAGE, LC_ALL,
 * LC_MESSAGES, LANG. It returns the name of one listed catalogue, or an empty string when none
 * applies.
 */
#include "core/messagelanguage.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The catalogue chosen from the environment, as the C library's gettext() chooses one, of the
// languages the program speaks: its own words ("en"), their American spelling and twelve others.
class TestMessageLanguage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // LC_ALL outranks LC_MESSAGES, which outranks LANG. LANGUAGE is read only when that winning
    // locale is set and is not C, C.UTF-8 or POSIX. Its entries are tried in order, skipping empty
    // ones, and a C entry ends the search with nothing. The code set and modifier are dropped, and
    // the territory is kept only when a catalogue carries it.
    void chooseCatalogue_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("lcAll");
        QTest::addColumn<QString>("lcMessages");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("chosen");
        const QString none;
        QTest::newRow("LANG alone") << none << none << none << u"de_DE.UTF-8"_s << u"de"_s;
        QTest::newRow("territory kept") << none << none << none << u"pt_BR.UTF-8"_s << u"pt_BR"_s;
        QTest::newRow("modifier and code set dropped")
            << none << none << none << u"de_AT.ISO-8859-15@euro"_s << u"de"_s;
        QTest::newRow("LANGUAGE's first with a catalogue")
            << u"nl:ja"_s << none << none << u"en_US.UTF-8"_s << u"ja"_s;
        QTest::newRow("LANGUAGE in order") << u"fr_CA:de"_s << none << none << u"ja_JP.UTF-8"_s << u"fr"_s;
        QTest::newRow("LANGUAGE's English is the program's own")
            << u"nl:en:ja"_s << none << none << u"de_DE.UTF-8"_s << u"en"_s;
        QTest::newRow("LANGUAGE empty entries skipped")
            << u"::ko"_s << none << none << u"de_DE.UTF-8"_s << u"ko"_s;
        QTest::newRow("LANGUAGE of nothing we have")
            << u"nl:sv"_s << none << none << u"de_DE.UTF-8"_s << QString();
        QTest::newRow("LC_MESSAGES over LANG")
            << none << none << u"ru_RU.UTF-8"_s << u"de_DE.UTF-8"_s << u"ru"_s;
        QTest::newRow("LC_ALL over both")
            << none << u"he_IL.UTF-8"_s << u"ru_RU.UTF-8"_s << u"de_DE.UTF-8"_s << u"he"_s;
        QTest::newRow("LC_ALL over LANGUAGE's locale, not LANGUAGE")
            << u"it"_s << u"he_IL.UTF-8"_s << none << u"de_DE.UTF-8"_s << u"it"_s;
        QTest::newRow("C locale ignores LANGUAGE")
            << u"ja"_s << u"C"_s << none << u"de_DE.UTF-8"_s << QString();
        QTest::newRow("C.UTF-8 ignores LANGUAGE")
            << u"ja"_s << u"C.UTF-8"_s << none << u"de_DE.UTF-8"_s << QString();
        QTest::newRow("POSIX messages ignore LANGUAGE")
            << u"ja"_s << none << u"POSIX"_s << u"de_DE.UTF-8"_s << QString();
        QTest::newRow("no locale at all ignores LANGUAGE") << u"ja"_s << none << none << none << QString();
        QTest::newRow("C in LANGUAGE stops it")
            << u"nl:C:ja"_s << none << none << u"de_DE.UTF-8"_s << QString();
        // Some territories map to the catalogue of their written form: zh_HK and zh_MO read zh_TW,
        // zh_SG reads zh_CN, and pt_PT reads pt_BR. en_GB and en_AU take the program's own en,
        // while en_US has its own catalogue.
        QTest::newRow("zh_HK reads Traditional") << none << none << none << u"zh_HK.UTF-8"_s << u"zh_TW"_s;
        QTest::newRow("zh_MO reads Traditional") << none << none << none << u"zh_MO.UTF-8"_s << u"zh_TW"_s;
        QTest::newRow("zh_SG reads Simplified") << none << none << none << u"zh_SG.UTF-8"_s << u"zh_CN"_s;
        QTest::newRow("zh_TW") << none << none << none << u"zh_TW.UTF-8"_s << u"zh_TW"_s;
        QTest::newRow("zh_CN") << none << none << none << u"zh_CN.GB18030"_s << u"zh_CN"_s;
        QTest::newRow("zh_HK in LANGUAGE") << u"zh_HK:en"_s << none << none << u"en_US.UTF-8"_s << u"zh_TW"_s;
        QTest::newRow("en_US spells American") << none << none << none << u"en_US.UTF-8"_s << u"en_US"_s;
        QTest::newRow("en_GB spells British") << none << none << none << u"en_GB.UTF-8"_s << u"en"_s;
        QTest::newRow("en_AU spells British") << none << none << none << u"en_AU.UTF-8"_s << u"en"_s;
        QTest::newRow("pt_PT reads Brazilian") << none << none << none << u"pt_PT.UTF-8"_s << u"pt_BR"_s;
        // An exact catalogue for any LANGUAGE entry wins over a mapped one, so pt_PT first still
        // yields fr.
        QTest::newRow("pt_PT after an exact match")
            << u"pt_PT:fr"_s << none << none << u"pt_PT.UTF-8"_s << u"fr"_s;
        QTest::newRow("Dutch has none") << none << none << none << u"nl_NL.UTF-8"_s << QString();
    }

    void chooseCatalogue()
    {
        QFETCH(QString, language);
        QFETCH(QString, lcAll);
        QFETCH(QString, lcMessages);
        QFETCH(QString, lang);
        QFETCH(QString, chosen);
        // The order of this list does not decide the pick: with LANGUAGE fr_CA:de the result is
        // fr, although de is listed earlier.
        const QStringList available { u"en"_s, u"ar"_s, u"de"_s, u"en_US"_s, u"es"_s, u"fr"_s, u"he"_s,
            u"it"_s, u"ja"_s, u"ko"_s, u"pt_BR"_s, u"ru"_s, u"zh_CN"_s, u"zh_TW"_s };
        QCOMPARE(::chooseCatalogue({ language, lcAll, lcMessages, lang }, available), chosen);
    }

    // The environment read is the process's own.
    void readsTheProcesssVariables()
    {
        // Saves each variable before overwriting it and puts them all back before any comparison.
        // QCOMPARE returns from the slot when it fails, so restoring later could be skipped and
        // leave the test's values in the process.
        const QList<QByteArray> names { "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG" };
        QList<QByteArray> saved;
        for (const QByteArray& name : names)
            saved << qgetenv(name.constData());
        qputenv("LANGUAGE", "nl:ja");
        qputenv("LC_ALL", "he_IL.UTF-8");
        qputenv("LC_MESSAGES", "ru_RU.UTF-8");
        qputenv("LANG", "de_DE.UTF-8");
        const MessageEnvironment environment = MessageEnvironment::ofProcess();
        for (qsizetype index = 0; index < names.size(); ++index)
            qputenv(names[index].constData(), saved[index]);
        QCOMPARE(environment.language, u"nl:ja"_s);
        QCOMPARE(environment.lcAll, u"he_IL.UTF-8"_s);
        QCOMPARE(environment.lcMessages, u"ru_RU.UTF-8"_s);
        QCOMPARE(environment.lang, u"de_DE.UTF-8"_s);
    }
};

QTEST_GUILESS_MAIN(TestMessageLanguage)
#include "tst_messagelanguage.moc"
