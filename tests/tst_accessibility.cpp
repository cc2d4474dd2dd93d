/*
 * Tests what the clock window shows to accessibility tools: the role and description of Form1 and
 * of its Label1, Label2 and Image1, and the names of the window and its captions. Each window test
 * builds a Form1 on a settings path in one temporary folder that lasts the whole run. The labels
 * are named by their captions, and the test checks that a label's name follows its caption as the
 * time updates and after a refresh.
 */
#include "core/captiontext.h"
#include "window/application.h"
#include "window/captionlabel.h"
#include "window/form1.h"
#include "window/imagebox.h"
#include "window/windowaccessibility.h"

#include <QAccessible>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Stops the whole run when an object has no accessible interface, since every later check would
// use it.
QAccessibleInterface* accessibleOf(QObject* object)
{
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(object);
    if (!interface)
        qFatal("no accessible interface for %s", object->metaObject()->className());
    return interface;
}

QString nameOf(QObject* object)
{
    return accessibleOf(object)->text(QAccessible::Name);
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Runs the application's set-up on the test's QApplication before any window is built.
        setUpApplication(*qApp);
        QVERIFY(m_folder.isValid());
    }

    void windowObjectsSayWhatTheyAre_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QAccessible::Role>("role");
        QTest::addColumn<QString>("description");
        // The window itself has an empty description.
        QTest::newRow("window") << QStringLiteral("Form1") << QAccessible::Window << QString();
        QTest::newRow("time") << QStringLiteral("Label1") << QAccessible::StaticText
                              << QStringLiteral("ダブルクリックで色を変更できるよ");
        QTest::newRow("date") << QStringLiteral("Label2") << QAccessible::StaticText
                              << QStringLiteral("ダブルクリックでフォントを変更できるよ");
        QTest::newRow("photograph") << QStringLiteral("Image1") << QAccessible::Graphic
                                    << QStringLiteral("ダブルクリックで画像を変更できるよ");
    }

    void windowObjectsSayWhatTheyAre()
    {
        QFETCH(QString, object);
        QFETCH(QAccessible::Role, role);
        QFETCH(QString, description);
        // The settings path lies in the temporary folder, so the test does not read or write the
        // user's settings.
        Form1 window(settingsPath());
        // Maps each row's object name to the widget it tests.
        const QHash<QString, QWidget*> objects { { QStringLiteral("Form1"), &window },
            { QStringLiteral("Label1"), window.label1() }, { QStringLiteral("Label2"), window.label2() },
            { QStringLiteral("Image1"), window.image1() } };
        QWidget* widget = objects.value(object);
        QAccessibleInterface* interface = accessibleOf(widget);
        QCOMPARE(interface->role(), role);
        QCOMPARE(interface->text(QAccessible::Description), description);
        // Each part must name the window as its accessible parent.
        if (widget != &window)
            QCOMPARE(interface->parent()->object(), &window);
    }

    void windowAndCaptionsAreNamedByWhatTheyShow()
    {
        Form1 window(settingsPath());
        QCOMPARE(nameOf(&window), QStringLiteral("Sorvane"));
        QCOMPARE(
            nameOf(window.label2()), dateText(QDate::currentDate(), CaptionLocale::from(QLocale::system())));
        QCOMPARE(nameOf(window.label1()), window.state().Label1.Caption);

        // Times such as "PM 03:07": AM or PM, an hour from 01 to 12, then the minutes.
        static const QRegularExpression time(QStringLiteral("^(AM|PM) (0[1-9]|1[0-2]):\\d\\d$"));
        // Polls for up to a second, since the label may not show a time right after the window is
        // built.
        QTRY_VERIFY_WITH_TIMEOUT(time.match(nameOf(window.label1())).hasMatch(), 1000);
        // After the caption has changed, the name still equals it, so the name follows the
        // caption.
        QCOMPARE(nameOf(window.label1()), window.state().Label1.Caption);
    }

    void captionIsNamedByItsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("time") << QStringLiteral("PM 03:07");
        QTest::newRow("Japanese date") << QStringLiteral("2000/01/03 月曜日");
        // Ampersands stay as text in the name; none is removed.
        QTest::newRow("ampersand kept") << QStringLiteral("Tom & Jerry &Day");
        QTest::newRow("empty") << QString();
    }

    void captionIsNamedByItsText()
    {
        QFETCH(QString, text);
        // A caption outside the clock's window, which otherwise brings the factory.
        installWindowAccessibility();
        QWidget window;
        // A Label with caption "Happy Day" and a default style, which the caption label shows.
        Label label { QStringLiteral("Happy Day"), {} };
        auto* caption = new CaptionLabel(label, &window);
        QCOMPARE(nameOf(caption), QStringLiteral("Happy Day"));
        label.Caption = text;
        // The label's caption is changed and refresh() is called before the name is checked again.
        caption->refresh();
        QCOMPARE(nameOf(caption), text);
    }

private:
    QString settingsPath() const { return m_folder.filePath(QStringLiteral("sorvane.dat")); }

    // One folder for the whole test object, so every window test uses the same settings path.
    QTemporaryDir m_folder;
};

// A full QApplication main, since the tests build widgets.
QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
