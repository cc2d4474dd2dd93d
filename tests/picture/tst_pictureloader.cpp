/*
 * Tests the picture loader end to end. initTestCase fills a temporary folder with pictures drawn
 * in code, some with an EXIF orientation spliced in. Each test then hands a path and a box size to
 * loadPicture and checks either the image it returns or the Failure it throws, comparing with Qt's
 * own QImageReader decode where pixels matter. Helpers near the top forge files whose headers lie,
 * such as sizes of 60000 × 60000 or a PNG chunk longer than the file, by patching bytes at their
 * format's fixed offsets. Several data functions read files that initTestCase wrote, so it must
 * run first, as QtTest does.
 */
#include "core/failure.h"
#include "libjpegwriter.h"
#include "picture/pictureheader.h"
#include "picture/pictureloader.h"
#include "processortime.h"
#include "testfiles.h"
#include "testpictures.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <future>
#include <jpeglib.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

const QString fixtures = QStringLiteral(SORVANE_TEST_DATA "/pictures/");
// Default box to load into; the doubled-screen rows ask for 642 × 482.
const QSize shownSize(321, 241);

// Red rising to the right, green rising downwards, blue falling to the right.
QImage gradient(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // Each channel spans 0 to 255 across its side: for a width of 3000, x = 1500 gives
            // 1500 × 255 / 2999 = 127 red and 128 blue.
            const int across = x * 255 / (size.width() - 1);
            line[x] = qRgb(across, y * 255 / (size.height() - 1), 255 - across);
        }
    }
    return image;
}

// A progressive JPEG as libjpeg writes it with its defaults, but for a restart marker every few
// blocks, as some cameras write them, or each colour's block means in a scan of its own.
QByteArray progressiveByLibjpeg(const QImage& picture, unsigned int restartInterval, bool scanPerColour)
{
    Encoding encoding;
    encoding.quality = 75;
    encoding.restartInterval = restartInterval;
    // Only these rows replace the writer's scan script; the others keep its default split of
    // scans.
    if (scanPerColour)
        encoding.script = eachColourInAScanOfItsOwn();
    return progressive(picture, encoding);
}

// The JPEG with an EXIF segment whose orientation says how to turn the stored picture to show it.
QByteArray withExifOrientation(const QByteArray& jpeg, quint16 orientation)
{
    // Big-endian TIFF header: byte order MM, the number 42, and the first directory at offset 8,
    // straight after it.
    QByteArray tiff("MM\0\x2a\0\0\0\x08", 8);
    tiff += QByteArray("\0\x01", 2); // one entry in the first directory
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8); // Orientation, a SHORT, one of them
    // The SHORT value fills the first two of the entry's four value bytes, high byte first; the
    // next two are padding.
    tiff += char(orientation >> 8);
    tiff += char(orientation & 0xFF);
    tiff += QByteArray(2, '\0');
    tiff += QByteArray(4, '\0'); // no next directory
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    // APP1 marker; its length counts its own two bytes plus the payload: 6 + 26 = 32 bytes of
    // payload give 34.
    QByteArray segment("\xFF\xE1", 2);
    segment += char((payload.size() + 2) >> 8);
    segment += char((payload.size() + 2) & 0xFF);
    segment += payload;
    // Spliced in just after the two-byte start-of-image marker, ahead of every other segment.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QByteArray read(const QString& path)
{
    QFile file(path);
    // qFatal ends the whole run rather than one test, since every caller needs these bytes to
    // build its fixtures.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("Cannot read %s", qPrintable(path));
    return file.readAll();
}

