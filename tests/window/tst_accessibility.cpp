/*
 * Tests what a screen reader learns from the clock's window: each part's role, name, description
 * and action, the order in which it walks them, and the name, text and value changes announced as
 * the clock ticks. Form1 is built in each test with a settings file in a temporary folder, while
 * bare captions are made after installWindowAccessibility. The announcement test installs
 * noteChange through CaptionAccessible::installUpdateHandler, which fills the three file-level
 * lists. It drives time through setClock and tick, so the test chooses every second.
 */
#include "core/captiontext.h"
#include "window/application.h"
#include "window/captionaccessible.h"
#include "window/captionlabel.h"
#include "window/form1.h"
#include "window/imagebox.h"
#include "window/windowaccessibility.h"
#include "windowfixtures.h"

#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString nameOf(QObject* object)
{
    // The name the accessibility layer reports for the object's interface.
    return accessibleOf(object)->text(QAccessible::Name);
}

// The objects whose name changes a screen reader was told of, in order.
QList<QObject*> nameChanges;
// The value each value change of the time announced.
QList<QVariant> valueChanges;

// A change of an object's text that a screen reader was told of.
struct TextChange {
    QObject* object;
    int position;
    QString removed;
    QString inserted;
};
// These three lists are filled only while noteChange is installed, and each use clears them first.
QList<TextChange> textChanges;

