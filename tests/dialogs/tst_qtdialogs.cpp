/*
 * Opens the application's window against a settings file in a temporary folder, double-clicks its
 * captions or picture, and answers the colour, font and file dialogs as a user would. Each modal
 * dialog blocks inside the double click, so a polling timer started beforehand finds it, records
 * what it showed and clicks a button. The checks that follow compare what the window's state holds
 * afterwards. Some tests build FontDialog or QtDialogPresenter directly, without the window, to
 * check one control at a time. cleanup runs after every test and clears the window, the settings
 * file and the palette so that each test starts from no file.
 */
#include "commands/picturecommand.h"
#include "dialogs/filetypebox.h"
#include "dialogs/fontdialog.h"
#include "dialogs/qtdialogpresenter.h"
#include "settings/settings.h"
#include "testfiles.h"
#include "window/application.h"
#include "window/captionlabel.h"
#include "window/form1.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QIntValidator>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Window coordinates that doubleClick sends, named for the control each is meant to hit; a moved
// control in Form1 makes the double click miss and the awaited dialog never shows.
const QPoint onLabel1(250, 20);
const QPoint onLabel2(60, 20);
const QPoint onImage1(160, 150);

// Calls answer with the modal dialog of type T once it shows, and rejects the dialog if the answer
// left it open (a failed check returns early). When none showed within ten seconds, every modal
// dialog is rejected so that the test ends and tells; the flag then stays false.
template <typename T> std::shared_ptr<bool> answerWhenShown(std::function<void(T*)> answer)
{
    // Shared rather than a plain bool because the timer's lambda outlives this call and sets the
    // flag later, from inside the dialog's own event loop.
    auto answered = std::make_shared<bool>(false);
    // Parented to the application so that it keeps firing while a modal dialog's nested event loop
    // runs, which is the only time the dialog can be found.
    auto* poll = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    // The lambda holds the function, the flag and the clock by value, so it needs nothing from the
    // caller's stack once this function has returned.
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // Stopped before answer runs, because answer may open another modal dialog whose loop
            // would fire this timer again and answer a second time.
            poll->deleteLater();
            poll->stop();
            *answered = true;
            // The answer may close or delete the dialog, so it is watched through a QPointer
            // before the final reject.
            const QPointer<QDialog> shown(dialog);
            answer(dialog);
            if (shown && shown->isVisible())
                shown->reject();
        } else if (clock->elapsed() > 10000) {
            poll->deleteLater();
            poll->stop();
            // Loops because rejecting one modal dialog may leave another beneath it active, as
            // when a colour dialog sits over the font dialog.
            while (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                modal->reject();
        }
    });
    // Polls every 10 ms; the caller starts this before the action that opens the dialog, since
    // that action does not return until the dialog closes.
    poll->start(10);
    return answered;
}

// Clicks the first button of that role in any button box the dialog has, the way a user presses
// it.
void click(QDialog* dialog, QDialogButtonBox::StandardButton which)
{
    for (QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>()) {
        if (QPushButton* button = box->button(which)) {
            button->click();
            return;
        }
    }
    // With no such button the dialog is still rejected, so that its modal loop ends and the test
    // fails on its checks instead of hanging.
    qWarning("No such button; the dialog is rejected");
    dialog->reject();
}

// The eight lines the clock reads at start: face, size, bold, italic, underline, strikethrough,
// colour and picture path.
QByteArray settingsFile(const QString& face, const QString& size, bool bold, bool italic, qint32 color,
    const QString& picture = {})
{
    // The settings file spells booleans as the words True and False.
    const auto word = [](bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); };
    // Underline and strikethrough are always False here. For example, ("DejaVu Sans", "12", false,
    // false, 0xFF) gives the lines DejaVu Sans, 12, False, False, False, False, 255 and an empty
    // picture line.
    const QStringList lines { face, size, word(bold), word(italic), word(false), word(false),
        QString::number(color), picture };
    // Every line, the last included, ends in CRLF, so an empty picture still leaves its line in
    // the file.
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

// The file dialog's type box, known as a user knows it: the list that shows the type chosen.
// Found by what it shows, not by the name Qt gives it inside the dialog, which Qt does not promise.
QComboBox* typeBox(QFileDialog* dialog)
{
    // Compares simplified text because the filters keep runs of spaces, as in "All Files (*.*)  ".
    QComboBox* found = nullptr;
    for (QComboBox* box : dialog->findChildren<QComboBox*>()) {
        if (box->currentText().simplified() != dialog->selectedNameFilter().simplified())
            continue;
        // A second box showing the same text makes the match ambiguous, and null is returned so
        // that the caller's check fails rather than driving the wrong box.
        if (found)
            return nullptr;
        found = box;
    }
    return found;
}

// Names the dialog lists for its current folder, read from its file system model and sorted so
// that comparisons do not depend on listing order.
QStringList listedNames(QFileDialog* dialog)
{
    auto* model = dialog->findChild<QFileSystemModel*>();
    if (!model)
        return {};
    // The model fills a folder in the background, so the count can grow between calls; callers
    // wait for it with QTRY_COMPARE.
    const QModelIndex folder = model->index(dialog->directory().absolutePath());
    QStringList names;
    for (int row = 0; row < model->rowCount(folder); ++row)
        names << model->index(row, 0, folder).data().toString();
    names.sort();
    return names;
}

