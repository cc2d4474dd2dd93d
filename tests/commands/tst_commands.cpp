/*
 * Runs the window's three double-click commands (colour, font and picture) through a real Form1,
 * with ScriptedDialogs standing in for the dialogs. Before each test, init deletes the settings
 * file and builds a fresh window; the test then sets the answers in m_dialogs, where an empty
 * answer is a Cancel, and double-clicks points in the window. It checks the window's state(), the
 * dialog records taken as each dialog was shown, pixels grabbed from the window, and the bytes of
 * the settings file. m_folder lasts for the whole run, so pictures written into it are shared by
 * later tests.
 */
#include "picture/pictureloading.h"
#include "processortime.h"
#include "scripteddialogs.h"
#include "settings/settings.h"
#include "settings/settingsfile.h"
#include "testfiles.h"
#include "window/application.h"
#include "window/captionlabel.h"
#include "window/form1.h"
#include "window/imagebox.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QSaveFile>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace {

// Window coordinates: onLabel1 lies in the time caption (colour command), onLabel2 in the date
// caption (font command), and onImage1 on the photograph only, clear of both captions.
const QPoint onLabel1(250, 20);
const QPoint onLabel2(60, 20);
const QPoint onImage1(160, 150);

// The filter the picture command gives the file dialog, compared character for character; it is 92
// characters long, as checked in pictureReplacesThePhotograph.
const QString pictureFilterText = QStringLiteral(
    "All Files (*.*)  |*.*|Bitmap   (*.bmp)|*.bmp|Gif        (*.gif)|*.gif|JPEG     (*.jpg)|*.jpg");

// The low byte holds red, so red is 255 and blue is 16711680; these are the numbers the settings
// file holds, as eachChoiceIsSavedWhenMade and failedSaveOfAChoiceIsSilent check.
const ColorValue red = 0x000000FF;
const ColorValue blue = 0x00FF0000;

// A font answer that differs from the default style; its 20.5 points show up as the line "20.5"
// (with the locale's decimal point) in the saved settings, and its colour 0x00008000 goes into the
// record's Color.
const CaptionStyle serifChoice { QStringLiteral("DejaVu Serif"), FontSize::fromPoints(20.5), false, true,
    true, true, 0x00008000 };

// The window scales the picture to its photograph box (321 × 241 is checked later), so one colour
// fills it and any pixel shows that colour; failing to write aborts the whole run.
void writePicture(const QString& path, const QColor& color)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(color);
    if (!picture.save(path))
        qFatal("Cannot write %s", qPrintable(path));
}

// Reads the centre pixel. An empty picture gives an invalid QColor, which never compares equal to
// a real colour, so a check for red or blue also fails on no picture.
QColor colorOf(const Picture& picture)
{
    return picture ? picture->pixelColor(picture->width() / 2, picture->height() / 2) : QColor();
}

// Strongly red pixels only: the tests that look for ink colour the captions red over a white
// photograph, and pixels that an edge blends with white have too much green and blue to pass.
bool isInk(const QColor& color)
{
    return color.red() > 200 && color.green() < 60 && color.blue() < 60;
}

// A pixel of the box on a letter, or on the picture between two letters of one row.
std::optional<QPoint> findPixel(const QImage& image, const QRect& box, bool onInk)
{
    // Rows go top to bottom and QRect's right and bottom are inclusive, hence the <=. firstInk is
    // reset on each row, so a white pixel only counts when ink lies to its left on that same row.
    for (int y = box.top(); y <= box.bottom(); ++y) {
        int firstInk = -1;
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor color = image.pixelColor(x, y);
            // With onInk the first red pixel is returned at once. Otherwise only the first red
            // pixel of the row is recorded, and any later one drops to the else branch, where it
            // fails the white test.
            if (isInk(color) && (onInk || firstInk < 0)) {
                if (onInk)
                    return QPoint(x, y);
                firstInk = x;
            } else if (!onInk && firstInk >= 0 && color == Qt::white) {
                // The white pixel must also have ink to its right. That keeps it between two
                // letters rather than in the margin after the text: on a row reading white, ink,
                // white, white, ink, the first white after the ink is the pixel returned.
                for (int after = x + 1; after <= box.right(); ++after)
                    if (isInk(image.pixelColor(after, y)))
                        return QPoint(x, y);
            }
        }
    }
    // No such pixel anywhere in the box; pointFor treats this as fatal.
    return std::nullopt;
}

// Counts the mouse presses each of some widgets receives.
class PressCounter : public QObject {
public:
    // counts has one zero for each widget, in the list's order, which is the order the test reads
    // back.
    explicit PressCounter(const QList<QWidget*>& widgets)
        : counts(widgets.size(), 0)
        , m_widgets(widgets)
    {
        for (QWidget* widget : widgets)
            widget->installEventFilter(this);
    }

    // Read directly by the test after the clicks.
    QList<int> counts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only the watched widgets reach this filter, so indexOf always finds the one that was
        // pressed.
        if (event->type() == QEvent::MouseButtonPress)
            ++counts[m_widgets.indexOf(static_cast<QWidget*>(watched))];
        // Returning false lets the press reach the widget, so the window still acts on the clicks
        // being counted.
        return false;
    }

private:
    const QList<QWidget*> m_widgets;
};

} // namespace