// Sorts each event by its type; each cast follows the type check made just before it.
void noteChange(QAccessibleEvent* event)
{
    if (event->type() == QAccessible::NameChanged)
        nameChanges << event->object();
    if (event->type() == QAccessible::ValueChanged)
        valueChanges << static_cast<QAccessibleValueChangeEvent*>(event)->value();
    if (event->type() == QAccessible::TextUpdated) {
        const auto* update = static_cast<QAccessibleTextUpdateEvent*>(event);
        // Keeps the object, the position, and both the removed and inserted text, which are later
        // compared with the captions before and after each tick.
        textChanges.append(
            { update->object(), update->changePosition(), update->textRemoved(), update->textInserted() });
    }
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Runs the program's own application setup on the test's qApp before any window is made.
        setUpApplication(*qApp);
        QVERIFY(m_folder.isValid());
    }

    // Each part is described by what its action does, in the user's language; the tool tips that
    // show on the screen stay Japanese.
    void windowObjectsSayWhatTheyAre_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QAccessible::Role>("role");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("japanese");
        // The window has no description, so its row checks only the role.
        QTest::newRow("window") << QStringLiteral("Form1") << QAccessible::Window << QString() << QString();
        QTest::newRow("time") << QStringLiteral("Label1") << QAccessible::StatusBar
                              << QStringLiteral("Choose the colour of the time and the date")
                              << QStringLiteral("時刻と日付の色を選びます");
        QTest::newRow("date") << QStringLiteral("Label2") << QAccessible::StatusBar
                              << QStringLiteral("Choose the font of the time and the date")
                              << QStringLiteral("時刻と日付のフォントを選びます");
        QTest::newRow("photograph") << QStringLiteral("Image1") << QAccessible::Graphic
                                    << QStringLiteral("Choose the picture")
                                    << QStringLiteral("画像を選びます");
    }

    void windowObjectsSayWhatTheyAre()
    {
        QFETCH(QString, object);
        QFETCH(QAccessible::Role, role);
        QFETCH(QString, english);
        QFETCH(QString, japanese);
        Form1 window(settingsPath());
        const QHash<QString, QWidget*> objects { { QStringLiteral("Form1"), &window },
            { QStringLiteral("Label1"), window.label1() }, { QStringLiteral("Label2"), window.label2() },
            { QStringLiteral("Image1"), window.image1() } };
        QWidget* widget = objects.value(object);
        QAccessibleInterface* interface = accessibleOf(widget);
        QCOMPARE(interface->role(), role);
        // The expected description follows the system language: Japanese on a Japanese system,
        // English otherwise.
        const bool inJapanese = QLocale::system().language() == QLocale::Japanese;
        QCOMPARE(interface->text(QAccessible::Description), inJapanese ? japanese : english);
        if (widget != &window) {
            // For each part but the window, the press action is described just as the part is, and
            // its parent is the window.
            QCOMPARE(interface->actionInterface()->localizedActionDescription(
                         QAccessibleActionInterface::pressAction()),
                interface->text(QAccessible::Description));
            QCOMPARE(interface->parent()->object(), &window);
            // Tool tips stay Japanese whatever the language.
            QVERIFY(widget->toolTip().startsWith(QStringLiteral("ダブルクリックで")));
        }
    }

    // A screen reader walks the window's objects in the order Tab visits them.
    void windowHoldsItsPartsInTabOrder()
    {
        Form1 window(settingsPath());
        window.show();
        // The focus checks below need the window shown and exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QAccessibleInterface* frame = accessibleOf(&window);
        QList<QObject*> tree;
        for (int index = 0; index < frame->childCount(); ++index) {
            QAccessibleInterface* child = frame->child(index);
            QVERIFY(child);
            // indexOfChild must return the index each child was fetched by.
            QCOMPARE(frame->indexOfChild(child), index);
            tree << child->object();
        }
        QList<QObject*> tab;
        QVERIFY(window.label1()->hasFocus());
        // Three Tab presses record Label1, Label2 and Image1 in turn, and the accessible children
        // must come in that same order.
        for (int press = 0; press < 3; ++press) {
            tab << QApplication::focusWidget();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(tab, (QList<QObject*> { window.label1(), window.label2(), window.image1() }));
        QCOMPARE(tree, tab);
        // Indexes past the three parts, and negative ones, give no child.
        QVERIFY(!frame->child(3));
        QVERIFY(!frame->child(-1));
    }

    void windowAndCaptionsAreNamedByWhatTheyShow()
    {
        Form1 window(settingsPath());
        QCOMPARE(nameOf(&window), QStringLiteral("Sorvane"));
        QCOMPARE(
            nameOf(window.label2()), dateText(QDate::currentDate(), CaptionLocale::from(QLocale::system())));
        QCOMPARE(nameOf(window.label1()), window.state().Label1.Caption);

        static const QRegularExpression time(QStringLiteral("^(AM|PM) (0[1-9]|1[0-2]):\\d\\d$"));
        // Within a second the time caption must show a 12-hour time after AM or PM, such as "PM
        // 03:07", and its name must follow.
        QTRY_VERIFY_WITH_TIMEOUT(time.match(nameOf(window.label1())).hasMatch(), 1000);
        QCOMPARE(nameOf(window.label1()), window.state().Label1.Caption);
    }

    void captionIsNamedByItsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("time") << QStringLiteral("PM 03:07");
        QTest::newRow("Japanese date") << QStringLiteral("2000/01/03 月曜日");
        QTest::newRow("ampersand kept") << QStringLiteral("Tom & Jerry &Day");
        QTest::newRow("empty") << QString();
    }

    void captionIsNamedByItsText()
    {
        QFETCH(QString, text);
        // A caption outside the clock's window, which otherwise brings the factory.
        installWindowAccessibility();
        QWidget window;
        auto* caption = new CaptionLabel(&window);
        caption->setText(QStringLiteral("Happy Day"));
        // A name must follow every later text, including an empty one and one whose ampersands
        // stay as written.
        QCOMPARE(nameOf(caption), QStringLiteral("Happy Day"));
        caption->setText(text);
        QCOMPARE(nameOf(caption), text);
    }

    void captionsAnnounceOnlyANewText_data()
    {
        // The seconds each tick reads, counted from the start of the minute the window shows.
        QTest::addColumn<QList<int>>("seconds");
        QTest::addColumn<int>("timeChanges");
        QList<int> everySecond;
        for (int second = 0; second < 60; ++second)
            everySecond << second;
        QTest::newRow("every second of the minute") << everySecond << 0;
        // One hundred ticks, all at second 30.
        QTest::newRow("many ticks in one second") << QList<int>(100, 30) << 0;
        QTest::newRow("clock set back within the minute") << QList<int> { 50, 10, 59, 0 } << 0;
        // Worked counts: here the minute changes once, at 60. In the next row 60, 120 and 180 each
        // begin a minute while 150 does not, giving three. Going from 60 back to 59 changes it
        // twice.
        QTest::newRow("into the next minute") << QList<int> { 58, 59, 60, 60, 61, 90, 119 } << 1;
        QTest::newRow("three minutes on") << QList<int> { 60, 120, 150, 180 } << 3;
        QTest::newRow("clock set back across the minute") << QList<int> { 60, 59 } << 2;
    }

    // A screen reader hears of the time when its minute changes and of the date not at all,
    // however often the clock ticks in between.
    void captionsAnnounceOnlyANewText()
    {
        QFETCH(QList<int>, seconds);
        QFETCH(int, timeChanges);
        Form1 window(settingsPath());
        // A minute's start in every zone, the half-hour ones included.
        const qint64 minute = QDateTime(QDate(2026, 3, 14), QTime(9, 5), Qt::UTC).toSecsSinceEpoch();
        const CaptionLocale locale = CaptionLocale::from(QLocale::system());
        qint64 now = minute;
        int reads = 0;
        window.setClock([&] {
            ++reads;
            return now;
        });
        // This first tick runs before the handler is installed, so setting the opening caption is
        // not counted.
        window.tick();
        QCOMPARE(window.state().Label1.Caption, timeText(QDateTime::fromSecsSinceEpoch(now).time(), locale));

        reads = 0;
        nameChanges.clear();
        textChanges.clear();
        valueChanges.clear();
        CaptionAccessible::installUpdateHandler(noteChange);
        // The guard removes the handler even when a comparison fails and leaves the slot early.
        const auto restore = qScopeGuard([] { CaptionAccessible::installUpdateHandler(nullptr); });
        // Gathers each distinct caption in order, starting with the opening one.
        QStringList shown { window.state().Label1.Caption };
        // The value before any counted tick, compared with the first announced value.
        const QVariant firstValue = accessibleOf(window.label1())->valueInterface()->currentValue();
        for (const int second : seconds) {
            now = minute + second;
            window.tick();
            if (window.state().Label1.Caption != shown.last())
                shown << window.state().Label1.Caption;
        }
        QCOMPARE(nameChanges.count(window.label1()), timeChanges);
        QCOMPARE(nameChanges.count(window.label2()), 0);
        QCOMPARE(nameChanges.size(), timeChanges);
        // Each new minute replaces the whole text that was read before, so the new time is spoken whole.
        QCOMPARE(textChanges.size(), timeChanges);
        // One caption for each minute change, plus the opening one.
        QCOMPARE(shown.size(), timeChanges + 1);
        for (int change = 0; change < textChanges.size(); ++change) {
            QCOMPARE(textChanges[change].object, window.label1());
            QCOMPARE(textChanges[change].position, 0);
            // Each change removes the caption before it and inserts the next one, at position 0.
            QCOMPARE(textChanges[change].removed, shown[change]);
            QCOMPARE(textChanges[change].inserted, shown[change + 1]);
        }
        // Orca speaks the caption that has the keyboard when its value changes: the time's once a
        // new minute, each value another than the one before and the one the time then gives.
        QCOMPARE(valueChanges.size(), timeChanges);
        for (int change = 0; change < valueChanges.size(); ++change)
            QVERIFY(valueChanges[change] != (change ? valueChanges[change - 1] : firstValue));
        if (timeChanges)
            QCOMPARE(valueChanges.last(), accessibleOf(window.label1())->valueInterface()->currentValue());
        // Every tick read the clock, and the caption shows the last tick's time.
        QCOMPARE(reads, seconds.size());
        QCOMPARE(window.state().Label1.Caption, timeText(QDateTime::fromSecsSinceEpoch(now).time(), locale));
    }

    // A caption's value is the number its digits make, whatever digits the locale writes; a
    // caption outside the window has none.
    void captionValueIsItsDigits_data()
    {
        QTest::addColumn<int>("part");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        const int time = int(WindowPart::Time);
        const int date = int(WindowPart::Date);
        QTest::newRow("afternoon") << time << QStringLiteral("PM 03:07") << 307;
        QTest::newRow("noon") << time << QStringLiteral("PM 12:00") << 1200;
        // Worked values: "PM 03:07" gives 307 with its leading zero dropped, "AM 12:01" gives
        // 1201, and Arabic-Indic digits read as the same 307.
        QTest::newRow("a minute past midnight") << time << QStringLiteral("AM 12:01") << 1201;
        QTest::newRow("Japanese") << time << QStringLiteral("午後 11:59") << 1159;
        QTest::newRow("Arabic-Indic digits") << time << QStringLiteral("م ٠٣:٠٧") << 307;
        QTest::newRow("empty") << time << QString() << 0;
        QTest::newRow("date") << date << QStringLiteral("2026/12/15 火曜日") << 20261215;
        QTest::newRow("the last day") << date << QStringLiteral("9999-12-31 Friday") << 99991231;
        // Fourteen digits are more than a date holds, and the value is capped at 99991231; no
        // value may exceed maximumValue.
        QTest::newRow("more digits than a date has") << date << QStringLiteral("12345678901234") << 99991231;
    }

    void captionValueIsItsDigits()
    {
        QFETCH(int, part);
        QFETCH(QString, text);
        QFETCH(int, value);
        installWindowAccessibility();
        QWidget window;
        auto* caption = new CaptionLabel(&window, WindowPart(part));
        // A caption made without a part, given the same text as the one with a part.
        auto* outside = new CaptionLabel(&window);
        caption->setText(text);
        outside->setText(text);
        QAccessibleValueInterface* digits = accessibleOf(caption)->valueInterface();
        QVERIFY(digits);
        QCOMPARE(digits->currentValue().toInt(), value);
        QVERIFY(digits->currentValue().toInt() <= digits->maximumValue().toInt());
        QCOMPARE(accessibleOf(caption)->role(), QAccessible::StatusBar);
        // The caption with no part has no value interface and reads as static text, while the
        // captions with a part are status bars.
        QCOMPARE(accessibleOf(outside)->valueInterface(), nullptr);
        QCOMPARE(accessibleOf(outside)->role(), QAccessible::StaticText);
    }

private:
    // Each Form1 is given a settings file inside the temporary folder.
    QString settingsPath() const { return m_folder.filePath(QStringLiteral("sorvane.dat")); }

    QTemporaryDir m_folder;
};

// QTEST_MAIN makes a full QApplication, which the widgets here need.
QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
