#include "core/failure.h"
#include "settings/settingsfile.h"
#include "window/application.h"
#include "window/captionlabel.h"
#include "window/commandline.h"
#include "window/form1.h"
#include "window/imagebox.h"
#include "window/windowpart.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QRegularExpressionMatch>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QTranslator>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

// One message of the catalogue as lupdate wrote it.
struct CatalogueEntry {
    QString context;
    QString source;
    QString translation;
    QString type;
    // A message whose words follow a number has a form for each of the language's numbers.
    QStringList numerusForms;
};

// The language a catalogue is for, as its TS element names it.
QString catalogueLanguage(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the catalogue %s", qPrintable(path));
    QXmlStreamReader xml(&file);
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"TS")
            return xml.attributes().value(QStringLiteral("language")).toString();
    qFatal("the catalogue %s names no language", qPrintable(path));
}

QList<CatalogueEntry> readCatalogue(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the catalogue %s", qPrintable(path));
    QList<CatalogueEntry> entries;
    QString context;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"name") {
            context = xml.readElementText();
        } else if (xml.name() == u"message") {
            entries.append({ context, {}, {}, {}, {} });
        } else if (xml.name() == u"source" && !entries.isEmpty()) {
            entries.last().source = xml.readElementText();
        } else if (xml.name() == u"translation" && !entries.isEmpty()) {
            CatalogueEntry& entry = entries.last();
            entry.type = xml.attributes().value(QStringLiteral("type")).toString();
            // Its text, or a form for each of the language's numbers.
            while (!xml.atEnd()) {
                const QXmlStreamReader::TokenType token = xml.readNext();
                if (token == QXmlStreamReader::Characters)
                    entry.translation += xml.text();
                else if (token == QXmlStreamReader::StartElement && xml.name() == u"numerusform")
                    entry.numerusForms.append(xml.readElementText());
                else if (token == QXmlStreamReader::EndElement && xml.name() == u"translation")
                    break;
            }
            if (!entry.numerusForms.isEmpty())
                entry.translation.clear();
        }
    }
    if (xml.hasError())
        qFatal("the catalogue %s is no valid XML: %s", qPrintable(path), qPrintable(xml.errorString()));
    return entries;
}

QSet<QString> placeholders(const QString& text)
{
    QSet<QString> found;
    static const QRegularExpression marker(QStringLiteral("%\\d+"));
    for (const QRegularExpressionMatch& match : marker.globalMatch(text))
        found.insert(match.captured());
    return found;
}

// The text of the message box that shows while work runs; it is closed so that the work returns.
QString messageBoxTextDuring(const std::function<void()>& work)
{
    QString text;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text();
            box->accept();
        } else if (clock.elapsed() > 10000) {
            while (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                modal->reject();
        }
    });
    poll.start(10);
    work();
    return text;
}

// Every accessible text of an object and of the objects it holds: names, descriptions, values,
// the texts of text interfaces and the actions' names and descriptions.
QStringList accessibleTexts(QAccessibleInterface* object)
{
    QStringList texts;
    for (const QAccessible::Text kind : { QAccessible::Name, QAccessible::Description, QAccessible::Value,
             QAccessible::Help, QAccessible::Accelerator })
        texts << object->text(kind);
    if (QAccessibleTextInterface* text = object->textInterface())
        texts << text->text(0, text->characterCount());
    if (QAccessibleActionInterface* actions = object->actionInterface())
        for (const QString& action : actions->actionNames())
            texts << actions->localizedActionName(action) << actions->localizedActionDescription(action);
    for (int index = 0; index < object->childCount(); ++index)
        texts << accessibleTexts(object->child(index));
    return texts;
}

// Kana, which only Japanese writes, and the ideographs that Chinese writes too.
bool holdsKana(const QString& text)
{
    return std::any_of(
        text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x3040 && c.unicode() <= 0x30ff; });
}
bool holdsIdeographs(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.script() == QChar::Script_Han; });
}

// The program's and Qt's translations for a locale, installed for as long as it lives.
struct LanguageInstalled {
    explicit LanguageInstalled(const QLocale& locale)
        : qt(installQtTranslations(*qApp, locale))
        , program(installProgramTranslations(*qApp, locale))
    {
    }
    ~LanguageInstalled()
    {
        for (QTranslator* translator : { program, qt })
            if (translator) {
                qApp->removeTranslator(translator);
                delete translator;
            }
    }
    QTranslator* const qt;
    QTranslator* const program;
};