// The three double-click commands run through the real window, with the dialogs answered by the test.
class TestCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first test.
    void initTestCase() { setUpApplication(*qApp); }

    // Runs before every test and every data row. With the settings file deleted the window starts
    // from defaults, and the fresh ScriptedDialogs drops the previous test's answers and records.
    // Waiting for the window to be exposed makes the clicks and grabs that follow land on a window
    // that has been painted.
    void init()
    {
        QVERIFY(m_folder.isValid());
        QFile::remove(settingsPath());
        m_dialogs = ScriptedDialogs();
        m_window = std::make_unique<Form1>(settingsPath());
        m_window->setDialogPresenter(m_dialogs);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Destroying the window after each test means the next init starts from a new one.
    void cleanup() { m_window.reset(); }

    void colourGoesToBothCaptions()
    {
        // The colour dialog's answer; nothing is set for the font, so only a colour change is
        // expected.
        m_dialogs.color = red;
        doubleClick(onLabel1);
        QCOMPARE(m_dialogs.shown, QStringList { QStringLiteral("color") });
        CaptionStyle expected;
        expected.foreColor = red;
        // A default style carrying only the new colour, on both captions alike.
        QCOMPARE(state().Label1.style, expected);
        QCOMPARE(state().Label2.style, expected);
        // The window draws what the command changed.
        const QImage shot = m_window->grab().toImage();
        // Red ink inside each caption's box shows the window repainted the captions, not just
        // their state.
        QVERIFY(findPixel(shot, m_window->label1()->geometry(), true));
        QVERIFY(findPixel(shot, m_window->label2()->geometry(), true));
        // The colour command leaves the answer in the record, with CancelError true and Flags 1.
        QCOMPARE(state().CommonDialog1.Color, red);
        QCOMPARE(state().CommonDialog1.CancelError, true);
        QCOMPARE(state().CommonDialog1.Flags, 1);
    }

    void fontGoesToBothCaptions()
    {
        m_dialogs.font = serifChoice;
        doubleClick(onLabel2);
        QCOMPARE(m_dialogs.shown, QStringList { QStringLiteral("font") });
        // Every field of the answer lands on both captions, its colour included.
        const CaptionStyle expected = serifChoice;
        QCOMPARE(state().Label1.style, expected);
        QCOMPARE(state().Label2.style, expected);
        const DialogRecord& record = state().CommonDialog1;
        QCOMPARE(record.FontName, serifChoice.faceName);
        // The record keeps the size as a float, here 20.5.
        QCOMPARE(record.FontSize, float(serifChoice.size.points()));
        QCOMPARE(record.Color, serifChoice.foreColor);
        QCOMPARE(record.CancelError, true);
        // The font command sets Flags 257, where the colour command sets 1.
        QCOMPARE(record.Flags, 257);
    }

    void dialogsStartFromTheRecordNotFromTheCaptions()
    {
        // No answers are set, so both dialogs are cancelled; records hold what each dialog was
        // shown with.
        doubleClick(onLabel1);
        doubleClick(onLabel2);
        QCOMPARE(m_dialogs.records.size(), 2);
        // The captions start bold at 14.25 points in the window text colour; the record does not.
        QCOMPARE(m_dialogs.records[0].Color, 0);
        QCOMPARE(m_dialogs.records[0].Flags, 1);
        QCOMPARE(m_dialogs.records[1].FontName, QString());
        QCOMPARE(m_dialogs.records[1].FontSize, 8.0f);
        QCOMPARE(m_dialogs.records[1].FontBold, false);
        QCOMPARE(m_dialogs.records[1].Flags, 257);
        QCOMPARE(m_dialogs.records[1].CancelError, true);
    }

    void cancelChangesNoCaption_data()
    {
        QTest::addColumn<QPoint>("target");
        QTest::addColumn<int>("flags");
        QTest::newRow("colour") << onLabel1 << 1;
        QTest::newRow("font") << onLabel2 << 257;
    }

    void cancelChangesNoCaption()
    {
        // target picks the command to cancel; flags is what that command sets in the record before
        // it shows its dialog.
        QFETCH(QPoint, target);
        QFETCH(int, flags);
        // A first font command gives the captions a style the cancelled one could undo.
        m_dialogs.font = serifChoice;
        doubleClick(onLabel2);
        // A copy of the whole state, taken before the cancelled command runs.
        const WindowState before = state();
        // With both answers empty, whichever dialog opens is cancelled.
        m_dialogs.color.reset();
        m_dialogs.font.reset();
        doubleClick(target);
        // Two dialogs: the first font command, then the cancelled one.
        QCOMPARE(m_dialogs.shown.size(), 2);
        QCOMPARE(state().Label1.style, before.Label1.style);
        QCOMPARE(state().Label2.style, before.Label2.style);
        // The cancelled command changes only Flags in the record; everything else, including the
        // earlier font answer, stays as it was.
        DialogRecord expected = before.CommonDialog1;
        expected.Flags = flags;
        QCOMPARE(state().CommonDialog1, expected);
    }

    // Before any other command the record holds CancelError false, so only the command itself
    // can make the Cancel a failure.
    void cancelAsTheFirstCommandChangesNoCaption()
    {
        // Rows come from cancelChangesNoCaption_data, through the _data slot below.
        QFETCH(QPoint, target);
        QFETCH(int, flags);
        doubleClick(target);
        QCOMPARE(m_dialogs.shown.size(), 1);
        // The command has set CancelError true before showing its dialog, even though the record
        // started at false.
        QCOMPARE(m_dialogs.records.constFirst().CancelError, true);
        QCOMPARE(state().Label1.style, CaptionStyle());
        QCOMPARE(state().Label2.style, CaptionStyle());
        // A default record except for the two fields the command set before its dialog was
        // cancelled.
        DialogRecord expected;
        expected.CancelError = true;
        expected.Flags = flags;
        QCOMPARE(state().CommonDialog1, expected);
    }
    // QtTest looks up the _data slot by name, so rows can be shared by calling the other one.
    void cancelAsTheFirstCommandChangesNoCaption_data() { cancelChangesNoCaption_data(); }

    void failureEndsTheCommandKeepingWhatItSet_data()
    {
        QTest::addColumn<QPoint>("target");
        QTest::addColumn<CaptionStyle>("choice");
        QTest::addColumn<ColorValue>("color");
        QTest::addColumn<CaptionStyle>("label1");
        QTest::addColumn<CaptionStyle>("label2");
        // The default style, which a caption keeps when the command fails before reaching it.
        const CaptionStyle start;

        CaptionStyle noFace = serifChoice;
        noFace.faceName.clear();
        // An empty face fails before either caption changes, so both stay at start.
        QTest::newRow("font without a face") << onLabel2 << noFace << ColorValue(0) << start << start;

        // The size comes after the face, so Label1 has its new face and Label2 nothing: Label1 goes first.
        CaptionStyle noSize = serifChoice;
        // A default FontSize stands for size 0. The face is applied to Label1 before the size
        // fails on it, and Label2 is never reached.
        noSize.size = FontSize();
        CaptionStyle faceOnly;
        faceOnly.faceName = serifChoice.faceName;
        QTest::newRow("font of size 0") << onLabel2 << noSize << ColorValue(0) << faceOnly << start;

        // The row's colour is one a caption refuses, so neither caption changes.
        QTest::newRow("colour a caption refuses")
            << onLabel1 << serifChoice << systemColor(99) << start << start;
    }

    void failureEndsTheCommandKeepingWhatItSet()
    {
        QFETCH(QPoint, target);
        QFETCH(CaptionStyle, choice);
        QFETCH(ColorValue, color);
        QFETCH(CaptionStyle, label1);
        QFETCH(CaptionStyle, label2);
        // Both answers are set, but only the dialog of target's command is shown.
        m_dialogs.font = choice;
        m_dialogs.color = color;
        doubleClick(target);
        // One dialog only: the failure ends the command, and nothing after it runs.
        QCOMPARE(m_dialogs.shown.size(), 1);
        QCOMPARE(state().Label1.style, label1);
        QCOMPARE(state().Label2.style, label2);
        // The dialog's answer stays in the record.
        if (target == onLabel2)
            QCOMPARE(state().CommonDialog1.FontName, choice.faceName);
        else
            QCOMPARE(state().CommonDialog1.Color, color);
    }

    void pictureReplacesThePhotograph()
    {
        // m_folder is kept between tests, so the same file name is overwritten in place.
        const QString path = m_folder.filePath(QStringLiteral("red.png"));
        writePicture(path, Qt::red);
        m_dialogs.file = path;
        doubleClick(onImage1);
        QCOMPARE(m_dialogs.shown, QStringList { QStringLiteral("file") });
        const DialogRecord& shownWith = m_dialogs.records.constFirst();
        // The picture dialog starts with the filter, FilterIndex 1, CancelError false and Flags 0;
        // it does not take on the colour or font command's values.
        QCOMPARE(shownWith.Filter, pictureFilterText);
        QCOMPARE(shownWith.Filter.size(), 92);
        QCOMPARE(shownWith.FilterIndex, 1);
        QCOMPARE(shownWith.CancelError, false);
        QCOMPARE(shownWith.Flags, 0);
        QVERIFY(state().Image1Picture);
        // The 64 × 48 file is shown at the photograph's 321 × 241.
        QCOMPARE(state().Image1Picture->size(), QSize(321, 241));
        QCOMPARE(colorOf(state().Image1Picture), QColor(Qt::red));
        QCOMPARE(m_window->grab().toImage().pixelColor(onImage1), QColor(Qt::red));
        // The record keeps the chosen file, the filter and its index once the dialog closes.
        QCOMPARE(state().CommonDialog1.FileName, path);
        QCOMPARE(state().CommonDialog1.Filter, pictureFilterText);
        QCOMPARE(state().CommonDialog1.FilterIndex, 1);
    }

    void cancelBeforeAnyColourOrFontCommandLoadsFileNameAgain()
    {
        // Nothing chosen yet: the photograph stays empty and FileName "".
        doubleClick(onImage1);
        // A cancel with an empty FileName leaves no picture.
        QVERIFY(!state().Image1Picture);
        QCOMPARE(state().CommonDialog1.FileName, QString());

        const QString path = m_folder.filePath(QStringLiteral("photo.png"));
        writePicture(path, Qt::red);
        m_dialogs.file = path;
        doubleClick(onImage1);
        // The file changes on disk; Cancel loads what it now holds.
        writePicture(path, Qt::blue);
        m_dialogs.file.reset();
        doubleClick(onImage1);
        // Three file dialogs: the cancel, the choice and the second cancel.
        QCOMPARE(m_dialogs.shown.size(), 3);
        QCOMPARE(colorOf(state().Image1Picture), QColor(Qt::blue));
        QCOMPARE(m_window->grab().toImage().pixelColor(onImage1), QColor(Qt::blue));
        QCOMPARE(state().CommonDialog1.FileName, path);
    }

    void cancelAfterAColourOrFontCommandChangesNothing_data()
    {
        QTest::addColumn<QPoint>("target");
        // chosen is false for a colour or font dialog that was itself cancelled; the record
        // changes the same way either way.
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<int>("flags");
        QTest::newRow("after a colour") << onLabel1 << true << 1;
        QTest::newRow("after a cancelled colour") << onLabel1 << false << 1;
        QTest::newRow("after a font") << onLabel2 << true << 257;
        QTest::newRow("after a cancelled font") << onLabel2 << false << 257;
    }

    void cancelAfterAColourOrFontCommandChangesNothing()
    {
        QFETCH(QPoint, target);
        QFETCH(bool, chosen);
        QFETCH(int, flags);
        const QString path = m_folder.filePath(QStringLiteral("photo.png"));
        writePicture(path, Qt::red);
        m_dialogs.file = path;
        // Starts from a red photograph loaded from path.
        doubleClick(onImage1);
        if (chosen) {
            m_dialogs.color = blue;
            m_dialogs.font = serifChoice;
        }
        // Whether answered or cancelled, this command leaves CancelError true in the record for
        // the file dialog that follows.
        doubleClick(target);
        // The file turns blue on disk, but the picture stays red: with CancelError true the cancel
        // is a failure and loads nothing.
        writePicture(path, Qt::blue);
        m_dialogs.file.reset();
        doubleClick(onImage1);
        QCOMPARE(m_dialogs.shown.size(), 3);
        QCOMPARE(m_dialogs.records.last().CancelError, true);
        // The file dialog was shown with the Flags the colour or font command left, 1 or 257,
        // because the picture command does not reset them.
        QCOMPARE(m_dialogs.records.last().Flags, flags);
        QCOMPARE(colorOf(state().Image1Picture), QColor(Qt::red));
        QCOMPARE(state().CommonDialog1.FileName, path);
    }

    void fileThatIsNoPictureEmptiesThePhotograph_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("text file") << QStringLiteral("notes.txt") << QByteArray("Not a picture\r\n");
        // The same text under a .jpg name: the file's content, not its name, decides that it holds
        // no picture.
        QTest::newRow("text file named as a JPEG")
            << QStringLiteral("notes.jpg") << QByteArray("Not a picture\r\n");
    }

    void fileThatIsNoPictureEmptiesThePhotograph()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        const QString photo = m_folder.filePath(QStringLiteral("photo.png"));
        writePicture(photo, Qt::red);
        m_dialogs.file = photo;
        doubleClick(onImage1);
        QVERIFY(state().Image1Picture);

        const QString path = m_folder.filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        m_dialogs.file = path;
        doubleClick(onImage1);
        // The old red picture is gone, not kept, and the grab at onImage1 shows the window's
        // background colour.
        QVERIFY(!state().Image1Picture);
        QCOMPARE(
            m_window->grab().toImage().pixelColor(onImage1), m_window->palette().color(QPalette::Window));
        // The record keeps the path even though that file could not be loaded.
        QCOMPARE(state().CommonDialog1.FileName, path);
    }

    void deletedPictureEmptiesThePhotographOnCancel()
    {
        const QString path = m_folder.filePath(QStringLiteral("gone.png"));
        writePicture(path, Qt::red);
        m_dialogs.file = path;
        doubleClick(onImage1);
        QVERIFY(state().Image1Picture);
        // The file is deleted after being loaded, so the cancel's reload of FileName finds nothing
        // and empties the photograph.
        QVERIFY(QFile::remove(path));
        m_dialogs.file.reset();
        doubleClick(onImage1);
        QVERIFY(!state().Image1Picture);
        QCOMPARE(state().CommonDialog1.FileName, path);
    }

    void dialogThatCannotBeShownEndsThePictureCommand()
    {
        const QString path = m_folder.filePath(QStringLiteral("photo.png"));
        writePicture(path, Qt::red);
        m_dialogs.file = path;
        doubleClick(onImage1);
        // The presenter now fails to show the dialog; the command ends and the red picture stays.
        m_dialogs.broken = true;
        doubleClick(onImage1);
        QCOMPARE(colorOf(state().Image1Picture), QColor(Qt::red));
    }

    void choicesSurviveARestart()
    {
        const QString path = m_folder.filePath(QStringLiteral("photo.png"));
        writePicture(path, Qt::red);
        m_dialogs.file = path;
        m_dialogs.font = serifChoice;
        m_dialogs.color = blue;
        // Font first, then colour: the colour answer replaces the font's 0x00008000, so blue is
        // expected after the restart.
        doubleClick(onLabel2);
        doubleClick(onLabel1);
        doubleClick(onImage1);
        m_window->close();
        // The size is written in the user's own locale, "20٫5" under Arabic and Persian ones.
        const QString sizeLine
            = QStringLiteral("\r\n20") + QLocale().decimalPoint() + QStringLiteral("5\r\n");
        const QByteArray saved = fileBytes(settingsPath());
        // On a failure the file's bytes are printed to help locate the missing line.
        QVERIFY2(saved.contains(sizeLine.toUtf8()), saved.constData());

        // A second window, never shown, built from the file the close wrote; its state comes from
        // that file alone.
        Form1 restarted(settingsPath());
        CaptionStyle expected = serifChoice;
        expected.foreColor = blue;
        QCOMPARE(restarted.state().Label1.style, expected);
        QCOMPARE(restarted.state().Label2.style, expected);
        QCOMPARE(restarted.state().CommonDialog1.FileName, path);
        QCOMPARE(restarted.state().CommonDialog1.Color, blue);
        QCOMPARE(restarted.state().CommonDialog1.FontName, serifChoice.faceName);
        QCOMPARE(colorOf(restarted.state().Image1Picture), QColor(Qt::red));
    }

    void eachChoiceIsSavedWhenMade_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("colour") << QStringLiteral("colour");
        QTest::newRow("font") << QStringLiteral("font");
        // A picture that takes a while to decode: its path is the choice, saved at once.
        QTest::newRow("picture still loading") << QStringLiteral("picture");
        // gone.png is never written, so the path is saved even though no picture loads from it.
        QTest::newRow("picture that will not load") << QStringLiteral("missing picture");
    }

    // Written when chosen, byte for byte what a close at that moment writes: the choice survives
    // a session that ends without a close.
    void eachChoiceIsSavedWhenMade()
    {
        QFETCH(QString, command);
        // init deleted the file, so only the command can have created it.
        QVERIFY(!QFile::exists(settingsPath()));
        QString picture;
        if (command == QStringLiteral("colour")) {
            m_dialogs.color = red;
            doubleClick(onLabel1);
        } else if (command == QStringLiteral("font")) {
            m_dialogs.font = serifChoice;
            doubleClick(onLabel2);
        } else {
            picture = command == QStringLiteral("picture") ? largePicture(Qt::red)
                                                           : m_folder.filePath(QStringLiteral("gone.png"));
            m_dialogs.file = picture;
            doubleClick(onImage1);
        }
        const QByteArray chosen = fileBytes(settingsPath());
        const QList<QByteArray> lines = chosen.split('\n');
        QCOMPARE(lines.size(), 9);
        if (command == QStringLiteral("colour"))
            QCOMPARE(lines[6], QByteArray("255\r"));
        else if (command == QStringLiteral("font"))
            QCOMPARE(lines[0], QByteArray("DejaVu Serif\r"));
        else
            QCOMPARE(QString::fromUtf8(lines[7]), picture + u'\r');

        // With the file removed, the close writes it afresh, and the bytes must match what the
        // choice wrote.
        QVERIFY(QFile::remove(settingsPath()));
        m_window->close();
        QCOMPARE(fileBytes(settingsPath()), chosen);
    }

    void unchangedSettingsAreNotWrittenAgain_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("the same colour again") << QStringLiteral("same colour");
        QTest::newRow("colour dialog cancelled") << QStringLiteral("cancel colour");
        QTest::newRow("font dialog cancelled") << QStringLiteral("cancel font");
        QTest::newRow("file dialog cancelled") << QStringLiteral("cancel file");
        QTest::newRow("ticks") << QStringLiteral("ticks");
    }

    void unchangedSettingsAreNotWrittenAgain()
    {
        QFETCH(QString, then);
        int writes = 0;
        // Counts writes but still writes the real file, so the window's later reads and
        // comparisons see it.
        m_window->setSettingsWriter([&writes](const QString& path, const QByteArray& bytes) {
            ++writes;
            writeSettingsFile(path, bytes);
        });
        m_dialogs.color = red;
        doubleClick(onLabel1);
        // The first choice writes once.
        QCOMPARE(writes, 1);
        if (then == QStringLiteral("same colour")) {
            // The same red chosen again changes nothing, so nothing is written.
            doubleClick(onLabel1);
        } else if (then == QStringLiteral("cancel colour")) {
            m_dialogs.color.reset();
            doubleClick(onLabel1);
        } else if (then == QStringLiteral("cancel font")) {
            // No font answer is set, so this dialog is cancelled; the same holds for the file
            // dialog below.
            doubleClick(onLabel2);
        } else if (then == QStringLiteral("cancel file")) {
            doubleClick(onImage1);
        } else {
            // Fifteen ticks span a change of the second, which works out the captions again.
            int ticks = 0;
            // The timeout is 20 seconds against the roughly fifteen ticks the check waits for.
            connect(&m_window->timer1(), &QTimer::timeout, this, [&ticks] { ++ticks; });
            QTRY_VERIFY_WITH_TIMEOUT(ticks >= 15, 20000);
        }
        // The ticks row shows no second dialog; every other row shows one.
        QCOMPARE(m_dialogs.shown.size(), then == QStringLiteral("ticks") ? 1 : 2);
        QCOMPARE(writes, 1);
        QCOMPARE(state().Label1.style.foreColor, red);
    }

    void firstThingAfterTheStartWritesNothing_data()
    {
        QTest::addColumn<bool>("fileAtStart");
        QTest::addColumn<QString>("then");
        // Two starts times four first actions: eight rows named like "a settings file, cancel
        // font".
        for (const bool fileAtStart : { false, true })
            for (const char* then : { "same colour", "cancel colour", "cancel font", "cancel file" })
                QTest::addRow("%s, %s", fileAtStart ? "a settings file" : "no settings file", then)
                    << fileAtStart << QString::fromLatin1(then);
    }

    // Nothing chosen yet: a dialog cancelled, or the colour the captions have chosen again, as the
    // first thing after the start neither creates the settings file nor writes it again.
    void firstThingAfterTheStartWritesNothing()
    {
        QFETCH(bool, fileAtStart);
        QFETCH(QString, then);
        // The window from init was built before this file existed, so it is rebuilt to read the
        // saved Label1 style.
        if (fileAtStart) {
            WindowState saved;
            saved.Label1.style = serifChoice;
            SaveSettings(saved, settingsPath());
            m_window = std::make_unique<Form1>(settingsPath());
            m_window->setDialogPresenter(m_dialogs);
            m_window->show();
            QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        }
        QCOMPARE(QFile::exists(settingsPath()), fileAtStart);
        // Compared at the end, so the file is checked to be neither created nor rewritten.
        const QByteArray atStart = fileBytes(settingsPath());
        int writes = 0;
        m_window->setSettingsWriter([&writes](const QString& path, const QByteArray& bytes) {
            ++writes;
            writeSettingsFile(path, bytes);
        });
        if (then == QStringLiteral("same colour")) {
            // The colour the captions already have, which differs between the two starts.
            m_dialogs.color = state().Label1.style.foreColor;
            doubleClick(onLabel1);
        } else if (then == QStringLiteral("cancel colour")) {
            doubleClick(onLabel1);
        } else if (then == QStringLiteral("cancel font")) {
            doubleClick(onLabel2);
        } else {
            doubleClick(onImage1);
        }
        // The first action only: a single dialog was shown.
        QCOMPARE(m_dialogs.shown.size(), 1);
        QCOMPARE(writes, 0);
        QCOMPARE(QFile::exists(settingsPath()), fileAtStart);
        QCOMPARE(fileBytes(settingsPath()), atStart);
    }

    // The choice applies and the old file stays; the close writes the choice, or tells the user.
    void failedSaveOfAChoiceIsSilent()
    {
        SaveSettings(WindowState {}, settingsPath());
        // Taken before the failed writes, to show they leave the file as it was.
        const QByteArray old = fileBytes(settingsPath());
        int failures = 0;
        m_window->setSettingsWriter([&failures](const QString& path, const QByteArray& bytes) {
            ++failures;
            // The writer writes half the bytes, then throws without commit(); a QSaveFile
            // destroyed uncommitted discards what it wrote and leaves the old file in place.
            QSaveFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(bytes.left(bytes.size() / 2));
            throw Failure(QStringLiteral("No space left on device"));
        });
        // A message box would be a modal window: it is noted and closed, so the test goes on.
        QStringList modals;
        // Polls every 10 ms, records the class of any modal widget and closes it, so a box that
        // appeared could not block the test.
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&modals] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                modals << QString::fromLatin1(modal->metaObject()->className());
                modal->close();
            }
        });
        watch.start(10);
        m_dialogs.color = red;
        doubleClick(onLabel1);
        m_dialogs.color = blue;
        doubleClick(onLabel1);
        // Lets anything the second command posted run while the watch is still polling.
        QCoreApplication::processEvents();
        watch.stop();
        QCOMPARE(modals, QStringList());
        // Each choice tried a write and failed, and the window still applies the later colour,
        // blue.
        QCOMPARE(failures, 2);
        QCOMPARE(state().Label1.style.foreColor, blue);
        QCOMPARE(fileBytes(settingsPath()), old);

        // With the real writer back, the close saves blue, whose value is 16711680.
        m_window->setSettingsWriter(writeSettingsFile);
        m_window->close();
        QVERIFY(fileBytes(settingsPath()).contains("\r\n16711680\r\n"));
    }

    // 48 megapixels of PNG take most of a second to decode: the window answers meanwhile, with the
    // photograph emptied, and shows the picture when it comes.
    void largePictureLoadsWhileTheWindowAnswers()
    {
        const QString small = m_folder.filePath(QStringLiteral("small.png"));
        writePicture(small, Qt::blue);
        m_dialogs.file = small;
        doubleClick(onImage1);
        QCOMPARE(colorOf(state().Image1Picture), QColor(Qt::blue));

        m_dialogs.file = largePicture(Qt::red);
        // Processor time of the window's thread: a decode there would spend most of a second.
        const qint64 before = threadProcessorMs();
        doubleClick(onImage1);
        const qint64 commandTook = threadProcessorMs() - before;
        // Right after the command the photograph is empty and the window's background shows, not
        // the old blue picture.
        QVERIFY(!state().Image1Picture);
        QCOMPARE(
            m_window->grab().toImage().pixelColor(onImage1), m_window->palette().color(QPalette::Window));

        // The event loop turns while the picture is being decoded.
        int answersWhileLoading = 0;
        // Counts the turns of the event loop that happen while a load is running.
        QTimer probe;
        connect(&probe, &QTimer::timeout, [&] {
            if (PictureLoading::anyRunning())
                ++answersWhileLoading;
        });
        probe.start(10);
        // Up to 30 seconds for the decode.
        QTRY_VERIFY_WITH_TIMEOUT(state().Image1Picture, 30000);
        QCOMPARE(state().Image1Picture->size(), QSize(321, 241));
        QCOMPARE(colorOf(state().Image1Picture), QColor(Qt::red));
        QCOMPARE(m_window->grab().toImage().pixelColor(onImage1), QColor(Qt::red));
        const QString figures
            = QStringLiteral("the command took %1 ms of processor time, the loop turned %2 times "
                             "during the load")
                  .arg(commandTook)
                  .arg(answersWhileLoading);
        // Under 300 ms in the command, and at least three turns of the loop while the load ran;
        // the message gives both figures.
        QVERIFY2(commandTook < 300 && answersWhileLoading >= 3, qPrintable(figures));
    }

    // The command empties the photograph before it loads: from the choice until a picture that its
    // header tells is slow arrives, every turn of the event loop sees no photograph, never the old one.
    void photographIsEmptyUntilASlowPictureArrives()
    {
        const QString small = m_folder.filePath(QStringLiteral("small.png"));
        writePicture(small, Qt::blue);
        m_dialogs.file = small;
        doubleClick(onImage1);
        // Quick by its header, the picture is in place when the command returns.
        QCOMPARE(colorOf(state().Image1Picture), QColor(Qt::blue));

        m_dialogs.file = largePicture(Qt::red);
        doubleClick(onImage1);
        QVERIFY(!state().Image1Picture);
        QList<QColor> seen;
        QTimer probe;
        connect(&probe, &QTimer::timeout, [&] { seen.append(colorOf(state().Image1Picture)); });
        // A zero interval fires on every turn of the event loop, so each turn records the
        // photograph's colour.
        probe.start(0);
        QTRY_VERIFY_WITH_TIMEOUT(state().Image1Picture, 30000);
        probe.stop();
        QCOMPARE(colorOf(state().Image1Picture), QColor(Qt::red));
        // No turn saw the old blue picture; an invalid colour from no picture is allowed.
        QVERIFY(!seen.contains(QColor(Qt::blue)));
    }

    void lastPictureChosenWins_data()
    {
        QTest::addColumn<bool>("secondIsLarge");
        QTest::newRow("a small one after a large one") << false;
        QTest::newRow("a large one after a large one") << true;
    }

    void lastPictureChosenWins()
    {
        QFETCH(bool, secondIsLarge);
        const QString small = m_folder.filePath(QStringLiteral("small.png"));
        writePicture(small, Qt::blue);
        // The first choice is a large red picture, still loading when the second choice is made.
        m_dialogs.file = largePicture(Qt::red);
        doubleClick(onImage1);
        m_dialogs.file = secondIsLarge ? largePicture(Qt::blue) : small;
        doubleClick(onImage1);
        // The second picture has arrived.
        QTRY_VERIFY_WITH_TIMEOUT(state().Image1Picture, 30000);
        // The first load ends too, and what it sends, delivered, changes nothing.
        QThreadPool::globalInstance()->waitForDone();
        deliverWhatTheLoadsSent();
        QCOMPARE(colorOf(state().Image1Picture), QColor(Qt::blue));
        QCOMPARE(m_window->grab().toImage().pixelColor(onImage1), QColor(Qt::blue));
        // The record names the second choice.
        QCOMPARE(state().CommonDialog1.FileName, *m_dialogs.file);
    }

    void closeWhileAPictureLoads()
    {
        m_dialogs.file = largePicture(Qt::red);
        doubleClick(onImage1);
        // The processor time of every thread: a close that decoded the rest itself, or waited for a
        // load it had not abandoned, spends most of a second of it.
        const qint64 before = processProcessorMs();
        m_window->close();
        const qint64 closeTook = processProcessorMs() - before;
        QVERIFY2(closeTook < 300,
            qPrintable(QStringLiteral("closing took %1 ms of processor time").arg(closeTook)));
        // The abandoned load finishes, and what it posts is delivered to a window that has already
        // closed.
        QThreadPool::globalInstance()->waitForDone();
        deliverWhatTheLoadsSent();
        // The picture that finished after the close is not shown.
        QVERIFY(!state().Image1Picture);
        QCOMPARE(
            m_window->grab().toImage().pixelColor(onImage1), m_window->palette().color(QPalette::Window));
        m_window.reset();
        // The window is gone; this deletes anything queued with deleteLater before the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void doubleClickRunsTheCommandOfTheTopMostBox_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QStringList>("expected");
        const QStringList color { QStringLiteral("color") };
        const QStringList font { QStringLiteral("font") };
        const QStringList file { QStringLiteral("file") };
        QTest::newRow("time caption, on a letter") << QStringLiteral("Label1 ink") << color;
        QTest::newRow("time caption, on the picture between letters")
            << QStringLiteral("Label1 picture") << color;
        // The photograph spans x 0 to 320 and y 0 to 240, as 321 × 241 implies. The time caption
        // reaches (320, 40) and the date caption starts at (8, 8), so (180, 20) and (100, 41) fall
        // on the photograph alone.
        QTest::newRow("time caption's last pixel") << QStringLiteral("320,40") << color;
        QTest::newRow("date caption, on a letter") << QStringLiteral("Label2 ink") << font;
        QTest::newRow("date caption, on the picture between letters")
            << QStringLiteral("Label2 picture") << font;
        QTest::newRow("date caption's first pixel") << QStringLiteral("8,8") << font;
        QTest::newRow("between the captions") << QStringLiteral("180,20") << file;
        QTest::newRow("below the captions") << QStringLiteral("100,41") << file;
        QTest::newRow("photograph's last pixel") << QStringLiteral("320,240") << file;
        // Column 321 and row 241 lie outside every box, so no dialog opens there.
        QTest::newRow("uncovered column") << QStringLiteral("321,100") << QStringList();
        QTest::newRow("uncovered row") << QStringLiteral("100,241") << QStringList();
        QTest::newRow("uncovered corner") << QStringLiteral("321,241") << QStringList();
    }

    void doubleClickRunsTheCommandOfTheTopMostBox()
    {
        QFETCH(QString, where);
        QFETCH(QStringList, expected);
        // Named points run two commands of their own to set up the white photograph and red
        // captions, so their dialogs are cleared before the click under test.
        const QPoint point = pointFor(where);
        m_dialogs.shown.clear();
        doubleClick(point);
        QCOMPARE(m_dialogs.shown, expected);
    }

    void singleClickRunsNothing()
    {
        PressCounter presses({ m_window->label1(), m_window->label2(), m_window->image1() });
        // QTest stamps its clicks with times of its own: each press here comes a double-click
        // interval after the last click, so that no two of them make a double-click.
        const int apart = QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1;
        // The last point, (321, 100), lies outside the three boxes.
        for (const QPoint point : { onLabel1, onLabel2, onImage1, QPoint(321, 100) })
            QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, point, apart);
        QCOMPARE(m_dialogs.shown, QStringList());
        // Each click reached the box under it.
        QCOMPARE(presses.counts, QList<int>({ 1, 1, 1 }));
    }