// Both writers overwrite two bytes in place; the offset must lie inside the array.
void putBigEndian16(QByteArray& bytes, qsizetype at, quint16 value)
{
    qToBigEndian(value, bytes.data() + at);
}
void putLittleEndian16(QByteArray& bytes, qsizetype at, quint16 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

// Small pictures whose headers claim 60000 × 60000 pixels: decoded, they would take 14 GB.
QByteArray jpegBomb()
{
    QByteArray bytes = encoded(quarters(QSize(16, 16)), "jpeg");
    // In a baseline frame header (FF C0) the height sits five bytes past the marker and the width
    // seven, both big-endian.
    const qsizetype frame = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    putBigEndian16(bytes, frame + 5, 60000);
    putBigEndian16(bytes, frame + 7, 60000);
    return bytes;
}

QByteArray bmpBomb()
{
    QByteArray bytes = encoded(quarters(QSize(16, 16)), "bmp");
    // In the bitmap's info header the signed little-endian width is at byte 18 and the height at
    // 22.
    qToLittleEndian(qint32(60000), bytes.data() + 18);
    qToLittleEndian(qint32(60000), bytes.data() + 22);
    return bytes;
}

QByteArray gifBomb()
{
    QByteArray bytes = read(fixtures + QStringLiteral("two-frames.gif"));
    // The GIF's logical screen width and height follow its six-byte signature; then the first
    // image descriptor, found by its ',' separator, gets the same at 5 and 7 past it, after its
    // left and top positions.
    putLittleEndian16(bytes, 6, 60000);
    putLittleEndian16(bytes, 8, 60000);
    const qsizetype image = bytes.indexOf(',');
    putLittleEndian16(bytes, image + 5, 60000);
    putLittleEndian16(bytes, image + 7, 60000);
    return bytes;
}

QByteArray pngBomb()
{
    QByteArray bytes = encoded(quarters(QSize(16, 16)), "png");
    // IHDR's width is at byte 16 and its height at 20.
    qToBigEndian(quint32(60000), bytes.data() + 16);
    qToBigEndian(quint32(60000), bytes.data() + 20);
    // The check sum covers IHDR's 4 type bytes and 13 data bytes, 12 to 28, and is stored at 29.
    // Recomputing it keeps the header valid, so the size is what gets refused and not a broken
    // check sum.
    qToBigEndian(crc32(bytes.mid(12, 17)), bytes.data() + 29);
    return bytes;
}

// A small PNG with an EXIF chunk after its header that claims `claimed` bytes and holds `held`,
// interlaced as its header says (the pixels then are not, but a decoder never gets that far).
QByteArray pngWithExifChunk(quint32 claimed, qsizetype held, bool interlaced)
{
    QByteArray bytes = encoded(quarters(QSize(16, 16)), "png");
    // Byte 28 is the interlace method, the last of IHDR's data.
    bytes[28] = interlaced ? 1 : 0;
    qToBigEndian(crc32(bytes.mid(12, 17)), bytes.data() + 29);
    // Chunk head: the claimed length, then the type. The held bytes follow with no check sum of
    // their own, so the next four bytes come from the chunk after it.
    QByteArray chunk(8, '\0');
    qToBigEndian(claimed, chunk.data());
    chunk.replace(4, 4, "eXIf");
    chunk += QByteArray(held, 'x');
    // Inserted at 33, just past IHDR's check sum and ahead of the pixel data.
    return bytes.insert(33, chunk);
}

// The largest difference of a colour channel between two pictures of the same size.
int worstDifference(const QImage& ours, const QImage& theirs)
{
    if (ours.size() != theirs.size())
        return 256;
    int worst = 0;
    for (int y = 0; y < ours.height(); ++y) {
        for (int x = 0; x < ours.width(); ++x) {
            const QRgb a = ours.pixel(x, y);
            const QRgb b = theirs.pixel(x, y);
            worst = std::max(
                { worst, qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b)) });
        }
    }
    return worst;
}