// Whether a menu entry's ellipsis is drawn after its word as the word reads: at the right of a
// word that reads left to right, at the left of one that reads right to left. The entry is laid
// out as a menu of that layout direction lays it out.
bool ellipsisFollowsTheWord(const QString& entry, Qt::LayoutDirection layout, const QFont& font)
{
    const qsizetype ellipsis = entry.lastIndexOf(QChar(0x2026));
    if (ellipsis < 1)
        return false;
    QTextLayout line(entry, font);
    QTextOption option;
    option.setTextDirection(layout);
    line.setTextOption(option);
    line.beginLayout();
    QTextLine only = line.createLine();
    only.setLineWidth(10000);
    line.endLayout();
    const auto span = [&only](qsizetype at) {
        const qreal a = only.cursorToX(int(at));
        const qreal b = only.cursorToX(int(at + 1));
        return std::pair(std::min(a, b), std::max(a, b));
    };
    const auto [dotsLeft, dotsRight] = span(ellipsis);
    bool wordReadsRightToLeft = false;
    for (qsizetype at = 0; at < ellipsis; ++at) {
        const QChar::Direction direction = entry.at(at).direction();
        if (direction == QChar::DirL || direction == QChar::DirR || direction == QChar::DirAL) {
            wordReadsRightToLeft = direction != QChar::DirL;
            break;
        }
    }
    for (qsizetype at = 0; at < ellipsis; ++at) {
        if (entry.at(at).category() == QChar::Other_Format)
            continue;
        // Glyphs side by side may share an edge, to within rounding.
        const auto [left, right] = span(at);
        if (wordReadsRightToLeft ? left < dotsRight - 0.5 : right > dotsLeft + 0.5)
            return false;
    }
    return true;
}

// A menu entry as the menu draws it: the ampersand marks the access key and is not drawn.
QString drawn(const QString& entry)
{
    return QString(entry)
        .replace(QStringLiteral("&&"), QStringLiteral("\x01"))
        .remove(QLatin1Char('&'))
        .replace(QChar(1), QLatin1Char('&'));
}

// The access key an entry marks, or nothing when it marks none or more than one.
QChar accessKey(const QString& entry)
{
    const QString single = QString(entry).remove(QStringLiteral("&&"));
    const qsizetype at = single.indexOf(QLatin1Char('&'));
    if (at < 0 || at + 1 >= single.size() || single.indexOf(QLatin1Char('&'), at + 1) >= 0)
        return QChar();
    return single.at(at + 1).toLower();
}

// Whether a word put into a sentence reads as it was typed, left to right, when the sentence is
// laid out in the direction its own words give it (as a label or a terminal that reads
// either way lays out a paragraph), and whether that direction is the one expected.
bool readsAsTyped(const QString& sentence, const QString& word, Qt::LayoutDirection expected, QString& why)
{
    const Qt::LayoutDirection direction = sentence.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    if (direction != expected) {
        why = QStringLiteral("the sentence reads in the other direction: ") + sentence;
        return false;
    }
    const qsizetype start = sentence.indexOf(word);
    if (start < 0) {
        why = QStringLiteral("the sentence does not hold the word: ") + sentence;
        return false;
    }
    QTextLayout layout(sentence, QApplication::font());
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    // The cursor's places between the word's characters go left to right. Its two ends are left
    // out: a cursor between two runs of other directions may show at either.
    for (qsizetype at = start + 1; at + 1 < start + word.size(); ++at) {
        if (line.cursorToX(int(at)) >= line.cursorToX(int(at + 1))) {
            why = QStringLiteral("\"%1\" does not read as typed in: %2").arg(word, sentence);
            return false;
        }
    }
    return true;
}

} // namespace