// Clicks a family in the font dialog's family list as a user would; false when it is not listed.
bool clickFamily(QDialog* dialog, const QString& family)
{
    // Searches every list in the dialog, since the family is only found in the list that shows it;
    // the style and size lists simply match nothing.
    for (QListView* list : dialog->findChildren<QListView*>()) {
        const QModelIndexList found
            = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, family, 1, Qt::MatchExactly);
        if (found.isEmpty())
            continue;
        // Scrolled into view first so that visualRect gives a point inside the viewport that a
        // click can reach.
        list->scrollTo(found.first());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(found.first()).center());
        // True only if the click made that row current, which shows the list took the click as a
        // user's.
        return list->currentIndex() == found.first();
    }
    return false;
}

// Why a test cannot run here and what puts it right; empty when every family is installed.
QString missingFamilies(const QStringList& families)
{
    // Reports only the first missing family; the package named follows its prefix, DejaVu or
    // otherwise.
    for (const QString& family : families) {
        if (!QFontDatabase::hasFamily(family)) {
            const QString package = family.startsWith(QStringLiteral("DejaVu"))
                ? QStringLiteral("fonts-dejavu-core")
                : QStringLiteral("fonts-ipafont-gothic");
            return family + QStringLiteral(" is not installed; tools/install-deps.sh test installs it (")
                + package + QStringLiteral(")");
        }
    }
    return {};
}

} // namespace

