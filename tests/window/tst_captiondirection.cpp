#include "core/captiontext.h"
#include "screen/screencolor.h"
#include "window/application.h"
#include "window/captionfont.h"
#include "window/captionlabel.h"
#include "window/form1.h"
#include "windowfixtures.h"

#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextOption>

// The captions under desktops whose language or date format reads right to left. Each run states
// the layout the desktop's language gives and the direction its dates read in, in
// SORVANE_TEST_LAYOUT and SORVANE_TEST_DATE_DIRECTION ("LeftToRight" or "RightToLeft").

namespace {

const QColor ink(0, 0, 0);

Qt::LayoutDirection directionFromEnvironment(const char* name)
{
    const QString value = qEnvironmentVariable(name);
    if (value == QLatin1String("LeftToRight"))
        return Qt::LeftToRight;
    if (value == QLatin1String("RightToLeft"))
        return Qt::RightToLeft;
    qFatal("%s must be LeftToRight or RightToLeft, not '%s'; tests/CMakeLists.txt sets it for each run", name,
        qPrintable(value));
}

QString directionName(Qt::LayoutDirection direction)
{
    return direction == Qt::RightToLeft ? QStringLiteral("right to left") : QStringLiteral("left to right");
}

// The left-most and right-most columns of a box that differ from the background.
struct InkColumns {
    int left = -1;
    int right = -1;
};

InkColumns inkColumns(const QImage& shot, const QRect& box, const QColor& background)
{
    InkColumns columns;
    for (int x = box.left(); x <= box.right(); ++x)
        for (int y = box.top(); y <= box.bottom(); ++y)
            if (shot.pixelColor(x, y) != background) {
                if (columns.left < 0)
                    columns.left = x;
                columns.right = x;
                break;
            }
    return columns;
}

// The text starts at the box's left edge: its first ink column is the edge or the letter's own
// side bearing away from it. The text must be narrower than the box, or a text pushed against
// the right edge would start at the left edge too.
void verifyStartsAtLeftEdge(
    const QImage& shot, const QRect& box, const QColor& background, const QString& text)
{
    const InkColumns columns = inkColumns(shot, box, background);
    const QString where = QStringLiteral("'%1' in the box from x=%2 to %3 has ink from x=%4 to %5")
                              .arg(text)
                              .arg(box.left())
                              .arg(box.right())
                              .arg(columns.left)
                              .arg(columns.right);
    QVERIFY2(columns.left >= 0, qPrintable(where + QStringLiteral(": nothing was drawn")));
    QVERIFY2(columns.right - columns.left < box.width() - 8,
        qPrintable(where + QStringLiteral(": too wide to tell the alignment")));
    QVERIFY2(columns.left <= box.left() + 2,
        qPrintable(where + QStringLiteral(": it does not start at the left edge")));
}

// The text as a caption of the starting style reads it in the given direction, from the left edge
// of its box.
QImage referenceRendering(const QString& text, Qt::LayoutDirection direction, const QRect& box,
    const QImage& like, const QColor& background = Qt::white, const QColor& pen = ink)
{
    QImage image(box.size(), like.format());
    image.setDevicePixelRatio(like.devicePixelRatio());
    image.fill(background);
    QPainter painter(&image);
    painter.setFont(captionFont(CaptionStyle()));
    painter.setPen(pen);
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignTop);
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    painter.drawText(QRectF(image.rect()), text, option);
    return image;
}

// The text is drawn as the date's own direction reads it, from the box's left edge. With
// mustShowOrder, the text must also look different read the other way round, so that the
// comparison tells the directions apart: a date and weekday on one line do, a line each may not.
void verifyReadsInOwnDirection(const QImage& shot, const QRect& box, const QString& text, bool mustShowOrder,
    const QColor& background = Qt::white, const QColor& pen = ink)
{
    const Qt::LayoutDirection own = directionFromEnvironment("SORVANE_TEST_DATE_DIRECTION");
    const Qt::LayoutDirection other = own == Qt::RightToLeft ? Qt::LeftToRight : Qt::RightToLeft;
    const QImage caption = shot.copy(box);
    const QImage expected = referenceRendering(text, own, box, caption, background, pen);
    if (mustShowOrder)
        QVERIFY2(referenceRendering(text, other, box, caption, background, pen) != expected,
            qPrintable(QStringLiteral("'%1' looks the same in both directions").arg(text)));
    QVERIFY2(caption == expected,
        qPrintable(QStringLiteral("'%1' is not drawn reading %2 from the box's left edge")
                       .arg(text, directionName(own))));
}

} // namespace

class TestCaptionDirection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        setUpApplication(*qApp);
        // Without the desktop's layout really flipped, the tests below would prove nothing.
        QCOMPARE(QGuiApplication::layoutDirection(), directionFromEnvironment("SORVANE_TEST_LAYOUT"));
        QVERIFY(m_folder.isValid());
    }

    void captionsStartAtTheirBoxesLeftEdge_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::newRow("morning") << QTime(9, 5);
        QTest::newRow("afternoon") << QTime(15, 7);
    }

    void captionsStartAtTheirBoxesLeftEdge()
    {
        QFETCH(QTime, time);
        const CaptionLocale locale = CaptionLocale::from(QLocale::system());
        CaptionBench bench;
        bench.time.Caption = timeText(time, locale);
        // Monday's name is short enough in every language here to leave room on its right.
        bench.date.Caption = dateText(QDate(2000, 1, 3), locale);
        const QImage shot = bench.shot();
        verifyStartsAtLeftEdge(shot, label1Box, Qt::white, bench.time.Caption);
        verifyStartsAtLeftEdge(shot, label2Box, Qt::white, bench.date.Caption);
    }

    void dateReadsInItsOwnOrder_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("mustShowOrder");
        // Every weekday name, from Monday 3 January 2000; Monday's fits on one line in every
        // language run here.
        for (int day = 0; day < 7; ++day) {
            const QDate date = QDate(2000, 1, 3).addDays(day);
            QTest::addRow("%s", qPrintable(date.toString(Qt::ISODate))) << date << (day == 0);
        }
    }

    // Drawn as the date's own direction reads it, from the box's left edge, whatever the layout.
    void dateReadsInItsOwnOrder()
    {
        QFETCH(QDate, date);
        QFETCH(bool, mustShowOrder);
        CaptionBench bench;
        bench.date.Caption = dateText(date, CaptionLocale::from(QLocale::system()));
        verifyReadsInOwnDirection(bench.shot(), label2Box, bench.date.Caption, mustShowOrder);
    }

    // The clock window itself, with today's date and the time of the first tick.
    void windowCaptionsStartAtTheirBoxesLeftEdge()
    {
        Form1 window(m_folder.filePath(QStringLiteral("sorvane.dat")));
        QTRY_VERIFY(
            window.state().Label1.Caption.startsWith(u'A') || window.state().Label1.Caption.startsWith(u'P'));
        const QImage shot = window.grab().toImage();
        const QColor face = window.palette().color(QPalette::Window);
        verifyStartsAtLeftEdge(shot, label1Box, face, window.state().Label1.Caption);
        // Some weekday names fill the date's box, so the date is compared whole.
        verifyReadsInOwnDirection(shot, label2Box, window.state().Label2.Caption, false, face,
            toQColor(window.state().Label2.style.foreColor, window.label2()->palette()));
    }

private:
    QTemporaryDir m_folder;
};

QTEST_MAIN(TestCaptionDirection)
#include "tst_captiondirection.moc"
