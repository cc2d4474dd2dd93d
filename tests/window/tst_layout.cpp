#include "settings/settings.h"
#include "window/application.h"
#include "window/captionlabel.h"
#include "window/form1.h"
#include "window/imagebox.h"
#include "windowfixtures.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <map>

// The window at the screen resolution and scale that the test's environment sets up: the
// platform's dots per inch in SORVANE_TEST_DPI and Qt's scale in SORVANE_TEST_DPR.
namespace {

struct Layout {
    QSize client;
    QRect image1;
    QRect label1;
    QRect label2;
};

// In Qt's device-independent pixels, by the dots per inch the window's fonts are sized by.
const std::map<int, Layout> layouts {
    { 72, { { 242, 182 }, { 0, 0, 241, 181 }, { 138, 6, 103, 25 }, { 6, 6, 127, 25 } } },
    // The uncovered edge's 15 twips round to no pixel; it keeps one.
    { 80, { { 268, 202 }, { 0, 0, 267, 201 }, { 153, 7, 114, 27 }, { 7, 7, 141, 27 } } },
    { 96, { { 322, 242 }, { 0, 0, 321, 241 }, { 184, 8, 137, 33 }, { 8, 8, 169, 33 } } },
    { 144, { { 483, 363 }, { 0, 0, 482, 362 }, { 276, 12, 206, 50 }, { 12, 12, 254, 50 } } },
    { 192, { { 644, 484 }, { 0, 0, 642, 482 }, { 368, 16, 274, 66 }, { 16, 16, 338, 66 } } },
};

// The device pixels that a caption inks, in black on white, in a box of the window.
QImage inkOf(const QString& text, const QSize& client, const QRect& box, bool underline = false,
    bool strikethrough = false)
{
    QWidget background;
    background.resize(client);
    QPalette white;
    white.setColor(QPalette::Window, Qt::white);
    background.setPalette(white);
    background.setAutoFillBackground(true);
    CaptionStyle style;
    style.foreColor = 0;
    style.underline = underline;
    style.strikethrough = strikethrough;
    CaptionLabel caption(&background);
    caption.setText(text);
    caption.setStyle(style);
    caption.setGeometry(box);
    return background.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool inked(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 160;
}

// The rows that a line across the text inks in one picture and not in the other: rows where
// most of the text's width changed.
QList<int> lineRows(const QImage& plain, const QImage& lined, int left, int right)
{
    QList<int> rows;
    for (int y = 0; y < plain.height(); ++y) {
        int added = 0;
        for (int x = left; x <= right; ++x)
            added += inked(lined, x, y) && !inked(plain, x, y);
        if (added * 2 > right - left + 1)
            rows << y;
    }
    return rows;
}

} // namespace

class TestLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        setUpApplication(*qApp);
        QVERIFY(m_folder.isValid());
        const int dpi = qEnvironmentVariableIsSet("SORVANE_TEST_DPI")
            ? qEnvironmentVariableIntValue("SORVANE_TEST_DPI")
            : 96;
        const qreal ratio = qEnvironmentVariableIsSet("SORVANE_TEST_DPR")
            ? qEnvironmentVariable("SORVANE_TEST_DPR").toDouble()
            : 1.0;
        // A platform that ignored the set-up would test 96 dots per inch under another name.
        QWidget probe;
        QVERIFY2(
            probe.logicalDpiX() == dpi && probe.logicalDpiY() == dpi && probe.devicePixelRatioF() == ratio,
            qPrintable(QStringLiteral("expected %1 dpi at a scale of %2; the platform gives %3x%4 dpi at %5")
                           .arg(dpi)
                           .arg(ratio)
                           .arg(probe.logicalDpiX())
                           .arg(probe.logicalDpiY())
                           .arg(probe.devicePixelRatioF())));
        QVERIFY2(layouts.count(dpi), "no layout in the table for this resolution");
        m_layout = layouts.at(dpi);
        m_ratio = ratio;
    }

    void init() { QFile::remove(settingsPath()); }

    void boxesKeepTheirTwips()
    {
        Form1 window(settingsPath());
        QCOMPARE(window.size(), m_layout.client);
        QCOMPARE(window.minimumSize(), m_layout.client);
        QCOMPARE(window.maximumSize(), m_layout.client);
        QCOMPARE(window.image1()->geometry(), m_layout.image1);
        QCOMPARE(window.label1()->geometry(), m_layout.label1);
        QCOMPARE(window.label2()->geometry(), m_layout.label2);
        QCOMPARE(window.grab().toImage().size(), device(m_layout.client));
    }

    // Laid out again on every screen the window moves to, and back on the first.
    void followsTheScreenItIsOn()
    {
        Form1 window(settingsPath());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QList<QScreen*> screens = QGuiApplication::screens();
        std::reverse(screens.begin(), screens.end());
        screens << window.screen();
        for (QScreen* screen : screens) {
            window.windowHandle()->setScreen(screen);
            window.move(screen->geometry().topLeft() + QPoint(20, 20));
            const int dpi = window.logicalDpiX();
            QVERIFY2(layouts.count(dpi), qPrintable(QStringLiteral("no layout for %1 dpi").arg(dpi)));
            const Layout& layout = layouts.at(dpi);
            QTRY_COMPARE(window.size(), layout.client);
            QCOMPARE(window.image1()->geometry(), layout.image1);
            QCOMPARE(window.label1()->geometry(), layout.label1);
            QCOMPARE(window.label2()->geometry(), layout.label2);
        }
    }

    void pictureFillsItsBoxPixelForPixel()
    {
        WindowState saved;
        saved.CommonDialog1.FileName = writeHalvesPicture(m_folder.path());
        SaveSettings(saved, settingsPath());

        Form1 window(settingsPath());
        QVERIFY(window.state().Image1Picture);
        const QSize expected(int(std::ceil(m_layout.image1.width() * m_ratio)),
            int(std::ceil(m_layout.image1.height() * m_ratio)));
        QCOMPARE(window.image1()->pictureSize(), expected);
        QCOMPARE(window.state().Image1Picture->size(), expected);
    }

    void uncoveredEdgeShowsTheBackground()
    {
        WindowState saved;
        saved.CommonDialog1.FileName = writeHalvesPicture(m_folder.path());
        SaveSettings(saved, settingsPath());

        Form1 window(settingsPath());
        const QImage shot = window.grab().toImage();
        const QColor face = window.palette().color(QPalette::Window);
        // One pixel of the layout, so as many device pixels as that pixel covers whole.
        const int column = int((m_layout.client.width() - m_layout.image1.width()) * m_ratio);
        const int row = int((m_layout.client.height() - m_layout.image1.height()) * m_ratio);
        QVERIFY(column >= 1 && row >= 1);
        for (int y = 0; y < shot.height(); ++y)
            for (int x = shot.width() - column; x < shot.width(); ++x)
                QCOMPARE(shot.pixelColor(x, y), face);
        for (int x = 0; x < shot.width(); ++x)
            for (int y = shot.height() - row; y < shot.height(); ++y)
                QCOMPARE(shot.pixelColor(x, y), face);
        // A double-click there opens nothing.
        const int captionRow = m_layout.label1.center().y();
        QCOMPARE(window.childAt(m_layout.label1.right(), captionRow), window.label1());
        for (int x = m_layout.image1.right() + 1; x < m_layout.client.width(); ++x)
            QCOMPARE(window.childAt(x, captionRow), nullptr);
        // The picture reaches the strip.
        QCOMPARE(shot.pixelColor(shot.width() - column - 2, shot.height() - row - 2), blue);
        QCOMPARE(shot.pixelColor(0, shot.height() - row - 2), red);
    }

    void captionsAreWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("time");
        QTest::newRow("afternoon") << QStringLiteral("PM 12:00") << true;
        QTest::newRow("morning") << QStringLiteral("AM 10:58") << true;
        QTest::newRow("Japanese hours") << QStringLiteral("午後 12:00") << true;
        QTest::newRow("date") << QStringLiteral("2026/12/31") << false;
        QTest::newRow("date with dashes") << QStringLiteral("2026-12-28") << false;
    }

    // The caption in its box inks what it inks in a box far larger: it is neither cut at the
    // box's edge nor broken onto a second line.
    void captionsAreWhole()
    {
        QFETCH(QString, text);
        QFETCH(bool, time);
        Form1 window(settingsPath());
        const QRect box = (time ? window.label1() : window.label2())->geometry();
        const QSize room = window.size() * 3;
        const QImage inBox = inkOf(text, room, box);
        const QImage unbounded = inkOf(text, room, QRect(box.topLeft(), room));
        QVERIFY(inBox != inkOf(QString(), room, box));
        int differing = 0;
        for (int y = 0; y < inBox.height(); ++y)
            for (int x = 0; x < inBox.width(); ++x)
                differing += inBox.pixel(x, y) != unbounded.pixel(x, y);
        QVERIFY2(differing == 0,
            qPrintable(QStringLiteral(
                "\"%1\" is cut in its %2x%3 box: %4 device pixels differ from the text drawn whole")
                           .arg(text)
                           .arg(box.width())
                           .arg(box.height())
                           .arg(differing)));
    }

    // Strikethrough alone draws a line through the letters and none under them, and underline
    // alone the reverse. The letters have no descenders, so their lowest ink is the base line.
    void strikethroughAndUnderlineEachDrawTheirOwnLine()
    {
        const QString text = QStringLiteral("PM 12:00");
        const QSize room(m_layout.client.width() * 2, m_layout.client.height());
        const QRect box(QPoint(0, 0), room);
        const QImage plain = inkOf(text, room, box);
        int top = plain.height(), bottom = -1, left = plain.width(), right = -1;
        for (int y = 0; y < plain.height(); ++y) {
            for (int x = 0; x < plain.width(); ++x) {
                if (inked(plain, x, y)) {
                    top = qMin(top, y);
                    bottom = qMax(bottom, y);
                    left = qMin(left, x);
                    right = qMax(right, x);
                }
            }
        }
        QVERIFY2(bottom > top, "the caption inked nothing");
        const auto describe = [&](const char* what, const QList<int>& rows) {
            QStringList numbers;
            for (const int row : rows)
                numbers << QString::number(row);
            return QStringLiteral("%1: line rows [%2], letters from row %3 to row %4")
                .arg(QLatin1String(what), numbers.join(u' '))
                .arg(top)
                .arg(bottom);
        };

        const QList<int> struck = lineRows(plain, inkOf(text, room, box, false, true), left, right);
        QVERIFY2(!struck.isEmpty() && struck.first() > top && struck.last() < bottom,
            qPrintable(describe("strikethrough", struck)));

        const QList<int> underlined = lineRows(plain, inkOf(text, room, box, true, false), left, right);
        QVERIFY2(!underlined.isEmpty() && underlined.first() >= bottom,
            qPrintable(describe("underline", underlined)));
    }

private:
    QString settingsPath() const { return m_folder.filePath(QStringLiteral("sorvane.dat")); }
    QSize device(const QSize& size) const
    {
        return QSize(qRound(size.width() * m_ratio), qRound(size.height() * m_ratio));
    }

    QTemporaryDir m_folder;
    Layout m_layout;
    qreal m_ratio = 1;
};

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