// Each of Qt's dialogs opened by its command from the real window and answered like a user would.
class TestQtDialogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before all tests; the temporary folder must exist, since every settings path lives
    // in it.
    void initTestCase()
    {
        setUpApplication(*qApp);
        QVERIFY(m_folder.isValid());
    }

    void cleanup()
    {
        // The window goes first, then its settings file, so that the next test's openWindow({})
        // starts with no file. The palette is reset because some tests change its text colour.
        m_window.reset();
        QFile::remove(settingsPath());
        QApplication::setPalette(QPalette());
    }

    // The saved colour is a number whose low byte is red: 0xFF opens the dialog on red. The window
    // text colour opens it on whatever the palette gives, here (0, 100, 0).
    void colourDialogStartsFromTheRecordAndColoursTheCaptions_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QColor>("start");
        const QColor windowText(0, 100, 0);
        QTest::newRow("no settings: black") << QByteArray() << QColor(Qt::black);
        QTest::newRow("saved red") << settingsFile(QStringLiteral("DejaVu Sans"), QStringLiteral("12"), false,
            false, 0xFF) << QColor(Qt::red);
        QTest::newRow("saved window text colour") << settingsFile(
            QStringLiteral("DejaVu Sans"), QStringLiteral("12"), false, false, windowTextColor)
                                                  << windowText;
    }

    void colourDialogStartsFromTheRecordAndColoursTheCaptions()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QColor, start);
        // A window text colour of its own tells the palette's colour from black.
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Text, QColor(0, 100, 0));
        QApplication::setPalette(palette);
        openWindow(settings);

        QColor shownAtStart;
        const auto answered = answerWhenShown<QColorDialog>([&](QColorDialog* dialog) {
            shownAtStart = dialog->currentColor();
            QVERIFY(dialog->testOption(QColorDialog::DontUseNativeDialog));
            // (10, 20, 30) is stored with red in the low byte: 30 = 0x1E, 20 = 0x14, 10 = 0x0A, so
            // 0x001E140A.
            dialog->setCurrentColor(QColor(10, 20, 30));
            click(dialog, QDialogButtonBox::Ok);
        });
        // Double-clicking the first caption opens the colour dialog; the answer runs inside this
        // call.
        doubleClick(onLabel1);
        QVERIFY(*answered);
        QCOMPARE(shownAtStart, start);
        const ColorValue chosen = 0x001E140A;
        QCOMPARE(m_window->state().CommonDialog1.Color, chosen);
        QCOMPARE(m_window->state().Label1.style.foreColor, chosen);
        QCOMPARE(m_window->state().Label2.style.foreColor, chosen);
    }

    // Changes face, style, size, underline and colour in one pass and expects both captions to
    // take all of them.
    void fontDialogGivesFaceSizeEffectsAndColour()
    {
        const QString missing
            = missingFamilies({ QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif") });
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        openWindow(settingsFile(QStringLiteral("DejaVu Sans"), QStringLiteral("12"), false, false, 0xFF));

        QString startFamily;
        QColor swatchAtStart;
        std::shared_ptr<bool> colorAnswered;
        const auto answered = answerWhenShown<FontDialog>([&](FontDialog* dialog) {
            startFamily = dialog->currentFont().family();
            swatchAtStart = dialog->color();
            // Armed before the colour button is clicked, because that click blocks until the
            // colour dialog closes.
            colorAnswered = answerWhenShown<QColorDialog>([](QColorDialog* colors) {
                colors->setCurrentColor(QColor(0, 0, 200));
                click(colors, QDialogButtonBox::Ok);
            });
            auto* colorButton = dialog->findChild<QPushButton*>(QStringLiteral("colorButton"));
            QVERIFY(colorButton);
            colorButton->click();
            // Taken from the font database by its style name, so that the bold italic face really
            // exists for the family asked for.
            QFont font
                = QFontDatabase::font(QStringLiteral("DejaVu Serif"), QStringLiteral("Bold Italic"), 20);
            font.setUnderline(true);
            dialog->setCurrentFont(font);
            click(dialog, QDialogButtonBox::Ok);
        });
        doubleClick(onLabel2);
        QVERIFY(*answered);
        QVERIFY(colorAnswered && *colorAnswered);
        QCOMPARE(startFamily, QStringLiteral("DejaVu Sans"));
        QCOMPARE(swatchAtStart, QColor(Qt::red));

        CaptionStyle expected;
        expected.faceName = QStringLiteral("DejaVu Serif");
        expected.size = FontSize::fromPoints(20);
        expected.bold = true;
        expected.italic = true;
        expected.underline = true;
        expected.strikethrough = false;
        // Blue 200 from the colour dialog: 200 = 0xC8 in the third byte, so 0x00C80000.
        expected.foreColor = 0x00C80000;
        QCOMPARE(m_window->state().Label1.style, expected);
        QCOMPARE(m_window->state().Label2.style, expected);
    }

    // The colour row opened and confirmed without a change: the captions keep the system colour,
    // which follows the desktop, rather than the colour it stands for today.
    void fontDialogKeepsASystemColourConfirmedUnchanged()
    {
        // A palette text colour other than black lets the check below tell the palette's colour
        // from a default.
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Text, QColor(0, 100, 0));
        QApplication::setPalette(palette);
        openWindow(
            settingsFile(QStringLiteral("DejaVu Sans"), QStringLiteral("12"), false, false, windowTextColor));

        QColor shownInTheColourDialog;
        std::shared_ptr<bool> colorAnswered;
        const auto answered = answerWhenShown<FontDialog>([&](FontDialog* dialog) {
            colorAnswered = answerWhenShown<QColorDialog>([&](QColorDialog* colors) {
                shownInTheColourDialog = colors->currentColor();
                click(colors, QDialogButtonBox::Ok);
            });
            auto* colorButton = dialog->findChild<QPushButton*>(QStringLiteral("colorButton"));
            QVERIFY(colorButton);
            colorButton->click();
            click(dialog, QDialogButtonBox::Ok);
        });
        doubleClick(onLabel2);
        QVERIFY(*answered);
        QVERIFY(colorAnswered && *colorAnswered);
        // The colour dialog shows the palette's colour, but OK without a change must keep the
        // saved window text value rather than the (0, 100, 0) it stood for.
        QCOMPARE(shownInTheColourDialog, QColor(0, 100, 0));
        QCOMPARE(m_window->state().CommonDialog1.Color, windowTextColor);
        QCOMPARE(m_window->state().Label1.style.foreColor, windowTextColor);
        QCOMPARE(m_window->state().Label2.style.foreColor, windowTextColor);
    }

    // Each row gives the face, bold and italic saved, then the family and bold and italic the
    // dialog must show for them.
    void fontDialogLeftAloneGivesWhatItShows_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<QString>("shownFamily");
        QTest::addColumn<bool>("shownBold");
        QTest::addColumn<bool>("shownItalic");
        const QString sans = QStringLiteral("DejaVu Sans");
        const QString serif = QStringLiteral("DejaVu Serif");
        const QString gothic = QStringLiteral("IPAGothic");
        // DejaVu Sans names its upright style "Book" and lists "Oblique" first.
        QTest::newRow("upright face named Book") << sans << false << false << sans << false << false;
        QTest::newRow("bold oblique") << sans << true << true << sans << true << true;
        QTest::newRow("bold, not condensed") << sans << true << false << sans << true << false;
        QTest::newRow("italic") << serif << false << true << serif << false << true;
        // A face with one style keeps the record's bold and italic in the dialog's boxes.
        QTest::newRow("face with only a regular style") << gothic << true << false << gothic << true << false;
        QTest::newRow("face drawn by its stand-in")
            << QStringLiteral("ＭＳ ゴシック") << true << false << gothic << true << false;
        QTest::newRow("one-style face, italic") << gothic << false << true << gothic << false << true;
    }

    void fontDialogLeftAloneGivesWhatItShows()
    {
        QFETCH(QString, face);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(QString, shownFamily);
        QFETCH(bool, shownBold);
        QFETCH(bool, shownItalic);
        // Only the family the dialog should show needs to be installed; the saved face may be a
        // name no installed font carries.
        const QString missing = missingFamilies({ shownFamily });
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        // Size 14.25 is not a whole size, so the check below proves a size left alone is not
        // rounded to one the dialog lists.
        openWindow(settingsFile(face, QStringLiteral("14.25"), bold, italic, 0x00808080));

        QString shownAtStart;
        QString shownStyle;
        const auto answered = answerWhenShown<FontDialog>([&](FontDialog* dialog) {
            shownAtStart = dialog->currentFont().family();
            shownStyle = QFontDatabase::styleString(dialog->currentFont());
            click(dialog, QDialogButtonBox::Ok);
        });
        doubleClick(onLabel2);
        QVERIFY(*answered);
        QVERIFY2(shownAtStart == shownFamily,
            qPrintable(
                QStringLiteral("The dialog showed %1 for %2, not %3, which the captions are drawn with")
                    .arg(shownAtStart, face, shownFamily)));
        const CaptionStyle& style = m_window->state().Label1.style;
        // The face left as shown keeps its own name, even where another font stands in for it.
        QCOMPARE(style.faceName, face);
        // On failure the message gives the style the dialog showed, which is what decided bold and
        // italic.
        QVERIFY2(style.bold == shownBold, qPrintable(shownStyle));
        QVERIFY2(style.italic == shownItalic, qPrintable(shownStyle));
        // The dialog offers whole sizes, and a size left as shown stays exact.
        QCOMPARE(style.size.points(), 14.25);
        QCOMPARE(style.foreColor, 0x00808080);
        QCOMPARE(m_window->state().Label2.style, style);
    }

    // Each row is a style saved first and expected back byte for byte after OK with nothing
    // touched.
    void fontDialogLeftAloneWritesTheSameFile_data()
    {
        QTest::addColumn<CaptionStyle>("saved");
        QTest::newRow("first style: a face drawn by its stand-in, window text colour") << CaptionStyle();
        CaptionStyle missingFace;
        missingFace.faceName = QStringLiteral("Sorvane Nowhere Sans");
        missingFace.size = FontSize::fromPoints(9.5);
        missingFace.bold = false;
        missingFace.italic = true;
        missingFace.underline = true;
        missingFace.foreColor = 0x000000FF;
        QTest::newRow("face installed nowhere, underlined") << missingFace;
        CaptionStyle large;
        large.faceName = QStringLiteral("dejavu serif");
        large.size = FontSize::fromPoints(600);
        large.strikethrough = true;
        large.foreColor = buttonFaceColor;
        QTest::newRow("face in other letters, larger than the list") << large;
    }

    void fontDialogLeftAloneWritesTheSameFile()
    {
        QFETCH(CaptionStyle, saved);
        const QString missing
            = missingFamilies({ QStringLiteral("DejaVu Serif"), QStringLiteral("IPAGothic") });
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        WindowState state;
        state.Label1.style = saved;
        state.Label2.style = saved;
        // Saved through SaveSettings itself, so the comparison is against the application's own
        // format and not settingsFile's.
        SaveSettings(state, settingsPath());
        const QByteArray before = fileBytes(settingsPath());
        // An empty argument leaves the file just saved in place, since openWindow writes only
        // non-empty settings.
        openWindow({});

        const auto answered
            = answerWhenShown<FontDialog>([](FontDialog* dialog) { click(dialog, QDialogButtonBox::Ok); });
        doubleClick(onLabel2);
        QVERIFY(*answered);
        // What the close saves; a real close would also end the application's event loops.
        QFile::remove(settingsPath());
        SaveSettings(m_window->state(), settingsPath());
        QCOMPARE(fileBytes(settingsPath()), before);
        QCOMPARE(m_window->state().Label2.style, m_window->state().Label1.style);
    }

    // Sizes the captions cannot use: zero and a size past the largest.
    void fontDialogLeftAloneReplacesASizeTheCaptionsCannotTake_data()
    {
        QTest::addColumn<QString>("size");
        QTest::newRow("none") << QStringLiteral("0");
        QTest::newRow("past the largest") << QStringLiteral("5000");
    }

    void fontDialogLeftAloneReplacesASizeTheCaptionsCannotTake()
    {
        // A damaged file's size reaches the record but not the captions; OK gives the size shown.
        QFETCH(QString, size);
        openWindow(settingsFile(QStringLiteral("DejaVu Sans"), size, false, false, 0xFF));
        int shownAtStart = 0;
        const auto answered = answerWhenShown<FontDialog>([&](FontDialog* dialog) {
            shownAtStart = dialog->currentFont().pointSize();
            click(dialog, QDialogButtonBox::Ok);
        });
        doubleClick(onLabel2);
        QVERIFY(*answered);
        // The dialog must show some usable size, and OK must put that size in the record in place
        // of the damaged one.
        QVERIFY(shownAtStart > 0);
        QCOMPARE(m_window->state().Label1.style.size.points(), double(shownAtStart));
        QCOMPARE(m_window->state().Label2.style, m_window->state().Label1.style);
    }

    void fontDialogAtFirstRunGivesTheFamilyShown()
    {
        // No file yet: the dialog starts from the application's font, and OK gives that family.
        openWindow({});
        // After cleanup there is no settings file, so the window starts from its own defaults.
        QString shownAtStart;
        const auto answered = answerWhenShown<FontDialog>([&](FontDialog* dialog) {
            shownAtStart = dialog->currentFont().family();
            click(dialog, QDialogButtonBox::Ok);
        });
        doubleClick(onLabel2);
        QVERIFY(*answered);
        QVERIFY(!shownAtStart.isEmpty());
        QCOMPARE(m_window->state().Label1.style.faceName, shownAtStart);
        QCOMPARE(m_window->state().Label2.style, m_window->state().Label1.style);
    }

    // Each row lists families clicked in order and the face name expected after OK.
    void fontDialogKeepsTheFaceNameUntilAFamilyIsPicked_data()
    {
        QTest::addColumn<QStringList>("clicked");
        QTest::addColumn<QString>("faceName");
        const QString gothic = QStringLiteral("IPAGothic");
        const QString sans = QStringLiteral("DejaVu Sans");
        // The stand-in's entry is the one selected at start: clicking it again changes nothing.
        QTest::newRow("stand-in clicked where it is selected")
            << QStringList { gothic, gothic } << QStringLiteral("ＭＳ ゴシック");
        QTest::newRow("another face") << QStringList { sans } << sans;
        // Leaving the stand-in and coming back to it is choosing it by name.
        QTest::newRow("away and back to the stand-in") << QStringList { sans, gothic } << gothic;
    }

    void fontDialogKeepsTheFaceNameUntilAFamilyIsPicked()
    {
        QFETCH(QStringList, clicked);
        QFETCH(QString, faceName);
        const QString missing
            = missingFamilies({ QStringLiteral("DejaVu Sans"), QStringLiteral("IPAGothic") });
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        // The saved face is one not installed under that name; IPAGothic is what the dialog
        // selects for it.
        openWindow(settingsFile(QStringLiteral("ＭＳ ゴシック"), QStringLiteral("14.25"), true, false, 0xFF));

        // Families clickFamily could not find are gathered and compared with an empty list, so the
        // failure names them.
        QStringList notListed;
        const auto answered = answerWhenShown<FontDialog>([&](FontDialog* dialog) {
            for (const QString& family : clicked)
                if (!clickFamily(dialog, family))
                    notListed << family;
            click(dialog, QDialogButtonBox::Ok);
        });
        doubleClick(onLabel2);
        QVERIFY(*answered);
        QCOMPARE(notListed, QStringList());
        QCOMPARE(m_window->state().Label1.style.faceName, faceName);
        QCOMPARE(m_window->state().Label2.style.faceName, faceName);
        QCOMPARE(m_window->state().Label1.style.size.points(), 14.25);
    }

    void fontDialogFollowsTheFaceTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("faceName");
        QTest::newRow("whole name, other letter case")
            << QStringLiteral("dejavu sans mono") << QStringLiteral("DejaVu Sans Mono");
        QTest::newRow("beginning of a name")
            << QStringLiteral("DejaVu Serif Con") << QStringLiteral("DejaVu Serif Condensed");
        // A name that no family begins with leaves the face as it was, kept by its own name.
        QTest::newRow("a name no family begins with")
            << QStringLiteral("~") << QStringLiteral("ＭＳ ゴシック");
    }

    // Built without the window or showing it, since typing into the face field needs no painting.
    void fontDialogFollowsTheFaceTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, faceName);
        const QString missing = missingFamilies({ QStringLiteral("DejaVu Sans Mono"),
            QStringLiteral("DejaVu Serif Condensed"), QStringLiteral("IPAGothic") });
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        DialogRecord record;
        // The same flag value the other direct FontDialog tests use; these checks rely on bold,
        // italic and the face field being there.
        record.Flags = 257;
        record.FontName = QStringLiteral("ＭＳ ゴシック");
        record.FontSize = 14.25f;
        FontDialog dialog(record);
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("familyEdit"));
        auto* list = dialog.findChild<QListView*>(QStringLiteral("familyList"));
        QVERIFY(edit && list);
        // Selecting all first makes the typed text replace the face name rather than add to it.
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        QCOMPARE(dialog.choice().FontName, faceName);
        // The list must follow the typing onto the family that the dialog's current font carries.
        QCOMPARE(list->currentIndex().data().toString(), dialog.currentFont().family());
        QCOMPARE(dialog.choice().FontSize, 14.25f);
    }

    // A family picked in the list shows whole in the face field, even where the text typed
    // there began its name.
    void faceFieldShowsTheFamilyPicked()
    {
        const QString missing
            = missingFamilies({ QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Sans Mono") });
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        DialogRecord record;
        record.Flags = 257;
        record.FontName = QStringLiteral("DejaVu Serif");
        FontDialog dialog(record);
        // Shown and exposed because clickFamily clicks at a row's on-screen rectangle, which needs
        // a visible viewport.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("familyEdit"));
        QVERIFY(edit);
        edit->selectAll();
        // "DejaVu Sans" is both a whole family name and the start of "DejaVu Sans Mono", so the
        // pick below checks that the field takes the whole name picked rather than keeping the
        // prefix.
        QTest::keyClicks(edit, QStringLiteral("DejaVu Sans"));
        QCOMPARE(dialog.choice().FontName, QStringLiteral("DejaVu Sans"));
        QVERIFY(clickFamily(&dialog, QStringLiteral("DejaVu Sans Mono")));
        QCOMPARE(edit->text(), QStringLiteral("DejaVu Sans Mono"));
        QCOMPARE(dialog.choice().FontName, QStringLiteral("DejaVu Sans Mono"));
    }

    void boldAndItalicBoxesFollowTheStyleList()
    {
        const QString missing
            = missingFamilies({ QStringLiteral("DejaVu Sans"), QStringLiteral("IPAGothic") });
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        // IPAGothic has only a regular style, so bold can only come from the record and not from
        // the style list.
        DialogRecord record;
        record.Flags = 257;
        record.FontName = QStringLiteral("IPAGothic");
        record.FontSize = 14;
        record.FontBold = true;
        FontDialog dialog(record);
        auto* bold = dialog.findChild<QCheckBox*>(QStringLiteral("boldBox"));
        auto* italic = dialog.findChild<QCheckBox*>(QStringLiteral("italicBox"));
        QVERIFY(bold && italic);
        QVERIFY(bold->isChecked());
        QVERIFY(dialog.choice().FontBold);

        // Another size typed in keeps the boxes of a face with one style.
        QLineEdit* sizeEdit = nullptr;
        // The size field has no object name to find it by; it is the line edit with an integer
        // validator, and the last such edit wins if there are several.
        for (QLineEdit* edit : dialog.findChildren<QLineEdit*>())
            if (qobject_cast<const QIntValidator*>(edit->validator()))
                sizeEdit = edit;
        QVERIFY(sizeEdit);
        sizeEdit->selectAll();
        QTest::keyClicks(sizeEdit, QStringLiteral("20"));
        QVERIFY(bold->isChecked());
        QCOMPARE(dialog.choice().FontSize, 20.0f);
        QVERIFY(dialog.choice().FontBold);

        // Another face takes the boxes from the style the list shows.
        dialog.setCurrentFont(QFontDatabase::font(QStringLiteral("DejaVu Sans"), QStringLiteral("Book"), 12));
        QVERIFY(!bold->isChecked());
        QVERIFY(!italic->isChecked());

        // A box picks the face's own style where it has one.
        italic->setChecked(true);
        // Checked against StyleNormal rather than Italic because the face's own slanted style may
        // be oblique.
        QVERIFY(dialog.currentFont().style() != QFont::StyleNormal);
        QCOMPARE(dialog.currentFont().family(), QStringLiteral("DejaVu Sans"));
        const DialogRecord choice = dialog.choice();
        QVERIFY(choice.FontItalic);
        QVERIFY(!choice.FontBold);
    }

    // The sample is written in the face's own script, Japanese for the captions' first face,
    // and what the user typed there stays as another face is picked.
    void fontSampleIsInTheFacesScript()
    {
        const QString missing
            = missingFamilies({ QStringLiteral("DejaVu Sans"), QStringLiteral("IPAGothic") });
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        DialogRecord record;
        record.Flags = 257;
        record.FontName = QStringLiteral("ＭＳ ゴシック");
        record.FontSize = 14.25f;
        FontDialog dialog(record);
        auto* sample = dialog.findChild<QLineEdit*>(QStringLiteral("sample"));
        QVERIFY(sample);
        const QString japanese = sample->text();
        QCOMPARE(japanese, QFontDatabase::writingSystemSample(QFontDatabase::Japanese));
        // U+3040 to U+30FF covers hiragana and katakana, so any such character shows the sample
        // really is Japanese.
        QVERIFY2(std::any_of(japanese.begin(), japanese.end(),
                     [](QChar c) { return c.unicode() >= 0x3040 && c.unicode() <= 0x30FF; }),
            qPrintable(japanese));

        // A Latin face swaps the sample for the Latin one while the user has not typed in it.
        dialog.setCurrentFont(QFont(QStringLiteral("DejaVu Sans"), 12));
        QCOMPARE(sample->text(), QFontDatabase::writingSystemSample(QFontDatabase::Latin));
        sample->selectAll();
        QTest::keyClicks(sample, QStringLiteral("Sorvane"));
        // Once typed, the sample stays across a change of face.
        dialog.setCurrentFont(QFont(QStringLiteral("IPAGothic"), 12));
        QCOMPARE(sample->text(), QStringLiteral("Sorvane"));
        QCOMPARE(dialog.choice().FontName, QStringLiteral("IPAGothic"));
    }

    void escapeCancelsTheFontDialog()
    {
        openWindow({});
        const CaptionStyle before = m_window->state().Label1.style;
        const auto answered = answerWhenShown<FontDialog>([](FontDialog* dialog) {
            dialog->setCurrentFont(QFont(QStringLiteral("DejaVu Serif"), 30));
            // Escape is sent to the dialog itself; the checks below need no modal widget left open
            // and both captions unchanged.
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        doubleClick(onLabel2);
        QVERIFY(*answered);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(m_window->state().Label1.style, before);
        QCOMPARE(m_window->state().Label2.style, before);
    }

    void fileDialogListsByThePictureFilterAndGivesTheFullPath()
    {
        // A folder of its own, so the dialog lists just these five files: JPEG in two letter
        // cases, a bitmap, a text file and a file with no dot.
        QTemporaryDir pictures;
        QVERIFY(pictures.isValid());
        QImage picture(32, 24, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(pictures.filePath(QStringLiteral("photo.jpg")), "JPEG"));
        QVERIFY(picture.save(pictures.filePath(QStringLiteral("CAMERA.JPG")), "JPEG"));
        QVERIFY(picture.save(pictures.filePath(QStringLiteral("drawing.bmp")), "BMP"));
        writeBytes(pictures.filePath(QStringLiteral("notes.txt")), "notes");
        writeBytes(pictures.filePath(QStringLiteral("README")), "no dot in this name");
        const QString lastPicture = pictures.filePath(QStringLiteral("photo.jpg"));
        // The last picture path makes the dialog open in this folder with photo.jpg selected.
        openWindow(
            settingsFile(QStringLiteral("DejaVu Sans"), QStringLiteral("12"), false, false, 0, lastPicture));

        QStringList types;
        int typeAtStart = -1;
        QStringList startSelection;
        QStringList allFiles;
        QStringList jpegFiles;
        const auto answered = answerWhenShown<QFileDialog>([&](QFileDialog* dialog) {
            QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
            QComboBox* typeList = typeBox(dialog);
            QVERIFY(typeList);
            for (int row = 0; row < typeList->count(); ++row)
                types << typeList->itemText(row);
            typeAtStart = typeList->currentIndex();
            startSelection = dialog->selectedFiles();
            // Waits for the background listing to reach all five files before reading them.
            QTRY_COMPARE(listedNames(dialog).size(), 5);
            allFiles = listedNames(dialog);
            // The last type, JPEG, chosen from the keyboard as a user does.
            QTest::keyClick(typeList, Qt::Key_End);
            // End moves to the last of the four types, index 3.
            QCOMPARE(typeList->currentIndex(), 3);
            // Both photo.jpg and CAMERA.JPG stay listed under JPEG, so the filter must match
            // without regard to letter case.
            QTRY_COMPARE(listedNames(dialog).size(), 2);
            jpegFiles = listedNames(dialog);
            // The dialog opens with the keyboard in its name box, where a user types the name.
            auto* name = qobject_cast<QLineEdit*>(dialog->focusWidget());
            QVERIFY(name);
            // The dialog may still put its first selection back once it has listed the folder; a
            // user would then type the name again, and so does the test, up to the moment of the
            // click, which comes before the dialog sees another event.
            const QString camera = pictures.filePath(QStringLiteral("CAMERA.JPG"));
            // Typing is retried within 5000 ms until the selection reads back as the full path of
            // CAMERA.JPG.
            QTRY_VERIFY_WITH_TIMEOUT(
                [&] {
                    if (dialog->selectedFiles().value(0) != camera) {
                        name->selectAll();
                        QTest::keyClicks(name, QStringLiteral("CAMERA.JPG"));
                    }
                    return dialog->selectedFiles().value(0) == camera;
                }(),
                5000);
            click(dialog, QDialogButtonBox::Open);
        });
        doubleClick(onImage1);
        QVERIFY(*answered);
        // The descriptions are compared with their spacing kept, as the type box shows them.
        QCOMPARE(types,
            QStringList({ QStringLiteral("All Files (*.*)  "), QStringLiteral("Bitmap   (*.bmp)"),
                QStringLiteral("Gif        (*.gif)"), QStringLiteral("JPEG     (*.jpg)") }));
        QCOMPARE(typeAtStart, 0);
        QCOMPARE(startSelection, QStringList { lastPicture });
        QCOMPARE(allFiles,
            QStringList({ QStringLiteral("CAMERA.JPG"), QStringLiteral("README"),
                QStringLiteral("drawing.bmp"), QStringLiteral("notes.txt"), QStringLiteral("photo.jpg") }));
        QCOMPARE(jpegFiles, QStringList({ QStringLiteral("CAMERA.JPG"), QStringLiteral("photo.jpg") }));
        // The record gets the full path, not just the name typed.
        QCOMPARE(m_window->state().CommonDialog1.FileName, pictures.filePath(QStringLiteral("CAMERA.JPG")));
        QVERIFY(m_window->state().Image1Picture);
        QCOMPARE(m_window->state().Image1Picture->size(), QSize(321, 241));
    }

    // The one place that reaches inside a Qt dialog: a Qt that renamed or dropped the file
    // dialog's type box fails here by name.
    void fileTypeBoxIsFoundInThisQt()
    {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // Builds filters in the form the dialog takes, the description simplified and then the
        // patterns in brackets.
        const QList<FileFilter> entries = parseFileFilter(pictureFilter());
        QStringList nameFilters;
        for (const FileFilter& entry : entries)
            nameFilters << entry.description.simplified() + QStringLiteral(" (") + entry.patterns.join(u' ')
                    + QStringLiteral(")");
        dialog.setNameFilters(nameFilters);
        QVERIFY2(showFilterDescriptions(dialog, entries),
            "Qt's file dialog no longer lists the file types where showFilterDescriptions looks for "
            "them; update src/dialogs/filetypebox.cpp for this Qt");
        // Showing the descriptions must not change the filters the dialog works with.
        QCOMPARE(dialog.nameFilters(), nameFilters);
    }

    // The record's Flags stay at their default here. Though Color is 0xFF, red, the dialog starts
    // on black, and OK then gives 0.
    void colourDialogWithoutFlagOneStartsFromBlack()
    {
        QWidget window;
        QtDialogPresenter dialogs(&window);
        DialogRecord record;
        record.Color = 0xFF;
        QColor shownAtStart;
        const auto answered = answerWhenShown<QColorDialog>([&](QColorDialog* dialog) {
            shownAtStart = dialog->currentColor();
            click(dialog, QDialogButtonBox::Ok);
        });
        QCOMPARE(dialogs.chooseColor(record), std::optional<ColorValue>(0));
        QVERIFY(*answered);
        QCOMPARE(shownAtStart, QColor(Qt::black));
    }

    void fontDialogWithoutEffectsKeepsTheRecordsEffects()
    {
        // With Flags at 1 the dialog has no colour button and hides the underline box, while the
        // bold box stays visible.
        DialogRecord record;
        record.Flags = 1;
        record.FontName = QStringLiteral("DejaVu Sans");
        record.FontUnderline = true;
        record.Color = 0x00123456;
        FontDialog dialog(record);
        QVERIFY(!dialog.findChild<QPushButton*>(QStringLiteral("colorButton")));
        auto* underline = dialog.findChild<QCheckBox*>(QStringLiteral("underlineBox"));
        QVERIFY(underline);
        QVERIFY(underline->isHidden());
        QVERIFY(!dialog.findChild<QCheckBox*>(QStringLiteral("boldBox"))->isHidden());
        QFont font = dialog.currentFont();
        font.setUnderline(false);
        font.setStrikeOut(true);
        // Effects changed through the font must not reach the choice when the dialog offers none;
        // the record's underline and colour come back as they were.
        dialog.setCurrentFont(font);
        const DialogRecord choice = dialog.choice();
        QCOMPARE(choice.FontUnderline, true);
        QCOMPARE(choice.FontStrikethru, false);
        QCOMPARE(choice.Color, 0x00123456);
    }

    // FilterIndex counts entries from 1, so 1 opens on row 0 and 4 on row 3; 0 and 9 fall outside
    // and open on row 0.
    void fileDialogStartsOnTheEntryFilterIndexNames_data()
    {
        QTest::addColumn<int>("filterIndex");
        QTest::addColumn<int>("shown");
        QTest::newRow("first") << 1 << 0;
        QTest::newRow("last") << 4 << 3;
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("past the last") << 9 << 0;
    }

    void fileDialogStartsOnTheEntryFilterIndexNames()
    {
        QFETCH(int, filterIndex);
        QFETCH(int, shown);
        QWidget window;
        QtDialogPresenter dialogs(&window);
        DialogRecord record;
        record.Filter = pictureFilter();
        record.FilterIndex = qint16(filterIndex);
        record.FileName = m_folder.filePath(QStringLiteral("photo.jpg"));
        int shownAtStart = -1;
        const auto answered = answerWhenShown<QFileDialog>([&](QFileDialog* dialog) {
            // The dialog names the selected filter by the description that its list shows.
            const QList<FileFilter> entries = parseFileFilter(pictureFilter());
            for (int row = 0; row < entries.size(); ++row)
                if (entries[row].description == dialog->selectedNameFilter())
                    shownAtStart = row;
            // Cancel makes chooseFile return no value, which the check after it expects.
            click(dialog, QDialogButtonBox::Cancel);
        });
        QCOMPARE(dialogs.chooseFile(record), std::nullopt);
        QVERIFY(*answered);
        QCOMPARE(shownAtStart, shown);
    }

    void dialogsSpeakTheDesktopsLanguage()
    {
        // Returns null when Qt's Japanese translations cannot be loaded, and the test fails with
        // how to install them.
        QTranslator* japanese = installQtTranslations(*qApp, QLocale(QLocale::Japanese, QLocale::Japan));
        QVERIFY2(japanese,
            "Qt's Japanese translations are not installed; tools/install-deps.sh build installs them "
            "(qt6-translations-l10n)");
        openWindow({});
        QString title;
        QString cancel;
        QString color;
        const auto answered = answerWhenShown<FontDialog>([&](FontDialog* dialog) {
            title = dialog->windowTitle();
            for (QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>())
                if (QPushButton* button = box->button(QDialogButtonBox::Cancel))
                    cancel = button->text();
            if (auto* button = dialog->findChild<QPushButton*>(QStringLiteral("colorButton")))
                color = button->text();
            click(dialog, QDialogButtonBox::Cancel);
        });
        doubleClick(onLabel2);
        // The translator is removed and deleted before any check, so a failing check cannot leave
        // Japanese on for later tests.
        qApp->removeTranslator(japanese);
        delete japanese;
        QVERIFY(*answered);
        // U+3040 to U+9FFF runs from hiragana through the CJK unified ideographs, so one such
        // character marks Japanese text.
        const auto isJapanese = [](const QString& text) {
            return std::any_of(text.begin(), text.end(),
                [](QChar c) { return c.unicode() >= 0x3040 && c.unicode() <= 0x9FFF; });
        };
        QVERIFY2(isJapanese(title), qPrintable(title));
        QVERIFY2(isJapanese(cancel), qPrintable(cancel));
        QVERIFY2(isJapanese(color), qPrintable(color));
    }

private:
    // The settings file lives in the test's temporary folder, so no run touches a user's settings.
    QString settingsPath() const { return m_folder.filePath(QStringLiteral("sorvane.dat")); }

    // An empty argument keeps whatever file is already at the path, none after cleanup or one the
    // test saved itself.
    void openWindow(const QByteArray& settings)
    {
        if (!settings.isEmpty())
            writeBytes(settingsPath(), settings);
        // The window reads its settings from this path when it is built, so the file must be
        // written before this line.
        m_window = std::make_unique<Form1>(settingsPath());
        m_window->show();
        // Waits for exposure so that the double clicks sent next reach a window on screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // The dialog it opens runs its modal loop inside this call; the checks right after it rely on
    // the dialog having been answered and closed by the time it returns.
    void doubleClick(const QPoint& point)
    {
        // The point is in the window's own coordinates, sent to its native window as a real double
        // click.
        QTest::mouseDClick(m_window->windowHandle(), Qt::LeftButton, {}, point);
    }

    // Created once for the whole run; cleanup removes the settings file from it after each test.
    QTemporaryDir m_folder;
    // Reset in cleanup, so every test that needs the window builds a new one through openWindow.
    std::unique_ptr<Form1> m_window;
};

// Creates the QApplication and runs every private slot as a test, with the data functions feeding
// their rows; the moc include after it is needed for Q_OBJECT in a source file.
QTEST_MAIN(TestQtDialogs)
#include "tst_qtdialogs.moc"