void compareColor(const QImage& image, const QPoint& at, const QColor& expected)
{
    const QColor actual = image.pixelColor(at);
    // The distance is summed over the three channels: a pixel of (230, 20, 20) against red is 25 +
    // 20 + 20 = 65 off and fails.
    const int distance = qAbs(actual.red() - expected.red()) + qAbs(actual.green() - expected.green())
        + qAbs(actual.blue() - expected.blue());
    QVERIFY2(distance < 60,
        qPrintable(QStringLiteral("%1 at (%2, %3), expected %4")
                       .arg(actual.name())
                       .arg(at.x())
                       .arg(at.y())
                       .arg(expected.name())));
}

void compareQuarters(const QImage& image, const QColor& topLeft, const QColor& topRight,
    const QColor& bottomLeft, const QColor& bottomRight)
{
    const int w = image.width();
    const int h = image.height();
    // Samples the centre of each quarter: for 321 × 241 these are (80, 60), (240, 60), (80, 180)
    // and (240, 180).
    compareColor(image, QPoint(w / 4, h / 4), topLeft);
    compareColor(image, QPoint(w * 3 / 4, h / 4), topRight);
    compareColor(image, QPoint(w / 4, h * 3 / 4), bottomLeft);
    compareColor(image, QPoint(w * 3 / 4, h * 3 / 4), bottomRight);
}

} // namespace