private:
    // Inside the run's temporary folder; init deletes it before each test.
    QString settingsPath() const { return m_folder.filePath(QStringLiteral("sorvane.dat")); }
    // A reference into the window, valid only while m_window holds the same Form1.
    const WindowState& state() const { return m_window->state(); }

    // An 8000 × 6000 PNG of one colour, made once.
    // Once the pool has no load left, what the loads sent to the window is waiting in its queue.
    static void deliverWhatTheLoadsSent()
    {
        // Delivers the events the loads posted, then lets the event loop handle whatever those
        // events posted in turn.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    QString largePicture(const QColor& color)
    {
        // The name comes from the colour's hex digits without the '#', so Qt::red gives
        // "large-ff0000.png". The file stays in m_folder and is reused by later tests.
        const QString path = m_folder.filePath(QStringLiteral("large-%1.png").arg(color.name().mid(1)));
        if (!QFile::exists(path)) {
            // 8000 × 6000 is 48 megapixels, slow enough to decode that loading it outlasts the
            // command.
            QImage picture(8000, 6000, QImage::Format_RGB888);
            picture.fill(color);
            if (!picture.save(path))
                qFatal("Cannot write %s", qPrintable(path));
        }
        return path;
    }

    void doubleClick(const QPoint& point)
    {
        // Through the window, so that the platform routes the clicks to the widget under them.
        QTest::mouseDClick(m_window->windowHandle(), Qt::LeftButton, {}, point);
    }

    // A point given as "x,y", or a pixel of a caption's box over a white photograph: one of
    // its red letters ("ink") or the photograph showing between them ("picture").
    QPoint pointFor(const QString& where)
    {
        // "320,40" splits into two numbers; names like "Label1 ink" contain no comma and stay as
        // one part.
        const QStringList xy = where.split(u',');
        if (xy.size() == 2)
            return QPoint(xy[0].toInt(), xy[1].toInt());

        // The photograph is loaded first and the captions then made red, so every caption pixel is
        // either red ink or white photograph, which is what findPixel tells apart.
        const QString photo = m_folder.filePath(QStringLiteral("white.png"));
        writePicture(photo, Qt::white);
        m_dialogs.file = photo;
        m_dialogs.color = red;
        doubleClick(onImage1);
        doubleClick(onLabel1);
        const bool label1 = where.startsWith(QStringLiteral("Label1"));
        // The box is used as window coordinates in the grab of the whole window.
        const QRect box = (label1 ? m_window->label1() : m_window->label2())->geometry();
        const QImage shown = m_window->grab().toImage();
        // A name ending in "ink" asks for a letter's pixel; any other asks for the photograph
        // between letters.
        const std::optional<QPoint> point = findPixel(shown, box, where.endsWith(QStringLiteral("ink")));
        if (!point)
            qFatal("No %s pixel in the caption's box", qPrintable(where));
        return *point;
    }

    // Made once for the whole run; every test's files and the settings file live here.
    QTemporaryDir m_folder;
    ScriptedDialogs m_dialogs;
    // Built in init and destroyed in cleanup; closeWhileAPictureLoads destroys it early.
    std::unique_ptr<Form1> m_window;
};

// Creates the QApplication and runs each private slot as a test, with init and cleanup around
// each.
QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