// The failed save's message in the language of the environment the test runs in (ja_JP.UTF-8
// and C), and a catalogue that says everything the program says.
class TestLanguage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setUpApplication(*qApp); }

    // A close ends the program through QCoreApplication::exit(), which with no loop running makes
    // the next modal loop return at once; the application's own loop starts clean.
    void cleanup()
    {
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        qApp->exec();
    }

    void failedSaveAtCloseSpeaksTheDesktopsLanguage_data()
    {
        QTest::addColumn<QString>("blocker");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("japanese");
        QTest::addColumn<QString>("english");
        QTest::newRow("folder in the file's place")
            << QStringLiteral("sorvane.dat") << QStringLiteral("sorvane.dat")
            << QStringLiteral("設定を %1 に保存できません: ファイルではなくディレクトリを参照しています")
            << QStringLiteral("Cannot save the settings to %1: Filename refers to a directory");
        QTest::newRow("file in the folder's place")
            << QStringLiteral("program") << QStringLiteral("program/sorvane.dat")
            << QStringLiteral("設定を %1 に保存できません: ディレクトリではありません")
            << QStringLiteral("Cannot save the settings to %1: Not a directory");
    }

    void failedSaveAtCloseSpeaksTheDesktopsLanguage()
    {
        QFETCH(QString, blocker);
        QFETCH(QString, fileName);
        QFETCH(QString, japanese);
        QFETCH(QString, english);
        const QString language = QLocale::system().name();
        if (language != QStringLiteral("ja_JP") && language != QStringLiteral("C"))
            QFAIL(qPrintable(
                QStringLiteral("run this test under LC_ALL=ja_JP.UTF-8 or LC_ALL=C, not %1").arg(language)));
        QTemporaryDir folder;
        const QString blockerPath = folder.filePath(blocker);
        if (fileName == blocker) {
            QVERIFY(QDir().mkdir(blockerPath));
        } else {
            QFile file(blockerPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QString path = folder.filePath(fileName);

        Form1 window(path);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString shown = messageBoxTextDuring([&] { window.close(); });
        // The path set apart from the sentence, as it reads in its own direction.
        const QString isolatedPath = QChar(0x2068) + path + QChar(0x2069);
        QCOMPARE(shown, (language == QStringLiteral("C") ? english : japanese).arg(isolatedPath));
    }

    // The menu of the three commands and the photograph's accessible name.
    void windowsWordsSpeakTheDesktopsLanguage()
    {
        const bool japanese = QLocale::system().name() == QStringLiteral("ja_JP");
        QTemporaryDir folder;
        Form1 window(folder.filePath(QStringLiteral("sorvane.dat")));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), window.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&window, &click);
        QVERIFY(window.commandMenu());
        QStringList texts;
        for (const QAction* action : window.commandMenu()->actions())
            texts << action->text();
        window.commandMenu()->hide();
        QCOMPARE(texts,
            japanese ? QStringList(
                { QStringLiteral("色(&C)…"), QStringLiteral("フォント(&F)…"), QStringLiteral("画像(&P)…") })
                     : QStringList({ QStringLiteral("&Colour…"), QStringLiteral("&Font…"),
                         QStringLiteral("&Picture…") }));
        QCOMPARE(window.image1()->accessibleName(),
            japanese ? QStringLiteral("写真") : QStringLiteral("Photograph"));
    }

    void everyLanguageHasTheWindowsWords_data()
    {
        QTest::addColumn<QLocale>("locale");
        for (const char* name : { "de_DE", "fr_FR", "es_ES", "it_IT", "pt_BR", "ru_RU", "zh_CN", "zh_TW",
                 "ko_KR", "ar_EG", "he_IL", "ja_JP" })
            QTest::newRow(name) << QLocale(QString::fromLatin1(name));
    }

    // Under each language the program speaks, the window's words are in that language: the menu,
    // with its ellipses where the language's readers look for them, the photograph's name and every
    // part's action; and no accessible text is Japanese unless the language is.
    void everyLanguageHasTheWindowsWords()
    {
        QFETCH(QLocale, locale);
        const QStringList englishMenu { QStringLiteral("&Colour…"), QStringLiteral("&Font…"),
            QStringLiteral("&Picture…") };
        const QStringList englishActions { QStringLiteral("Choose the colour of the time and the date"),
            QStringLiteral("Choose the font of the time and the date"),
            QStringLiteral("Choose the picture") };
        const LanguageInstalled language(locale);
        QVERIFY2(language.program, "the program has no catalogue compiled in for this language");
        QVERIFY2(language.qt, "Qt has no translations installed for this language (qt6-translations-l10n)");

        QTemporaryDir folder;
        Form1 window(folder.filePath(QStringLiteral("sorvane.dat")));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), window.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&window, &click);
        QMenu* menu = window.commandMenu();
        QVERIFY(menu);
        QCOMPARE(menu->layoutDirection(), locale.textDirection());
        QStringList menuTexts;
        for (const QAction* action : menu->actions())
            menuTexts << action->text();
        menu->hide();
        QCOMPARE(menuTexts.size(), englishMenu.size());
        for (qsizetype entry = 0; entry < menuTexts.size(); ++entry) {
            QVERIFY2(menuTexts[entry] != englishMenu[entry], qPrintable(menuTexts[entry]));
            QVERIFY2(ellipsisFollowsTheWord(drawn(menuTexts[entry]), menu->layoutDirection(), menu->font()),
                qPrintable(menuTexts[entry]));
        }

        QVERIFY2(window.image1()->accessibleName() != QStringLiteral("Photograph"),
            qPrintable(window.image1()->accessibleName()));
        const QList<QWidget*> parts { window.label1(), window.label2(), window.image1() };
        for (qsizetype part = 0; part < parts.size(); ++part) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(parts[part]);
            QVERIFY(accessible && accessible->actionInterface());
            const QString action = accessible->actionInterface()->localizedActionDescription(
                QAccessibleActionInterface::pressAction());
            QVERIFY2(!action.isEmpty() && action != englishActions[part], qPrintable(action));
            QCOMPARE(accessible->text(QAccessible::Description), action);
        }

        // The captions show the time and date in the formats of the test's own locale, not of
        // the language installed here; under a Japanese locale they read Japanese rightly.
        const bool japaneseDates = QLocale::system().language() == QLocale::Japanese;
        const QStringList captions { window.state().Label1.Caption, window.state().Label2.Caption };
        for (const QString& text : accessibleTexts(QAccessible::queryAccessibleInterface(&window))) {
            if (locale.language() == QLocale::Japanese || (japaneseDates && captions.contains(text)))
                continue;
            QVERIFY2(!holdsKana(text), qPrintable(text));
            if (locale.language() != QLocale::Chinese)
                QVERIFY2(!holdsIdeographs(text), qPrintable(text));
        }
    }

    // A desktop that reads right to left in a language the program has no words for: the menu's
    // English words keep their ellipsis after them.
    void untranslatedWordsKeepTheirEllipsisInARightToLeftMenu()
    {
        const QLocale persian(QLocale::Persian, QLocale::Iran);
        const LanguageInstalled language(persian);
        QVERIFY(!language.program);
        QVERIFY2(language.qt, "Qt has no Persian translations installed (qt6-translations-l10n)");
        QTemporaryDir folder;
        Form1 window(folder.filePath(QStringLiteral("sorvane.dat")));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), window.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&window, &click);
        QMenu* menu = window.commandMenu();
        QVERIFY(menu);
        QCOMPARE(menu->layoutDirection(), Qt::RightToLeft);
        for (const QAction* action : menu->actions())
            QVERIFY2(ellipsisFollowsTheWord(drawn(action->text()), Qt::RightToLeft, menu->font()),
                qPrintable(action->text()));
        menu->hide();
    }

    // The menu spells as Qt's own colour dialog does for American readers; the others read the
    // program's own words (otherLanguagesKeepTheProgramsWords).
    void americanEnglishSpellsAmerican()
    {
        const LanguageInstalled language(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(language.program);
        QCOMPARE(WindowPartWords::menuText(WindowPart::Time), QStringLiteral("&Color…"));
        QCOMPARE(WindowPartWords::actionDescription(WindowPart::Time),
            QStringLiteral("Choose the color of the time and the date"));
    }

    void menuAccessKeysAreDistinct_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("the program's own") << QLocale::c();
        const QStringList catalogues
            = QDir(QStringLiteral(SORVANE_CATALOGUE_FOLDER))
                  .entryList({ QStringLiteral("sorvane_*.ts") }, QDir::Files, QDir::Name);
        for (const QString& name : catalogues) {
            const QString language = catalogueLanguage(QStringLiteral(SORVANE_CATALOGUE_FOLDER "/") + name);
            QTest::newRow(qPrintable(language)) << QLocale(language);
        }
    }

    // Each entry of the menu marks one access key, and no two entries the same.
    void menuAccessKeysAreDistinct()
    {
        QFETCH(QLocale, locale);
        const LanguageInstalled language(locale);
        QVERIFY(locale == QLocale::c() || language.program);
        QSet<QChar> keys;
        for (const WindowPart part : { WindowPart::Time, WindowPart::Date, WindowPart::Photograph }) {
            const QString entry = WindowPartWords::menuText(part);
            const QChar key = accessKey(entry);
            QVERIFY2(!key.isNull() && !key.isSpace(), qPrintable(entry));
            QVERIFY2(!keys.contains(key), qPrintable(entry));
            keys.insert(key);
        }
    }

    void wordsPutIntoSentencesReadAsTyped_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("what");
        for (const char* name : { "ar_EG", "he_IL" })
            for (const char* what : { "failed save", "photograph", "help", "warning" })
                QTest::addRow("%s %s", name, what)
                    << QLocale(QString::fromLatin1(name)) << QString::fromLatin1(what);
        QTest::newRow("ja_JP failed save")
            << QLocale(QStringLiteral("ja_JP")) << QStringLiteral("failed save");
    }

    // A path, a file name, an option and a word the user typed, put into a sentence of the
    // language, read as typed; and the sentence reads in the language's direction.
    void wordsPutIntoSentencesReadAsTyped()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, what);
        const LanguageInstalled language(locale);
        QVERIFY(language.program);
        QString sentence;
        QString word;
        if (what == u"failed save") {
            QTemporaryDir folder;
            QFile blocker(folder.filePath(QStringLiteral("2024")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            word = folder.filePath(QStringLiteral("2024/sorvane.dat"));
            try {
                writeSettingsFile(word, QByteArray("x"));
            } catch (const Failure& failure) {
                sentence = failure.description();
            }
        } else if (what == u"photograph") {
            word = QStringLiteral("2024.jpg");
            sentence = WindowPartWords::photographName(true, QStringLiteral("/home/user/") + word);
        } else if (what == u"help") {
            word = QStringLiteral("-h, --help");
            const QString help
                = readCommandLine({ QStringLiteral("sorvane"), QStringLiteral("--help") }).output;
            for (const QString& line : help.split(QLatin1Char('\n')))
                if (line.contains(word))
                    sentence = line;
        } else {
            word = QStringLiteral("--full-screen");
            sentence = readCommandLine({ QStringLiteral("sorvane"), word }).warning.trimmed();
        }
        QString why;
        QVERIFY2(readsAsTyped(sentence, word, locale.textDirection(), why), qPrintable(why));
    }

    void catalogueTranslatesEveryText_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("translation");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("numerusForms");
        const QStringList catalogues
            = QDir(QStringLiteral(SORVANE_CATALOGUE_FOLDER))
                  .entryList({ QStringLiteral("sorvane_*.ts") }, QDir::Files, QDir::Name);
        QVERIFY(!catalogues.isEmpty());
        for (const QString& name : catalogues) {
            const QString path = QStringLiteral(SORVANE_CATALOGUE_FOLDER "/") + name;
            const QString language = catalogueLanguage(path);
            const QList<CatalogueEntry> entries = readCatalogue(path);
            QVERIFY(!entries.isEmpty());
            for (const CatalogueEntry& entry : entries)
                QTest::addRow("%s: %s", qPrintable(language), qPrintable(entry.source))
                    << language << entry.context << entry.source << entry.translation << entry.type
                    << entry.numerusForms;
        }
    }

    // A text the sources gained or changed since a catalogue was updated shows here as unfinished.
    void catalogueTranslatesEveryText()
    {
        QFETCH(QString, language);
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, translation);
        QFETCH(QString, type);
        QFETCH(QStringList, numerusForms);
        QVERIFY2(type.isEmpty(), qPrintable(QStringLiteral("the translation is %1").arg(type)));
        for (const QString& form : numerusForms) {
            QVERIFY(!form.isEmpty());
            QCOMPARE(placeholders(form), placeholders(source));
        }
        if (numerusForms.isEmpty()) {
            QVERIFY(!translation.isEmpty());
            QCOMPARE(placeholders(translation), placeholders(source));
        }

        QTranslator* translator = installProgramTranslations(*qApp, QLocale(language));
        QVERIFY2(translator,
            qPrintable(QStringLiteral("the program has no %1 catalogue compiled in").arg(language)));
        const QString translated = QCoreApplication::translate(qPrintable(context), qPrintable(source));
        // Every form is reached by some number, from none to over a hundred.
        QSet<QString> reached;
        for (int number = 0; number <= 111; ++number)
            reached.insert(
                QCoreApplication::translate(qPrintable(context), qPrintable(source), nullptr, number));
        qApp->removeTranslator(translator);
        delete translator;
        if (numerusForms.isEmpty())
            QCOMPARE(translated, translation);
        else
            QCOMPARE(reached, QSet<QString>(numerusForms.begin(), numerusForms.end()));
    }

    void otherLanguagesKeepTheProgramsWords_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("C") << QLocale::c();
        QTest::newRow("British English") << QLocale(QLocale::English, QLocale::UnitedKingdom);
        QTest::newRow("Australian English") << QLocale(QLocale::English, QLocale::Australia);
        QTest::newRow("Dutch") << QLocale(QLocale::Dutch, QLocale::Netherlands);
        QTest::newRow("Persian") << QLocale(QLocale::Persian, QLocale::Iran);
    }

    void otherLanguagesKeepTheProgramsWords()
    {
        QFETCH(QLocale, locale);
        QTranslator* translator = installProgramTranslations(*qApp, locale);
        if (translator) {
            qApp->removeTranslator(translator);
            delete translator;
        }
        QVERIFY(!translator);
    }
};

QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