// Each private slot is a test, and a slot ending in _data supplies the rows of the test of the
// same name. Every file lives in m_folder, which lasts as long as the object, so files from one
// step stay for the next.
class TestPictureLoader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Every fixture below is written into this folder, so nothing can run without it.
        QVERIFY(m_folder.isValid());
        const QImage picture = quarters(QSize(200, 150));
        writeBytes(path("quarters.bmp"), encoded(picture, "bmp"));
        writeBytes(path("quarters.png"), encoded(picture, "png"));
        writeBytes(path("quarters.jpg"), encoded(picture, "jpeg"));
        writeBytes(path("upper-case.JPG"), encoded(picture, "jpeg"));
        // A 48-megapixel photograph, as phones take them, once as stored and once stored on its side.
        const QByteArray large = encoded(quarters(QSize(8000, 6000)), "jpeg");
        writeBytes(path("large.jpg"), large);
        writeBytes(path("large-on-its-side.jpg"), withExifOrientation(large, 6));
        // QImageReader's size comes from the header alone, confirming the fixture really claims
        // 8000 × 6000.
        QCOMPARE(QImageReader(path("large.jpg")).size(), QSize(8000, 6000));
        // Progressive, as many cameras and editors save them: shown from the first scans' block means.
        const QByteArray progressive = encoded(quarters(QSize(4000, 3000)), "jpeg", true);
        writeBytes(path("progressive.jpg"), progressive);
        writeBytes(path("progressive-on-its-side.jpg"), withExifOrientation(progressive, 6));
        writeBytes(path("progressive-upside-down.jpg"), withExifOrientation(progressive, 3));
        writeBytes(path("small-progressive.jpg"), encoded(picture, "jpeg", true));
        writeBytes(path("on-its-side.jpg"), withExifOrientation(encoded(picture, "jpeg"), 6));
        writeBytes(path("upside-down.jpg"), withExifOrientation(encoded(picture, "jpeg"), 3));
    }

    // An empty name yields a null image instead of a Failure.
    void emptyNameGivesTheEmptyPicture() { QVERIFY(loadPicture(QString(), shownSize).isNull()); }

    void readsPicturesAtTheSizeShown_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("size");
        QTest::newRow("bitmap") << path("quarters.bmp") << shownSize;
        QTest::newRow("PNG") << path("quarters.png") << shownSize;
        QTest::newRow("JPEG") << path("quarters.jpg") << shownSize;
        QTest::newRow("JPEG in capitals") << path("upper-case.JPG") << shownSize;
        QTest::newRow("JPEG on a doubled screen") << path("quarters.jpg") << shownSize * 2;
        QTest::newRow("48-megapixel JPEG") << path("large.jpg") << shownSize;
        // The result must fill the box exactly with all four quarters still in place, so the
        // aspect ratio is not kept.
        QTest::newRow("JPEG squeezed into a tall box") << path("quarters.jpg") << QSize(30, 200);
        QTest::newRow("progressive JPEG") << path("progressive.jpg") << shownSize;
        QTest::newRow("progressive JPEG in a tall box") << path("progressive.jpg") << QSize(30, 200);
        QTest::newRow("progressive JPEG on a doubled screen") << path("progressive.jpg") << shownSize * 2;
        QTest::newRow("progressive JPEG smaller than shown") << path("small-progressive.jpg") << shownSize;
    }

    void readsPicturesAtTheSizeShown()
    {
        QFETCH(QString, file);
        QFETCH(QSize, size);
        const QImage image = loadPicture(file, size);
        // The format must be RGB32 even for sources stored in other formats.
        QCOMPARE(image.size(), size);
        QCOMPARE(image.format(), QImage::Format_RGB32);
        compareQuarters(image, Qt::red, Qt::green, Qt::blue, Qt::white);
    }

    void turnsPicturesUprightAsTheirExifSays_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<QColor>>("expected");
        // Orientation 6 shows the stored picture turned a quarter clockwise; 3 turns it half round.
        const QList<QColor> quarterTurn { Qt::blue, Qt::red, Qt::white, Qt::green };
        QTest::newRow("on its side") << path("on-its-side.jpg") << shownSize << quarterTurn;
        // The size asked for is the size after turning, and it must come back exactly.
        QTest::newRow("on its side, tall box") << path("on-its-side.jpg") << QSize(60, 200) << quarterTurn;
        QTest::newRow("48 megapixels on its side")
            << path("large-on-its-side.jpg") << shownSize << quarterTurn;
        QTest::newRow("progressive on its side")
            << path("progressive-on-its-side.jpg") << shownSize << quarterTurn;
        QTest::newRow("progressive upside down") << path("progressive-upside-down.jpg") << shownSize
                                                 << QList<QColor> { Qt::white, Qt::blue, Qt::green, Qt::red };
        QTest::newRow("upside down") << path("upside-down.jpg") << shownSize
                                     << QList<QColor> { Qt::white, Qt::blue, Qt::green, Qt::red };
    }

    void turnsPicturesUprightAsTheirExifSays()
    {
        QFETCH(QString, file);
        QFETCH(QSize, size);
        QFETCH(QList<QColor>, expected);
        const QImage image = loadPicture(file, size);
        QCOMPARE(image.size(), size);
        compareQuarters(image, expected[0], expected[1], expected[2], expected[3]);
    }

    void progressiveJpegLooksAsTheFullDecoderShowsIt_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QSize>("size");
        QTest::newRow("colour") << gradient(QSize(3000, 2000)) << shownSize;
        // Neither side is a multiple of the 8 × 8 JPEG block, and neither is the box's.
        QTest::newRow("colour, odd sizes") << gradient(QSize(2999, 2001)) << QSize(123, 77);
        // A single-channel picture, written as a grey JPEG.
        QTest::newRow("grey") << gradient(QSize(3000, 2000)).convertToFormat(QImage::Format_Grayscale8)
                              << shownSize;
    }

    void progressiveJpegWrittenByLibjpeg_data()
    {
        QTest::addColumn<uint>("interval");
        QTest::addColumn<bool>("scanPerColour");
        // Interval 1 puts a restart marker after every block.
        QTest::newRow("restart every block") << 1u << false;
        QTest::newRow("restart every 7 blocks") << 7u << false;
        QTest::newRow("restart every 1000 blocks") << 1000u << false;
        QTest::newRow("a scan per colour") << 0u << true;
        QTest::newRow("a scan per colour, restart every 5 blocks") << 5u << true;
    }

    void progressiveJpegWrittenByLibjpeg()
    {
        QFETCH(uint, interval);
        QFETCH(bool, scanPerColour);
        // Each row overwrites the same file.
        writeBytes(
            path("libjpeg.jpg"), progressiveByLibjpeg(gradient(QSize(2700, 2000)), interval, scanPerColour));
        const QImage image = loadPicture(path("libjpeg.jpg"), shownSize);
        // Reference: Qt decodes every scan, then scales smoothly to the box and converts to RGB32
        // to match.
        const QImage full = QImageReader(path("libjpeg.jpg"))
                                .read()
                                .scaled(shownSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_RGB32);
        const int worst = worstDifference(image, full);
        // No channel of any pixel may be more than 12 levels from the reference.
        QVERIFY2(worst <= 12, qPrintable(QStringLiteral("a pixel is %1 levels off").arg(worst)));
    }

    // Every pixel within a few levels of what decoding every scan and scaling gives.
    void progressiveJpegLooksAsTheFullDecoderShowsIt()
    {
        QFETCH(QImage, picture);
        QFETCH(QSize, size);
        writeBytes(path("gradient.jpg"), encoded(picture, "jpeg", true));
        const QImage image = loadPicture(path("gradient.jpg"), size);
        QCOMPARE(image.size(), size);
        // The reference comes from reading the same file, so the JPEG's own loss is shared and
        // only the loader's shortcut is measured.
        QImage full = QImageReader(path("gradient.jpg")).read();
        full = full.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                   .convertToFormat(QImage::Format_RGB32);
        const int worst = worstDifference(image, full);
        QVERIFY2(worst <= 12, qPrintable(QStringLiteral("a pixel is %1 levels off").arg(worst)));
    }

    void readsTheFirstFrameOfAnAnimatedGif()
    {
        // Two 16 × 12 frames: red, then blue.
        const QImage image = loadPicture(fixtures + QStringLiteral("two-frames.gif"), shownSize);
        QCOMPARE(image.size(), shownSize);
        // If the frame has alpha, it must come back premultiplied, as the transparency test also
        // asks.
        QVERIFY(!image.hasAlphaChannel() || image.format() == QImage::Format_ARGB32_Premultiplied);
        // All four quarters red means the second, blue frame never shows.
        compareQuarters(image, Qt::red, Qt::red, Qt::red, Qt::red);
    }

    void keepsTransparency()
    {
        QImage picture(40, 30, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        writeBytes(path("transparent.png"), encoded(picture, "png"));
        const QImage image = loadPicture(path("transparent.png"), shownSize);
        // Transparency survives as premultiplied ARGB32; (100, 100) lies inside the 321 × 241 box.
        QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(image.pixelColor(100, 100).alpha(), 0);
    }

    void largeJpegIsQuick()
    {
        // Decoded at the size shown it takes a tenth of a second here; the bound only catches a
        // decoder that has gone back to the whole picture, or worse.
        const qint64 before = threadProcessorMs();
        // Only the time matters here, so the picture is dropped.
        loadPicture(path("large.jpg"), shownSize);
        const qint64 took = threadProcessorMs() - before;
        QVERIFY2(took < 3000, qPrintable(QStringLiteral("took %1 ms of processor time").arg(took)));
    }

    // The 48-megapixel progressive JPEG took most of a second when every scan was decoded. A scene
    // like a photograph's, of grain and edges, has far more coefficients to skip than flat colours.
    void largeProgressiveJpegIsQuick()
    {
        const QImage scene = scenery(QSize(8000, 6000));
        writeBytes(path("large-progressive.jpg"), encoded(scene, "jpeg", true));
        const qint64 before = threadProcessorMs();
        const QImage image = loadPicture(path("large-progressive.jpg"), shownSize);
        const qint64 took = threadProcessorMs() - before;
        QCOMPARE(image.size(), shownSize);
        // Compared with the scene itself rather than a decode, so JPEG loss counts as well; hence
        // a mean bound instead of a worst one.
        const QImage expected = scene.scaled(shownSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        qint64 difference = 0;
        for (int y = 0; y < shownSize.height(); ++y)
            for (int x = 0; x < shownSize.width(); ++x) {
                const QRgb seen = image.pixel(x, y);
                const QRgb wanted = expected.pixel(x, y);
                difference += qAbs(qRed(seen) - qRed(wanted)) + qAbs(qGreen(seen) - qGreen(wanted))
                    + qAbs(qBlue(seen) - qBlue(wanted));
            }
        // The mean is over 321 × 241 × 3 = 232083 channel samples.
        const double meanDifference = double(difference) / (3.0 * shownSize.width() * shownSize.height());
        QVERIFY2(meanDifference < 6, qPrintable(QString::number(meanDifference)));
        qInfo("48-megapixel progressive photograph: %lld ms of processor time", took);
#ifndef SORVANE_SANITIZED
        // Sanitizers slow the block reader several times over; the bench holds the strict figure.
        QVERIFY2(took < 400, qPrintable(QStringLiteral("took %1 ms of processor time").arg(took)));
#endif
    }

    void refusesWhatIsNoPicture_data()
    {
        QTest::addColumn<QString>("file");
        const QByteArray jpeg = read(path("quarters.jpg"));
        const QByteArray progressive = read(path("progressive.jpg"));
        // Offset of the first start-of-scan marker.
        const qsizetype firstScan = progressive.indexOf(QByteArray("\xFF\xDA", 2));
        // Ends 200 bytes into the first scan's data.
        writeBytes(path("progressive-cut-in-first-scan.jpg"), progressive.left(firstScan + 200));
        writeBytes(path("progressive-cut-in-half.jpg"), progressive.left(progressive.size() / 2));
        writeBytes(path("progressive-without-end.jpg"), progressive.left(progressive.size() - 2));
        QByteArray wrongCode = progressive;
        // Writes a marker where entropy-coded data of the first scan should be.
        wrongCode[firstScan + 40] = char(0xFF);
        wrongCode[firstScan + 41] = char(0xC8);
        writeBytes(path("progressive-marker-in-first-scan.jpg"), wrongCode);
        const QByteArray gif = read(fixtures + QStringLiteral("two-frames.gif"));
        writeBytes(path("half.jpg"), jpeg.left(jpeg.size() / 2));
        writeBytes(path("all-but-the-end.jpg"), jpeg.left(jpeg.size() - 2));
        // Only the first 20 bytes, far short of any frame header.
        writeBytes(path("header-only.jpg"), jpeg.left(20));
        // Past the first frame's descriptor, into its picture data.
        writeBytes(path("cut.gif"), gif.left(gif.indexOf(',') + 14));
        writeBytes(path("notes.txt"), "Not a picture\r\n");
        writeBytes(path("text-named.jpg"), "Not a picture either\r\n");
        writeBytes(path("empty.jpg"), QByteArray());
        writeBytes(path("bomb.jpg"), jpegBomb());
        writeBytes(path("bomb.bmp"), bmpBomb());
        writeBytes(path("bomb.gif"), gifBomb());
        writeBytes(path("bomb.png"), pngBomb());
        // A folder whose name ends like a JPEG must be refused like any other non-picture.
        QDir(m_folder.path()).mkdir(QStringLiteral("folder.jpg"));

        QTest::newRow("missing file") << path("missing.jpg");
        QTest::newRow("JPEG cut in half") << path("half.jpg");
        QTest::newRow("JPEG without its end marker") << path("all-but-the-end.jpg");
        QTest::newRow("JPEG header only") << path("header-only.jpg");
        QTest::newRow("GIF cut in its first frame") << path("cut.gif");
        QTest::newRow("progressive JPEG cut in its first scan") << path("progressive-cut-in-first-scan.jpg");
        QTest::newRow("progressive JPEG cut in half") << path("progressive-cut-in-half.jpg");
        QTest::newRow("progressive JPEG without its end marker") << path("progressive-without-end.jpg");
        QTest::newRow("progressive JPEG with a marker in its first scan")
            << path("progressive-marker-in-first-scan.jpg");
        QTest::newRow("text file") << path("notes.txt");
        QTest::newRow("text file named as a JPEG") << path("text-named.jpg");
        QTest::newRow("empty file") << path("empty.jpg");
        QTest::newRow("folder") << path("folder.jpg");
        QTest::newRow("JPEG claiming 60000 x 60000") << path("bomb.jpg");
        QTest::newRow("bitmap claiming 60000 x 60000") << path("bomb.bmp");
        QTest::newRow("GIF claiming 60000 x 60000") << path("bomb.gif");
        QTest::newRow("PNG claiming 60000 x 60000") << path("bomb.png");
    }

    void refusesWhatIsNoPicture()
    {
        QFETCH(QString, file);
        // The time bound also checks that bombs are refused from their headers and not after
        // trying to decode them.
        const qint64 before = threadProcessorMs();
        try {
            const QImage image = loadPicture(file, shownSize);
            QFAIL(
                qPrintable(QStringLiteral("gave a %1 × %2 picture").arg(image.width()).arg(image.height())));
        } catch (const Failure& failure) {
            // Every refusal must name the file it refused.
            QVERIFY2(failure.description().contains(file), qPrintable(failure.description()));
        }
        const qint64 took = threadProcessorMs() - before;
        QVERIFY2(took < 3000, qPrintable(QStringLiteral("took %1 ms of processor time").arg(took)));
    }

    // A refusal names the bound the picture is beyond: the memory a whole decode would take, or the
    // time, for a picture read a row at a time in little memory.
    void refusalNamesItsBound_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("ending");
        // Rewritten here so that these rows do not depend on refusesWhatIsNoPicture_data having
        // run first.
        writeBytes(path("bomb.gif"), gifBomb());
        writeBytes(path("bomb.png"), pngBomb());
        QTest::newRow("GIF claiming 60000 x 60000")
            << path("bomb.gif") << QStringLiteral("60000 × 60000 pixels would take 13732 MB.");
        QTest::newRow("PNG claiming 60000 x 60000")
            << path("bomb.png") << QStringLiteral("60000 × 60000 pixels would take too long to decode.");
    }

    void refusalNamesItsBound()
    {
        QFETCH(QString, file);
        QFETCH(QString, ending);
        try {
            loadPicture(file, shownSize);
            QFAIL("The picture was not refused");
        } catch (const Failure& failure) {
            QVERIFY2(failure.description().endsWith(ending), qPrintable(failure.description()));
        }
    }

    // A chunk that claims more than the file holds is found from its head, before a decoder
    // allocates what it claims (libpng does, for an EXIF chunk: 432 MB for a file of 500 bytes).
    void pngChunkPastTheEnd_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("cutOff");
        const QByteArray whole = encoded(quarters(QSize(16, 16)), "png");
        QTest::newRow("as written") << whole << false;
        QTest::newRow("claiming 432 MB") << pngWithExifChunk(0x1B000000, 40, false) << true;
        QTest::newRow("claiming 432 MB, interlaced") << pngWithExifChunk(0x1B000000, 40, true) << true;
        // The file ends with the chunk: its head, 40 bytes and 4 of check sum.
        const qsizetype chunkEnd = 33 + 8 + 40 + 4;
        // A claim of 40 fits: data and check sum end exactly at byte 85.
        QTest::newRow("to the end exactly") << pngWithExifChunk(40, 40, false).left(chunkEnd) << false;
        // A claim of 41 needs 41 + 4 bytes past the head, one more than the file holds.
        QTest::newRow("a byte past the end") << pngWithExifChunk(41, 40, false).left(chunkEnd) << true;
        QByteArray afterPixels = whole;
        // Removes the 12-byte IEND chunk: its zero length, its type and its check sum.
        afterPixels.chop(12);
        // Appends the EXIF chunk's 8-byte head and 40 bytes, so the file ends in a 432 MB claim
        // after the pixel data.
        afterPixels += pngWithExifChunk(0x1B000000, 40, false).mid(33, 48);
        QTest::newRow("after the pixels, left to the decoder") << afterPixels << false;
    }

    void pngChunkPastTheEnd()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, cutOff);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        const PictureHeader header = readPictureHeader(buffer);
        QCOMPARE(header.format(), PictureFormat::Png);
        // cutOff comes from the header reader alone, before any decoder is involved.
        QCOMPARE(std::get<PngHeader>(header.details).cutOff, cutOff);
        // Reading the header must leave the device at its start, so the same device can then be
        // decoded from byte 0.
        QCOMPARE(buffer.pos(), 0);
        if (!cutOff)
            return;
        const QString file = path("cut-off.png");
        writeBytes(file, bytes);
        try {
            loadPicture(file, shownSize);
            QFAIL("The picture was not refused");
        } catch (const Failure& failure) {
            // The refusal for a cut-off file must match this message word for word.
            QCOMPARE(failure.description(), QStringLiteral("The picture file %1 is cut off.").arg(file));
        }
    }

    void refusesANamedPipeAtOnce()
    {
        const QString pipe = path("pipe.jpg");
        // The pipe has no writer, so opening it to read would wait until one appears.
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        // Loads on another thread so that a blocked open cannot hang the test itself.
        auto loading = std::async(std::launch::async, [&pipe] {
            try {
                loadPicture(pipe, shownSize);
                return QStringLiteral("gave a picture");
            } catch (const Failure&) {
                return QString();
            }
        });
        if (loading.wait_for(std::chrono::seconds(3)) != std::future_status::ready) {
            // Let the blocked open go on, so that the test can end and tell.
            const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            loading.wait();
            if (writer >= 0)
                ::close(writer);
            QFAIL("waited for the pipe");
        }
        const QString outcome = loading.get();
        QVERIFY2(outcome.isEmpty(), qPrintable(outcome));
    }

    void closesTheFileWhetherItLoadsOrNot_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("loads");
        const QByteArray jpeg = read(path("quarters.jpg"));
        const QByteArray progressive = read(path("progressive.jpg"));
        writeBytes(path("closed-half.jpg"), jpeg.left(jpeg.size() / 2));
        writeBytes(path("closed-progressive-half.jpg"), progressive.left(progressive.size() / 2));
        writeBytes(path("closed-notes.txt"), "Not a picture\r\n");
        QTest::newRow("bitmap") << path("quarters.bmp") << true;
        QTest::newRow("PNG") << path("quarters.png") << true;
        QTest::newRow("JPEG") << path("quarters.jpg") << true;
        QTest::newRow("progressive JPEG") << path("progressive.jpg") << true;
        QTest::newRow("JPEG cut in half") << path("closed-half.jpg") << false;
        QTest::newRow("progressive JPEG cut in half") << path("closed-progressive-half.jpg") << false;
        QTest::newRow("text file") << path("closed-notes.txt") << false;
    }

    // A clock that changes its picture now and then must not run out of files over the months.
    void closesTheFileWhetherItLoadsOrNot()
    {
        QFETCH(QString, file);
        QFETCH(bool, loads);
        // Descriptors open before loading, to compare against afterwards.
        const QStringList openBefore = openDescriptors();
        bool loaded = true;
        try {
            loadPicture(file, shownSize);
        } catch (const Failure&) {
            loaded = false;
        }
        QCOMPARE(loaded, loads);
        // An empty string means no descriptor opened by the load is still open.
        QCOMPARE(leftOpenSince(openBefore), QString());
    }

private:
    QString path(const char* name) const
    {
        // Full path of a file in the temporary folder.
        return m_folder.filePath(QString::fromUtf8(name));
    }

    // Removed with its contents when the test object is destroyed.
    QTemporaryDir m_folder;
};

// Runs the tests under a QCoreApplication with no GUI; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestPictureLoader)
#include "tst_pictureloader.moc"
