#include "core/captiontext.h"
#include "core/colorvalue.h"
#include "core/failure.h"
#include "screen/screencolor.h"
#include "settings/settings.h"
#include "window/application.h"
#include "window/captionlabel.h"
#include "window/form1.h"
#include "window/imagebox.h"
#include "window/titlebar.h"
#include "windowfixtures.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <ctime>
#include <memory>
#include <new>
#include <stdexcept>

namespace {

// Counts paint events of one widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

int inkWidth(const QImage& image, const QColor& ink)
{
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == ink) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right < left ? 0 : right - left + 1;
}

QImage renderCaption(const QString& text)
{
    CaptionBench bench;
    bench.date.Caption = text;
    return bench.shot();
}

// Sets the process's time zone, as a desktop does when the user moves it, and puts the test's
// own zone back at the end.
class TimeZoneGuard {
public:
    explicit TimeZoneGuard(const QByteArray& zone)
        : m_zone(qgetenv("TZ"))
    {
        set(zone);
    }
    ~TimeZoneGuard() { set(m_zone); }
    static void set(const QByteArray& zone)
    {
        qputenv("TZ", zone);
        tzset();
    }

private:
    const QByteArray m_zone;
};

// Today as the C library reads the local clock.
QDate wallDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    return QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// A save that fails after writing half the file, as a full disk or a lack of memory makes it.
[[noreturn]] void failSave(const QString& path, const QByteArray& bytes, const QString& how)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes.left(bytes.size() / 2));
    if (how == QStringLiteral("failure"))
        throw Failure(QStringLiteral("Cannot save the settings: the disk is full"));
    if (how == QStringLiteral("runtime error"))
        throw std::runtime_error("the settings file went away");
    if (how == QStringLiteral("no memory"))
        throw std::bad_alloc();
    throw 42;
}

} // namespace

class TestWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setUpApplication(*qApp); }

    void init()
    {
        QVERIFY(m_folder.isValid());
        QFile::remove(settingsPath());
    }

    void layoutIsFixed()
    {
        Form1 window(settingsPath());
        QCOMPARE(window.windowTitle(), QStringLiteral("Sorvane"));
        QCOMPARE(window.size(), QSize(322, 242));
        QCOMPARE(window.minimumSize(), QSize(322, 242));
        QCOMPARE(window.maximumSize(), QSize(322, 242));
        QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(window.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(window.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!window.windowIcon().isNull());
        QVERIFY(window.windowIcon().availableSizes().contains(QSize(16, 16)));
        QVERIFY(window.windowIcon().availableSizes().contains(QSize(32, 32)));

        QCOMPARE(window.image1()->geometry(), image1Box);
        QCOMPARE(window.label1()->geometry(), label1Box);
        QCOMPARE(window.label2()->geometry(), label2Box);
        QCOMPARE(window.image1()->toolTip(), QStringLiteral("ダブルクリックで画像を変更できるよ"));
        QCOMPARE(window.label1()->toolTip(), QStringLiteral("ダブルクリックで色を変更できるよ"));
        QCOMPARE(window.label2()->toolTip(), QStringLiteral("ダブルクリックでフォントを変更できるよ"));
        QCOMPARE(window.timer1().interval(), 100);
        QVERIFY(window.timer1().isActive());
    }

    // The objects draw from the window state, so they must not outlive it: they go before any
    // of the window's members, of which the timer is declared after the state.
    // The photograph draws the picture it is given, alone as in the window, and repaints only
    // for another picture.
    void imageBoxDrawsThePictureItIsGiven()
    {
        QWidget background;
        background.resize(60, 30);
        QPalette white;
        white.setColor(QPalette::Window, Qt::white);
        background.setPalette(white);
        background.setAutoFillBackground(true);
        auto* box = new ImageBox(&background);
        box->setGeometry(10, 10, 40, 10);
        QCOMPARE(box->pictureSize(), QSize(40, 10));
        background.show();
        QVERIFY(QTest::qWaitForWindowExposed(&background));

        QImage halves(40, 10, QImage::Format_RGB32);
        halves.fill(red);
        QPainter(&halves).fillRect(20, 0, 20, 10, blue);
        const Picture picture = std::make_shared<const QImage>(halves);
        box->setPicture(picture, QStringLiteral("halves.png"));
        QImage shot = background.grab().toImage();
        QCOMPARE(shot.pixelColor(10, 10), red);
        QCOMPARE(shot.pixelColor(29, 19), red);
        QCOMPARE(shot.pixelColor(30, 10), blue);
        QCOMPARE(shot.pixelColor(49, 19), blue);
        QCOMPARE(shot.pixelColor(9, 10), QColor(Qt::white));
        QCOMPARE(shot.pixelColor(50, 19), QColor(Qt::white));

        // A corner of the background that the box does not cover, repainted to show when the
        // repaints asked before it have come.
        auto* marker = new QWidget(&background);
        marker->setGeometry(0, 0, 5, 5);
        marker->show();
        PaintCounter paints(box);
        QVERIFY(repaintsFlushed(marker));
        const int settled = paints.count;
        box->setPicture(picture, QStringLiteral("halves.png"));
        QVERIFY(repaintsFlushed(marker));
        QCOMPARE(paints.count, settled);

        box->setPicture(Picture(), QString());
        QTRY_VERIFY(paints.count > settled);
        shot = background.grab().toImage();
        QCOMPARE(shot.pixelColor(10, 10), QColor(Qt::white));
        QCOMPARE(shot.pixelColor(49, 19), QColor(Qt::white));
    }

    // The photograph is named by the file of the picture it shows: a file chosen while its
    // picture is still on its way leaves the name of the one shown.
    void photographIsNamedByThePictureShown()
    {
        QWidget window;
        auto* box = new ImageBox(&window);
        QCOMPARE(box->accessibleName(), QStringLiteral("Photograph"));
        const Picture first = std::make_shared<const QImage>(4, 4, QImage::Format_RGB32);
        const Picture second = std::make_shared<const QImage>(4, 4, QImage::Format_RGB32);
        box->setPicture(first, QStringLiteral("/pictures/first.png"));
        QCOMPARE(box->accessibleName(), QStringLiteral("Photograph: \u2068first.png\u2069"));
        box->setPicture(first, QStringLiteral("/pictures/second.png"));
        QCOMPARE(box->accessibleName(), QStringLiteral("Photograph: \u2068first.png\u2069"));
        box->setPicture(second, QStringLiteral("/pictures/second.png"));
        QCOMPARE(box->accessibleName(), QStringLiteral("Photograph: \u2068second.png\u2069"));
        box->setPicture(Picture(), QStringLiteral("/pictures/second.png"));
        QCOMPARE(box->accessibleName(), QStringLiteral("Photograph"));
    }

    // The window's objects keep nothing of the window's own, so they may go before it, and the
    // window then goes without a word to them or to the settings file.
    void objectsMayGoBeforeTheWindow()
    {
        WindowState saved;
        saved.CommonDialog1.FileName = writeHalvesPicture(m_folder.path());
        SaveSettings(saved, settingsPath());
        const QByteArray written = readSettings();
        auto window = std::make_unique<Form1>(settingsPath());
        QVERIFY(window->state().Image1Picture);
        delete window->label1();
        delete window->label2();
        delete window->image1();
        window.reset();
        QCOMPARE(readSettings(), written);
    }

    void mouseGoesToTheTopMostBox_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QString>("expected");
        QTest::newRow("time caption") << QPoint(190, 30) << QStringLiteral("Label1");
        QTest::newRow("time caption's last pixel") << QPoint(320, 40) << QStringLiteral("Label1");
        QTest::newRow("date caption") << QPoint(10, 10) << QStringLiteral("Label2");
        QTest::newRow("between the captions") << QPoint(180, 20) << QStringLiteral("Image1");
        QTest::newRow("below the captions") << QPoint(100, 41) << QStringLiteral("Image1");
        QTest::newRow("uncovered column") << QPoint(321, 100) << QStringLiteral("Form1");
        QTest::newRow("uncovered row") << QPoint(100, 241) << QStringLiteral("Form1");
    }

    void mouseGoesToTheTopMostBox()
    {
        QFETCH(QPoint, point);
        QFETCH(QString, expected);
        Form1 window(settingsPath());
        QWidget* hit = window.childAt(point);
        const QString name = hit == window.label1() ? QStringLiteral("Label1")
            : hit == window.label2()                ? QStringLiteral("Label2")
            : hit == window.image1()                ? QStringLiteral("Image1")
            : hit == nullptr                        ? QStringLiteral("Form1")
                                                    : QStringLiteral("something else");
        QCOMPARE(name, expected);
    }

    void firstStartShowsTheBackgroundAndTheDate()
    {
        Form1 window(settingsPath());
        QCOMPARE(window.state().Label2.Caption,
            dateText(QDate::currentDate(), CaptionLocale::from(QLocale::system())));
        QCOMPARE(window.state().Label1.Caption, QStringLiteral("00:00:00"));
        QCOMPARE(window.state().Label1.style, CaptionStyle());
        QVERIFY(!window.state().Image1Picture);

        const QImage shot = window.grab().toImage();
        const QColor face = window.palette().color(QPalette::Window);
        QCOMPARE(shot.pixelColor(160, 200), face);
        QCOMPARE(shot.pixelColor(321, 120), face);
        QCOMPARE(shot.pixelColor(160, 241), face);
    }

    void timeIsWrittenOnTheTick()
    {
        Form1 window(settingsPath());
        static const QRegularExpression time(QStringLiteral("^(AM|PM) (0[1-9]|1[0-2])\\D\\d\\d$"));
        QTRY_VERIFY_WITH_TIMEOUT(time.match(window.state().Label1.Caption).hasMatch(), 1000);
    }

    // The hour and minute of the wall clock here, read through the C library rather than Qt.
    static QTime wallClock()
    {
        const std::time_t now = std::time(nullptr);
        std::tm local {};
        localtime_r(&now, &local);
        return QTime(local.tm_hour, local.tm_min, local.tm_sec);
    }

    void tickShowsTheLocalTime()
    {
        // The run's zone must show its offset, or a clock read as UTC would pass.
        const std::time_t now = std::time(nullptr);
        std::tm local {};
        localtime_r(&now, &local);
        QVERIFY2(local.tm_gmtoff != 0, "the tests must run in a time zone other than UTC");

        const CaptionLocale locale = CaptionLocale::from(QLocale::system());
        const QString before = timeText(wallClock(), locale);
        Form1 window(settingsPath());
        QTRY_VERIFY_WITH_TIMEOUT(window.state().Label1.Caption != QStringLiteral("00:00:00"), 1000);
        const QString after = timeText(wallClock(), locale);
        // The minute may turn between the two readings.
        QVERIFY2(window.state().Label1.Caption == before || window.state().Label1.Caption == after,
            qPrintable(window.state().Label1.Caption + QStringLiteral(" is not the local time ") + after));
    }

    // Each caption box shows its own caption of the state: the same pixels as that caption
    // drawn alone on the window's background, and every other pixel is the background. The
    // window is shown and has the keyboard, which a mouse user never sees.
    void eachBoxDrawsItsOwnCaption()
    {
        Form1 window(settingsPath());
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_COMPARE(QApplication::focusWidget(), window.label1());
        QTRY_VERIFY_WITH_TIMEOUT(window.state().Label1.Caption != QStringLiteral("00:00:00"), 1000);
        const QImage shot = window.grab().toImage();
        const QColor face = window.palette().color(QPalette::Window);
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (!label1Box.contains(x, y) && !label2Box.contains(x, y) && shot.pixelColor(x, y) != face)
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is not the background").arg(x).arg(y)));
        const std::pair<const Label*, QRect> boxes[]
            = { { &window.state().Label1, label1Box }, { &window.state().Label2, label2Box } };
        for (const auto& [label, box] : boxes) {
            QWidget alone;
            alone.resize(box.size());
            QPalette palette = window.palette();
            alone.setPalette(palette);
            alone.setAutoFillBackground(true);
            auto* caption = new CaptionLabel(&alone);
            caption->setText(label->Caption);
            caption->setStyle(label->style);
            caption->setGeometry(QRect(QPoint(0, 0), box.size()));
            const QImage expected = alone.grab().toImage().convertToFormat(shot.format());
            QVERIFY(expected.pixelColor(0, 0) == face);
            QCOMPARE(shot.copy(box), expected);
        }
    }

    void pictureIsStretchedOverTheImageBox()
    {
        WindowState saved;
        saved.CommonDialog1.FileName = writeHalvesPicture(m_folder.path());
        SaveSettings(saved, settingsPath());

        Form1 window(settingsPath());
        QVERIFY(window.state().Image1Picture);
        QCOMPARE(window.state().Image1Picture->size(), QSize(321, 241));
        const QImage shot = window.grab().toImage();
        const QColor face = window.palette().color(QPalette::Window);
        QCOMPARE(shot.pixelColor(0, 240), red);
        QCOMPARE(shot.pixelColor(100, 200), red);
        QCOMPARE(shot.pixelColor(220, 200), blue);
        QCOMPARE(shot.pixelColor(320, 240), blue);
        // The right-most column and the bottom row always show the window's background.
        for (int y = 0; y < 242; y += 20)
            QCOMPARE(shot.pixelColor(321, y), face);
        for (int x = 0; x < 322; x += 20)
            QCOMPARE(shot.pixelColor(x, 241), face);
    }

    // A phone's HEIC takes time to decode whatever its size: at the start it comes later, from a
    // worker thread, and the window is there before it.
    void slowPictureAtTheStartComesLater()
    {
        const QString png = writeHalvesPicture(m_folder.path());
        const QString heic = m_folder.filePath(QStringLiteral("halves.heic"));
        QProcess encoder;
        encoder.start(QStringLiteral("heif-enc"),
            { QStringLiteral("-q"), QStringLiteral("90"), png, QStringLiteral("-o"), heic });
        QVERIFY2(
            encoder.waitForFinished(60000) && encoder.exitCode() == 0, "heif-enc could not write the HEIC");
        WindowState saved;
        saved.CommonDialog1.FileName = heic;
        SaveSettings(saved, settingsPath());

        Form1 window(settingsPath());
        QVERIFY(!window.state().Image1Picture || window.state().Image1Picture->isNull());
        QTRY_VERIFY(window.state().Image1Picture && !window.state().Image1Picture->isNull());
        const QImage shot = window.grab().toImage();
        // Within the loss of its coding.
        const auto near = [](const QColor& seen, const QColor& wanted) {
            return qAbs(seen.red() - wanted.red()) <= 8 && qAbs(seen.green() - wanted.green()) <= 8
                && qAbs(seen.blue() - wanted.blue()) <= 8;
        };
        QVERIFY2(near(shot.pixelColor(100, 200), red), qPrintable(shot.pixelColor(100, 200).name()));
        QVERIFY2(near(shot.pixelColor(220, 200), blue), qPrintable(shot.pixelColor(220, 200).name()));
    }

    void captionsPaintOnlyTheirLetters()
    {
        WindowState saved;
        saved.Label1.style.foreColor = 0x00FF00; // RGB value of pure blue is 0xFF0000; this is green
        saved.CommonDialog1.FileName = writeHalvesPicture(m_folder.path());
        SaveSettings(saved, settingsPath());

        Form1 window(settingsPath());
        QCOMPARE(window.state().Label1.style.foreColor, 0x00FF00);
        QTRY_VERIFY(
            window.state().Label1.Caption.startsWith(u'A') || window.state().Label1.Caption.startsWith(u'P'));
        const QImage shot = window.grab().toImage();
        int letters = 0, picture = 0;
        for (int y = label1Box.top(); y <= label1Box.bottom(); ++y)
            for (int x = label1Box.left(); x <= label1Box.right(); ++x) {
                const QColor pixel = shot.pixelColor(x, y);
                letters += pixel == QColor(0, 255, 0);
                picture += pixel == blue;
            }
        QVERIFY2(letters > 50, qPrintable(QStringLiteral("%1 letter pixels").arg(letters)));
        QVERIFY2(picture > label1Box.width() * label1Box.height() / 2,
            qPrintable(QStringLiteral("%1 picture pixels show through").arg(picture)));
    }

    void captionsFollowTheDesktopsPalette_data()
    {
        QTest::addColumn<ColorValue>("foreColor");
        QTest::addColumn<bool>("follows");
        QTest::newRow("window-text colour") << windowTextColor << true;
        QTest::newRow("window background colour") << systemColor(5) << true;
        QTest::newRow("an RGB colour") << ColorValue(0x0000FF) << false;
    }

    // The desktop's palette changes under the running clock, as with a switch to a dark theme:
    // captions in a system colour are drawn in the new one at once, captions in an RGB colour
    // keep theirs.
    void captionsFollowTheDesktopsPalette()
    {
        QFETCH(ColorValue, foreColor);
        QFETCH(bool, follows);
        WindowState saved;
        saved.Label1.style.foreColor = foreColor;
        SaveSettings(saved, settingsPath());
        Form1 window(settingsPath());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(window.state().Label1.Caption != QStringLiteral("00:00:00"), 1000);

        const auto inkIn = [&window](const QColor& ink) {
            const QImage shot = window.grab().toImage();
            QList<int> counts;
            for (const QRect& box : { label1Box, label2Box }) {
                int count = 0;
                for (int y = box.top(); y <= box.bottom(); ++y)
                    for (int x = box.left(); x <= box.right(); ++x)
                        count += shot.pixelColor(x, y) == ink;
                counts << count;
            }
            return counts;
        };
        const QColor before = toQColor(foreColor, window.label1()->palette());
        const QList<int> inkBefore = inkIn(before);
        QVERIFY2(inkBefore[0] > 20 && inkBefore[1] > 20, "the captions are not drawn in their colour");

        const QPalette desktops = QApplication::palette();
        const auto restore = qScopeGuard([&desktops] { QApplication::setPalette(desktops); });
        QPalette dark = desktops;
        const QColor newText(255, 0, 255);
        const QColor newBackground(0, 128, 128);
        dark.setColor(QPalette::Text, newText);
        dark.setColor(QPalette::WindowText, newText);
        dark.setColor(QPalette::Base, newBackground);
        const QColor newFace(40, 40, 40);
        dark.setColor(QPalette::Button, newFace);
        QApplication::setPalette(dark);
        // The window's background, the 3-D face colour, follows as well.
        QTRY_COMPARE(window.grab().toImage().pixelColor(160, 200), newFace);

        const QColor after = follows ? toQColor(foreColor, dark) : before;
        QVERIFY(after != before || !follows);
        QTRY_VERIFY(inkIn(after)[0] > 20 && inkIn(after)[1] > 20);
        if (follows)
            QCOMPARE(inkIn(before), (QList<int> { 0, 0 }));
        else
            QCOMPARE(inkIn(before), inkBefore);
    }

    void ownTitleBarRunsItsButtons_data()
    {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("minimised");
        QTest::newRow("close") << QPoint(305, 15) << QPoint(305, 15) << true << false;
        QTest::newRow("minimise") << QPoint(282, 15) << QPoint(282, 15) << false << true;
        QTest::newRow("pressed on close, let go elsewhere")
            << QPoint(305, 15) << QPoint(200, 15) << false << false;
        QTest::newRow("pressed elsewhere, let go on close")
            << QPoint(200, 15) << QPoint(305, 15) << false << false;
        QTest::newRow("the title") << QPoint(160, 15) << QPoint(160, 15) << false << false;
    }

    // The bar a window draws for itself where Qt's would offer maximise: minimise and close, each
    // run by a press and a release on it.
    void ownTitleBarRunsItsButtons()
    {
        QFETCH(QPoint, press);
        QFETCH(QPoint, release);
        QFETCH(bool, closed);
        QFETCH(bool, minimised);
        QWidget window;
        window.setWindowTitle(QStringLiteral("Sorvane"));
        window.resize(322, 272);
        auto* bar = new TitleBar(&window);
        bar->setGeometry(0, 0, 322, TitleBar::barHeight);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The release goes where the press went, as Qt gives it.
        QWidget* pressed = bar->childAt(press) ? bar->childAt(press) : bar;
        QTest::mousePress(pressed, Qt::LeftButton, {}, pressed->mapFrom(bar, press));
        QTest::mouseRelease(pressed, Qt::LeftButton, {}, pressed->mapFrom(bar, release));
        QCOMPARE(window.isVisible(), !closed);
        QCOMPARE(bool(window.windowState() & Qt::WindowMinimized), minimised);
    }

    void longTextStaysInsideItsBox()
    {
        CaptionBench bench;
        bench.time.Caption = QStringLiteral("PM 12:00");
        bench.date.Caption = QStringLiteral("2000/01/03");
        const QImage before = bench.shot();
        bench.date.Caption
            = QString(200, QChar(u'W')) + QStringLiteral(" 月曜日 ") + QString(50, QChar(u'x'));
        bench.time.Caption.clear();
        const QImage after = bench.shot();
        QCOMPARE(bench.dateCaption->geometry(), label2Box);
        // The text goes on in a second line, cut off at the box's bottom edge.
        int secondLine = 0;
        for (int y = 34; y <= label2Box.bottom(); ++y)
            for (int x = label2Box.left(); x <= label2Box.right(); ++x)
                secondLine += after.pixelColor(x, y) != Qt::white;
        QVERIFY(secondLine > 0);
        for (int y = 0; y < 242; ++y)
            for (int x = 0; x < 322; ++x) {
                if (label2Box.contains(x, y) || label1Box.contains(x, y))
                    continue;
                if (before.pixelColor(x, y) != after.pixelColor(x, y))
                    QFAIL(
                        qPrintable(QStringLiteral("pixel %1,%2 outside the captions changed").arg(x).arg(y)));
            }
    }

    void ampersandIsDrawnAsItself()
    {
        const QColor ink(0, 0, 0);
        const int one = inkWidth(renderCaption(QStringLiteral("&")), ink);
        const int two = inkWidth(renderCaption(QStringLiteral("&&")), ink);
        QVERIFY(one > 0);
        QVERIFY2(
            two > one * 3 / 2, qPrintable(QStringLiteral("'&&' is %1 px wide, '&' %2 px").arg(two).arg(one)));
    }

    void unchangedTextIsNotRepainted()
    {
        CaptionBench bench;
        bench.background.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bench.background));
        bench.time.Caption = QStringLiteral("AM 09:05");
        bench.shot();
        PaintCounter paints(bench.timeCaption);
        QVERIFY(repaintsFlushed(bench));
        const int settled = paints.count;
        for (int i = 0; i < 5; ++i) {
            // A tick writes the same text again, as a new string.
            bench.time.Caption = QStringLiteral("AM 09:") + QStringLiteral("05");
            bench.push();
            QVERIFY(repaintsFlushed(bench));
        }
        QCOMPARE(paints.count, settled);
        bench.time.Caption = QStringLiteral("AM 09:06");
        bench.push();
        QTRY_VERIFY(paints.count > settled);
        const int afterText = paints.count;
        bench.time.style.italic = true;
        bench.push();
        QTRY_VERIFY(paints.count > afterText);
    }

    void closeWritesTheSettingsFile()
    {
        WindowState saved;
        saved.Label1.style.foreColor = 255;
        saved.Label1.style.size = FontSize::fromPoints(20);
        saved.CommonDialog1.FileName = writeHalvesPicture(m_folder.path());
        SaveSettings(saved, settingsPath());
        const QByteArray written = readSettings();

        Form1 window(settingsPath());
        QCOMPARE(window.state().Label1.style, saved.Label1.style);
        QCOMPARE(window.state().Label2.style, saved.Label1.style);
        QVERIFY(window.state().Image1Picture);
        QFile::remove(settingsPath());
        window.close();
        QCOMPARE(readSettings(), written);
        QVERIFY(!window.state().Image1Picture);
    }

    // Kiritimati and Pago Pago lie 25 hours apart, so their dates differ at every moment: the move
    // from one to the other is a new day for the clock, as midnight or a resume is.
    void dateFollowsTheLocalDate()
    {
        TimeZoneGuard zone("Pacific/Kiritimati");
        const CaptionLocale locale = CaptionLocale::from(QLocale::system());
        const QDate east = wallDate();
        Form1 window(settingsPath());
        QVERIFY(window.state().Label2.Caption == dateText(east, locale)
            || window.state().Label2.Caption == dateText(wallDate(), locale));

        TimeZoneGuard::set("Pacific/Pago_Pago");
        const QDate west = wallDate();
        QVERIFY(west < east);
        // Midnight may pass in Pago Pago while the test waits.
        QTRY_VERIFY_WITH_TIMEOUT(window.state().Label2.Caption == dateText(west, locale)
                || window.state().Label2.Caption == dateText(wallDate(), locale),
            5000);
        // The window draws it as a window started on the new day does.
        Form1 fresh(settingsPath());
        QCOMPARE(window.state().Label2.Caption, fresh.state().Label2.Caption);
        QCOMPARE(window.grab().toImage().copy(label2Box), fresh.grab().toImage().copy(label2Box));
    }

    void failedSaveAtCloseTellsTheUser_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("message");
        QTest::newRow("failure") << QStringLiteral("failure")
                                 << QStringLiteral("Cannot save the settings: the disk is full");
        QTest::newRow("other standard exception")
            << QStringLiteral("runtime error") << QStringLiteral("the settings file went away");
        QTest::newRow("out of memory") << QStringLiteral("no memory") << QStringLiteral("std::bad_alloc");
        QTest::newRow("not a standard exception")
            << QStringLiteral("other") << QStringLiteral("Cannot save the settings to %1.");
    }

    // Whatever the save throws, the user is told, the program ends with 1 and the old file stays.
    void failedSaveAtCloseTellsTheUser()
    {
        QFETCH(QString, how);
        QFETCH(QString, message);
        WindowState saved;
        saved.Label1.style.foreColor = 255;
        SaveSettings(saved, settingsPath());
        const QByteArray old = readSettings();

        Form1 window(settingsPath());
        window.setSettingsWriter(
            [how](const QString& path, const QByteArray& bytes) { failSave(path, bytes, how); });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QString shown;
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&shown] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->accept();
            }
        });
        answer.start(10);
        // A close that never ends the program ends the loop all the same, with another code.
        QTimer::singleShot(30000, qApp, [] { QCoreApplication::exit(-2); });
        QTimer::singleShot(0, &window, &QWidget::close);
        const int exitCode = qApp->exec();
        answer.stop();

        QCOMPARE(exitCode, 1);
        // The path set apart from the sentence, as it reads in its own direction.
        const QString isolatedPath = QChar(0x2068) + settingsPath() + QChar(0x2069);
        QCOMPARE(shown, QString(message).replace(QStringLiteral("%1"), isolatedPath));
        QCOMPARE(readSettings(), old);
        QVERIFY(!window.timer1().isActive());
    }

    void sizedStatesAreRefused_data()
    {
        QTest::addColumn<Qt::WindowStates>("asked");
        QTest::addColumn<Qt::WindowStates>("kept");
        QTest::newRow("maximised") << Qt::WindowStates(Qt::WindowMaximized) << Qt::WindowStates();
        QTest::newRow("full screen") << Qt::WindowStates(Qt::WindowFullScreen) << Qt::WindowStates();
        QTest::newRow("both") << (Qt::WindowMaximized | Qt::WindowFullScreen) << Qt::WindowStates();
        QTest::newRow("minimised and maximised")
            << (Qt::WindowMinimized | Qt::WindowMaximized) << Qt::WindowStates(Qt::WindowMinimized);
        QTest::newRow("minimised") << Qt::WindowStates(Qt::WindowMinimized)
                                   << Qt::WindowStates(Qt::WindowMinimized);
    }

    void sizedStatesAreRefused()
    {
        QFETCH(Qt::WindowStates, asked);
        QFETCH(Qt::WindowStates, kept);
        Form1 window(settingsPath());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.setWindowState(asked);
        QTRY_COMPARE(window.windowState(), kept);
        QCOMPARE(window.windowHandle()->windowStates(), kept);
        QCOMPARE(window.size(), QSize(322, 242));
        QVERIFY(window.timer1().isActive());
    }

private:
    // A repaint asked of the marker after everything else: one window's repaints are painted
    // together, so once it has come, any repaint asked before it of another widget of the same
    // window has come too.
    static bool repaintsFlushed(QWidget* marker)
    {
        PaintCounter painted(marker);
        marker->update();
        return QTest::qWaitFor([&] { return painted.count > 0; });
    }
    static bool repaintsFlushed(CaptionBench& bench) { return repaintsFlushed(bench.dateCaption); }

    QString settingsPath() const { return m_folder.filePath(QStringLiteral("sorvane.dat")); }
    QByteArray readSettings() const
    {
        QFile file(settingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_folder;
};

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
