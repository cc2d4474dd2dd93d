#include "window/application.h"
#include "window/form1.h"
#include "window/imagebox.h"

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
#include <QTimer>
#include <QTranslator>
#include <QXmlStreamReader>

namespace {

// One message of the catalogue as lupdate wrote it.
struct CatalogueEntry {
    QString context;
    QString source;
    QString translation;
    QString type;
};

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
            entries.append({ context, {}, {}, {} });
        } else if (xml.name() == u"source" && !entries.isEmpty()) {
            entries.last().source = xml.readElementText();
        } else if (xml.name() == u"translation" && !entries.isEmpty()) {
            entries.last().type = xml.attributes().value(QStringLiteral("type")).toString();
            entries.last().translation = xml.readElementText();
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
        QCOMPARE(shown, (language == QStringLiteral("C") ? english : japanese).arg(path));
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
            japanese
                ? QStringList({ QStringLiteral("色…"), QStringLiteral("フォント…"), QStringLiteral("画像…") })
                : QStringList(
                    { QStringLiteral("Colour…"), QStringLiteral("Font…"), QStringLiteral("Picture…") }));
        QCOMPARE(window.image1()->accessibleName(),
            japanese ? QStringLiteral("写真") : QStringLiteral("Photograph"));
    }

    void catalogueTranslatesEveryText_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("translation");
        QTest::addColumn<QString>("type");
        const QList<CatalogueEntry> entries = readCatalogue(QStringLiteral(SORVANE_JAPANESE_CATALOGUE));
        QVERIFY(!entries.isEmpty());
        for (const CatalogueEntry& entry : entries)
            QTest::newRow(qPrintable(entry.source))
                << entry.context << entry.source << entry.translation << entry.type;
    }

    // A text the sources gained or changed since the catalogue was updated shows here as unfinished.
    void catalogueTranslatesEveryText()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, translation);
        QFETCH(QString, type);
        QVERIFY2(type.isEmpty(), qPrintable(QStringLiteral("the translation is %1").arg(type)));
        QVERIFY(!translation.isEmpty());
        QCOMPARE(placeholders(translation), placeholders(source));

        QTranslator* japanese = installProgramTranslations(*qApp, QLocale(QLocale::Japanese, QLocale::Japan));
        QVERIFY2(japanese, "the program has no Japanese catalogue compiled in");
        const QString translated = QCoreApplication::translate(qPrintable(context), qPrintable(source));
        qApp->removeTranslator(japanese);
        delete japanese;
        QCOMPARE(translated, translation);
    }

    void otherLanguagesKeepTheProgramsWords_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("C") << QLocale::c();
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany);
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
