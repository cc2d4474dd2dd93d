/*
 * Tests that loading a picture stays bounded and correct, against files written into a temporary
 * folder. Some files are genuinely large and some are small files whose headers are patched to
 * claim huge sizes. The slots check loadPicture, loadsQuickly, readPictureHeader and
 * PictureLoading against these files. Memory, processor time and read calls are measured by a
 * separate helper process that costOf starts, so each load is counted on its own. initTestCase
 * must run first, because it writes the warm-up and large files that later rows name, while two of
 * the data functions write their claiming files themselves. The PictureLoading tests pass in a
 * replacement load function to control how long a load runs and whether it throws.
 */
#include "core/failure.h"
#include "picture/pictureheader.h"
#include "picture/pictureloader.h"
#include "picture/pictureloading.h"
#include "testfiles.h"
#include "testpictures.h"

#include <QBuffer>
#include <QColor>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QtEndian>

#include <png.h>
#include <webp/encode.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

// The size every load asks for; compareQuarters checks loaded pictures against it.
const QSize shownSize(321, 241);
// The memory bound in KiB, 65 536 KiB or 64 MiB, compared with Cost::addedKib.
constexpr qint64 mostKib = 64 * 1024;

// A large PNG of quarters written row by row, as a raw converter writes one, without holding it whole.
void writeLargePng(const QString& path, const QSize& size, int depth)
{
    // The path is passed in the file system's encoding; a file that cannot be opened stops the
    // whole test run.
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        qFatal("Cannot write %s", qPrintable(path));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, and a fixture that cannot be written stops the
    // run.
    if (setjmp(png_jmpbuf(png)))
        qFatal("libpng could not write %s", qPrintable(path));
    png_init_io(png, file);
    // Level 1 keeps the writing of two 48-megapixel files fast at the cost of file size.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(size.width()), png_uint_32(size.height()), depth, PNG_COLOR_TYPE_RGB,
        PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Bytes per channel: 1 at depth 8 and 2 at depth 16, so a 16-bit row of 8000 pixels is 8000 ×
    // 3 × 2 = 48 000 bytes.
    const int bytes = depth / 8;
    std::vector<png_byte> row(size_t(size.width()) * 3 * bytes);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QRgb pixel = quarterAt(x, y, size);
            const int channels[] = { qRed(pixel), qGreen(pixel), qBlue(pixel) };
            // At depth 16 both bytes of a channel get the same 8-bit value, so 0x80 becomes 0x8080
            // and scales back exactly to the 8-bit colour.
            for (int c = 0; c < 3; ++c)
                for (int b = 0; b < bytes; ++b)
                    row[size_t((x * 3 + c) * bytes + b)] = png_byte(channels[c]);
        }
        png_write_row(png, row.data());
    }
    // Finishes the image and frees libpng's state before the file is closed.
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

QByteArray webp(const QImage& picture, bool lossless)
{
    // Format_ARGB32 keeps each pixel as a native-endian 32-bit word, which on a little-endian
    // machine lies in memory as blue, green, red, alpha, the order the BGRA encoders read.
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    uint8_t* output = nullptr;
    // Lossy pictures are encoded at quality 80. A length of zero means libwebp failed, and the
    // test stops instead of writing an empty fixture.
    const size_t length = lossless ? WebPEncodeLosslessBGRA(image.constBits(), image.width(), image.height(),
                              int(image.bytesPerLine()), &output)
                                   : WebPEncodeBGRA(image.constBits(), image.width(), image.height(),
                                       int(image.bytesPerLine()), 80, &output);
    if (length == 0)
        qFatal("libwebp could not encode a test picture");
    // The encoder's buffer is copied into the QByteArray before WebPFree releases it.
    const QByteArray bytes(reinterpret_cast<const char*>(output), qsizetype(length));
    WebPFree(output);
    return bytes;
}

// Small files whose headers claim a picture of the given size.
QByteArray jpegClaiming(const QSize& claim, bool progressive)
{
    // A real 96 × 96 picture is encoded and only the size in its frame header is overwritten, so
    // the file stays small while its header claims the given size.
    QByteArray bytes = encoded(quarters(QSize(96, 96)), "jpeg", progressive);
    // The marker differs between progressive and baseline frames. After it come a two-byte length
    // and a one-byte precision, so the big-endian height sits at +5 and the width at +7.
    const qsizetype frame = bytes.indexOf(QByteArray(progressive ? "\xFF\xC2" : "\xFF\xC0", 2));
    qToBigEndian(quint16(claim.height()), bytes.data() + frame + 5);
    qToBigEndian(quint16(claim.width()), bytes.data() + frame + 7);
    return bytes;
}

QByteArray pngClaiming(const QSize& claim, QImage::Format format)
{
    // A 16 × 16 PNG whose IHDR chunk is rewritten: the width is at byte 16 and the height at 20,
    // after the 8-byte signature and the chunk's length and type.
    QByteArray bytes = encoded(quarters(QSize(16, 16)).convertToFormat(format), "png");
    qToBigEndian(quint32(claim.width()), bytes.data() + 16);
    qToBigEndian(quint32(claim.height()), bytes.data() + 20);
    // The chunk's CRC covers its type and 13 data bytes, bytes 12 to 28, and is stored at 29.
    // Without recomputing it, the file would fail on its checksum before its size was ever judged.
    qToBigEndian(crc32(bytes.mid(12, 17)), bytes.data() + 29);
    return bytes;
}

QByteArray gifClaiming(const QSize& claim)
{
    QFile fixture(QStringLiteral(SORVANE_TEST_DATA "/pictures/two-frames.gif"));
    if (!fixture.open(QIODevice::ReadOnly))
        qFatal("Cannot read the GIF fixture");
    QByteArray bytes = fixture.readAll();
    // Bytes 6 and 8 hold the logical screen's width and height, little-endian.
    qToLittleEndian(quint16(claim.width()), bytes.data() + 6);
    qToLittleEndian(quint16(claim.height()), bytes.data() + 8);
    // The first ',' in the bytes is taken as the image descriptor's start. Left and top follow it,
    // so its width lies at +5 and its height at +7, and only that descriptor is changed.
    const qsizetype image = bytes.indexOf(',');
    qToLittleEndian(quint16(claim.width()), bytes.data() + image + 5);
    qToLittleEndian(quint16(claim.height()), bytes.data() + image + 7);
    return bytes;
}

QByteArray bmpClaiming(const QSize& claim)
{
    // Bytes 18 and 22 hold the info header's signed width and height, little-endian.
    QByteArray bytes = encoded(quarters(QSize(16, 16)), "bmp");
    qToLittleEndian(qint32(claim.width()), bytes.data() + 18);
    qToLittleEndian(qint32(claim.height()), bytes.data() + 22);
    return bytes;
}

// A lossy WebP's key frame keeps its size at 26 and 28, fourteen bits each.
QByteArray webpClaiming(const QSize& claim, bool lossless)
{
    QByteArray bytes = webp(quarters(QSize(16, 16)), lossless);
    if (lossless) {
        // The 14-bit width less one, then the height less one, after the signature byte.
        const quint32 packed = quint32(claim.width() - 1) | (quint32(claim.height() - 1) << 14)
            | (qFromLittleEndian<quint32>(bytes.constData() + 21) & 0xF0000000u);
        // The mask keeps the top four bits read from the file. For a claim of 16383 × 16383, each
        // 14-bit field holds 16382, the largest value it can state.
        qToLittleEndian(packed, bytes.data() + 21);
    } else {
        // Writing a 16-bit value clears the two bits above each 14-bit size, and 16383 is the
        // largest size that fits.
        qToLittleEndian(quint16(claim.width()), bytes.data() + 26);
        qToLittleEndian(quint16(claim.height()), bytes.data() + 28);
    }
    return bytes;
}

// A 256-colour picture whose neighbouring pixels differ, so that nothing is left to run lengths.
QImage paletteNoise(const QSize& size)
{
    QImage image(size, QImage::Format_Indexed8);
    QList<QRgb> palette;
    for (int i = 0; i < 256; ++i)
        palette.append(qRgb(i, 255 - i, (i * 7) & 255));
    image.setColorTable(palette);
    for (int y = 0; y < size.height(); ++y) {
        uchar* line = image.scanLine(y);
        // The index (7x + 13y) mod 256 changes by 7 from one pixel to the next along a row, so no
        // two neighbours match.
        for (int x = 0; x < size.width(); ++x)
            line[x] = uchar((x * 7 + y * 13) & 255);
    }
    return image;
}

// A 256-colour BMP compressed in runs (RLE8), each row in pieces of 254 pixels given as they are,
// the way an editor writes a picture whose pixels seldom repeat.
QByteArray rle8Bmp(const QImage& picture)
{
    QByteArray pixels;
    // BMP rows are stored bottom-up, so the last scan line is encoded first.
    for (int y = picture.height() - 1; y >= 0; --y) {
        const uchar* line = picture.constScanLine(y);
        // A 1600-pixel row gives six pieces of 254 and one of 76; a 300-pixel row gives one of 254
        // and one of 46.
        for (int x = 0; x < picture.width(); x += 254) {
            const int count = std::min(254, picture.width() - x);
            // In RLE8 a zero byte followed by 0, 1 or 2 is an escape, so a literal piece needs at
            // least three pixels. Shorter remainders become runs of length one instead.
            if (count < 3) {
                // Too short to be given as it is: runs of one.
                for (int i = 0; i < count; ++i)
                    pixels += QByteArray(1, char(1)) + char(line[x + i]);
                continue;
            }
            // Literal mode is a zero, the count, then the indices, padded to an even length with a
            // zero byte.
            pixels += char(0);
            pixels += char(count);
            pixels += QByteArray(reinterpret_cast<const char*>(line + x), count);
            if (count % 2)
                pixels += char(0);
        }
        // End of line.
        pixels += QByteArray("\0\0", 2);
    }
    // End of picture.
    pixels += QByteArray("\0\1", 2);
    // A 14-byte file header, a 40-byte info header and 256 four-byte palette entries put the
    // pixels at byte 1078.
    const int offset = 14 + 40 + 256 * 4;
    QByteArray bytes(offset, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    // The file size goes at 2 and the pixel offset at 10. From 14 comes the info header: its size,
    // width, height, one plane, 8 bits per pixel, compression 1, the size of the run data, and at
    // 46 the 256 colours used.
    qToLittleEndian(quint32(offset + pixels.size()), bytes.data() + 2);
    qToLittleEndian(quint32(offset), bytes.data() + 10);
    qToLittleEndian(quint32(40), bytes.data() + 14);
    qToLittleEndian(qint32(picture.width()), bytes.data() + 18);
    qToLittleEndian(qint32(picture.height()), bytes.data() + 22);
    qToLittleEndian(quint16(1), bytes.data() + 26);
    qToLittleEndian(quint16(8), bytes.data() + 28);
    qToLittleEndian(quint32(1), bytes.data() + 30);
    qToLittleEndian(quint32(pixels.size()), bytes.data() + 34);
    qToLittleEndian(quint32(256), bytes.data() + 46);
    for (int i = 0; i < 256; ++i)
        qToLittleEndian(quint32(picture.color(i)), bytes.data() + 54 + 4 * i);
    return bytes + pixels;
}

// What loading one picture cost, measured in a process of its own.
struct Cost {
    // Processor time of the load in milliseconds, bounded at 1000 in loadingIsBounded.
    qint64 processorMs = 0;
    // Memory the load added, in KiB, compared with mostKib.
    qint64 addedKib = 0;
    // The helper's word for the result, such as "shown" or "refused"; it is empty whenever
    // measuring failed.
    QString outcome;
    // Read calls the process made, bounded in filesAreReadInLargePieces.
    qint64 readCalls = 0;
    // A readable summary of the figures, or the reason nothing was measured.
    QString report;
};

Cost costOf(const QString& file, const QString& warmUp)
{
    QProcess process;
    // The helper gets the file and a small warm-up file of the same format as its two arguments.
    process.start(QStringLiteral(SORVANE_PICTURE_COST), { file, warmUp });
    Cost cost;
    // A helper that runs past 60 s or exits non-zero leaves outcome empty, and loadingIsBounded
    // fails with this report.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        cost.report = QStringLiteral("the cost of loading %1 could not be measured").arg(file);
        return cost;
    }
    // The output must be five space-separated figures: processor ms, total ms, added KiB, outcome
    // and read calls. Total ms appears only in the report.
    const QList<QByteArray> figures = process.readAllStandardOutput().trimmed().split(' ');
    if (figures.size() != 5) {
        cost.report = QStringLiteral("the cost of loading %1 was not printed").arg(file);
        return cost;
    }
    cost.processorMs = figures[0].toLongLong();
    cost.addedKib = figures[2].toLongLong();
    cost.outcome = QString::fromLatin1(figures[3]);
    cost.readCalls = figures[4].toLongLong();
    cost.report = QStringLiteral("%1 ms of processor time (%2 ms in all), %3 KiB more memory, %4, %5 reads")
                      .arg(cost.processorMs)
                      .arg(QString::fromLatin1(figures[1]))
                      .arg(cost.addedKib)
                      .arg(cost.outcome)
                      .arg(cost.readCalls);
    return cost;
}

void compareQuarters(const QImage& image)
{
    // A loaded picture must come back at exactly shownSize, whatever size was stored.
    QCOMPARE(image.size(), shownSize);
    // One sample point near each corner of the 321 × 241 picture, each compared with quarterAt at
    // the same point.
    const QPoint corners[] = { { 40, 40 }, { 280, 40 }, { 40, 200 }, { 280, 200 } };
    for (const QPoint& at : corners) {
        const QColor expected = QColor(quarterAt(at.x(), at.y(), shownSize));
        const QColor seen = image.pixelColor(at);
        // Each channel may differ by up to 2, which leaves room for lossy encoding and scaling.
        QVERIFY2(qAbs(seen.red() - expected.red()) <= 2 && qAbs(seen.green() - expected.green()) <= 2
                && qAbs(seen.blue() - expected.blue()) <= 2,
            qPrintable(
                QStringLiteral("%1 at %2,%3, expected %4")
                    .arg(seen.name(), QString::number(at.x()), QString::number(at.y()), expected.name())));
    }
}

} // namespace

// Whatever a file claims, loading it stays within 64 MiB more memory and about a second of work,
// the large pictures that raw converters and phones write still show, and a load in the
// background ends in a picture or the empty one, or is abandoned, whatever its decoder does.
class TestPictureLoading : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A temporary folder that could not be made fails the whole case here.
        QVERIFY(m_folder.isValid());
        const QImage small = quarters(QSize(64, 48));
        // 64 × 48 warm-up files, one per format, passed as costOf's second argument.
        writeBytes(path("warm.jpg"), encoded(small, "jpeg"));
        writeBytes(path("warm.png"), encoded(small, "png"));
        QVERIFY(QFile::copy(QStringLiteral(SORVANE_TEST_DATA "/pictures/halves.gif"), path("warm.gif")));
        writeBytes(path("warm.bmp"), encoded(small, "bmp"));
        writeBytes(path("warm.webp"), webp(small, false));

        // 8000 × 6000 is 48 megapixels. As 16-bit RGB its pixels take 288 000 000 bytes, far above
        // the 64 MiB that loadingIsBounded lets a load add.
        const QSize large(8000, 6000);
        writeLargePng(path("48mp-16bit.png"), large, 16);
        writeLargePng(path("48mp-8bit.png"), large, 8);
        // The WebP and JPEGs are encoded from a whole picture in memory, unlike the PNGs, which
        // are written row by row.
        writeBytes(path("48mp.webp"), webp(quarters(large), false));
        writeBytes(path("48mp.jpg"), encoded(quarters(large), "jpeg"));
        writeBytes(path("48mp-progressive.jpg"), encoded(quarters(large), "jpeg", true));

        // The largest 256-colour pictures an ordinary camera or editor writes, as stored and in runs.
        const QImage palette = paletteNoise(QSize(1600, 1200));
        writeBytes(path("256-colours.bmp"), encoded(palette, "bmp"));
        writeBytes(path("256-colours-rle.bmp"), rle8Bmp(palette));
        // Confirms that Qt reads the plain BMP as 8-bit indexed, so its rows really measure a
        // 256-colour file.
        QCOMPARE(QImageReader(path("256-colours.bmp")).imageFormat(), QImage::Format_Indexed8);
        const QImage fewColours = paletteNoise(QSize(300, 20));
        writeBytes(path("small-rle.bmp"), rle8Bmp(fewColours));
        // Checks rle8Bmp against Qt's own reader on a 300-pixel width, which covers a full piece
        // of 254 and a remainder of 46.
        QCOMPARE(QImage(path("small-rle.bmp")).convertToFormat(QImage::Format_RGB32),
            fewColours.convertToFormat(QImage::Format_RGB32));
    }

    void largePicturesShowAtTheSizeShown_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("16-bit PNG of 48 megapixels") << path("48mp-16bit.png");
        QTest::newRow("8-bit PNG of 48 megapixels") << path("48mp-8bit.png");
        QTest::newRow("WebP of 8000 x 6000") << path("48mp.webp");
    }

    void largePicturesShowAtTheSizeShown()
    {
        QFETCH(QString, file);
        compareQuarters(loadPicture(file, shownSize));
    }

    void loadingIsBounded_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("warmUp");
        // Empty when either is right: the header alone does not tell whether the decoder shows it.
        QTest::addColumn<QString>("outcome");
        const QString shown = QStringLiteral("shown");
        const QString refused = QStringLiteral("refused");
        const QString either;
        // 65535 is the largest value a 16-bit JPEG size field holds. Each claim gets its own
        // progressive and baseline file.
        const QSize claims[] = { { 24000, 16000 }, { 40000, 30000 }, { 65535, 65535 } };
        for (const QSize& claim : claims) {
            const QString size = QStringLiteral("%1x%2").arg(claim.width()).arg(claim.height());
            const QString progressive = path(QStringLiteral("progressive-%1.jpg").arg(size));
            const QString baseline = path(QStringLiteral("baseline-%1.jpg").arg(size));
            writeBytes(progressive, jpegClaiming(claim, true));
            writeBytes(baseline, jpegClaiming(claim, false));
            QTest::addRow("progressive JPEG claiming %s", qPrintable(size))
                << progressive << path("warm.jpg") << either;
            QTest::addRow("baseline JPEG claiming %s", qPrintable(size))
                << baseline << path("warm.jpg") << either;
        }
        // Claims at or near each format's field limit: 65535 for 16-bit fields and 16383 for
        // WebP's 14-bit ones.
        writeBytes(path("claim.png"), pngClaiming(QSize(60000, 60000), QImage::Format_RGB32));
        writeBytes(path("claim-16bit.png"), pngClaiming(QSize(65535, 65535), QImage::Format_RGBA64));
        writeBytes(path("claim.gif"), gifClaiming(QSize(65535, 65535)));
        writeBytes(path("claim.bmp"), bmpClaiming(QSize(60000, 60000)));
        writeBytes(path("claim-lossy.webp"), webpClaiming(QSize(16383, 16383), false));
        writeBytes(path("claim-lossless.webp"), webpClaiming(QSize(16383, 16383), true));
        QTest::newRow("PNG claiming 60000x60000") << path("claim.png") << path("warm.png") << refused;
        QTest::newRow("16-bit PNG claiming 65535x65535")
            << path("claim-16bit.png") << path("warm.png") << refused;
        QTest::newRow("GIF claiming 65535x65535") << path("claim.gif") << path("warm.gif") << refused;
        QTest::newRow("BMP claiming 60000x60000") << path("claim.bmp") << path("warm.bmp") << refused;
        QTest::newRow("lossy WebP claiming 16383x16383")
            << path("claim-lossy.webp") << path("warm.webp") << refused;
        QTest::newRow("lossless WebP claiming 16383x16383")
            << path("claim-lossless.webp") << path("warm.webp") << refused;
        // Genuinely large pictures must be shown, not refused, within the same bounds.
        QTest::newRow("16-bit PNG of 48 megapixels") << path("48mp-16bit.png") << path("warm.png") << shown;
        QTest::newRow("8-bit PNG of 48 megapixels") << path("48mp-8bit.png") << path("warm.png") << shown;
        QTest::newRow("WebP of 8000x6000") << path("48mp.webp") << path("warm.webp") << shown;
        QTest::newRow("JPEG of 8000x6000") << path("48mp.jpg") << path("warm.jpg") << shown;
        QTest::newRow("progressive JPEG of 8000x6000")
            << path("48mp-progressive.jpg") << path("warm.jpg") << shown;
        QTest::newRow("256-colour BMP of 1600x1200") << path("256-colours.bmp") << path("warm.bmp") << shown;
        QTest::newRow("256-colour BMP of 1600x1200 in runs")
            << path("256-colours-rle.bmp") << path("warm.bmp") << shown;
    }

    void loadingIsBounded()
    {
        QFETCH(QString, file);
        QFETCH(QString, warmUp);
        QFETCH(QString, outcome);
        // Each row is measured in a fresh process, so earlier rows' memory and decoders do not
        // count.
        const Cost cost = costOf(file, warmUp);
        // An empty outcome means costOf could not measure, and its report says why.
        QVERIFY2(!cost.outcome.isEmpty(), qPrintable(cost.report));
        qInfo("%s", qPrintable(cost.report));
#ifndef SORVANE_SANITIZED
        // Sanitizers keep freed memory aside and slow the decoders several times over. The time
        // is processor time, which other programs on the machine do not lengthen.
        QVERIFY2(cost.addedKib < mostKib, qPrintable(cost.report));
        QVERIFY2(cost.processorMs < 1000, qPrintable(cost.report));
#endif
        // Only the JPEG claims leave this column empty, where either outcome passes.
        if (!outcome.isEmpty())
            QCOMPARE(cost.outcome, outcome);
    }

    // A decoder that asks for a byte at a time still reads the file in large pieces: counted in
    // read calls of the process, which neither the machine's load nor a sanitizer changes.
    void filesAreReadInLargePieces_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("warmUp");
        QTest::newRow("256-colour BMP") << path("256-colours.bmp") << path("warm.bmp");
        QTest::newRow("256-colour BMP in runs") << path("256-colours-rle.bmp") << path("warm.bmp");
        QTest::newRow("JPEG") << path("48mp.jpg") << path("warm.jpg");
        QTest::newRow("progressive JPEG") << path("48mp-progressive.jpg") << path("warm.jpg");
        QTest::newRow("PNG") << path("48mp-8bit.png") << path("warm.png");
        QTest::newRow("GIF") << QStringLiteral(SORVANE_TEST_DATA "/pictures/two-frames.gif")
                             << path("warm.gif");
    }

    void filesAreReadInLargePieces()
    {
        QFETCH(QString, file);
        QFETCH(QString, warmUp);
        const Cost cost = costOf(file, warmUp);
        qInfo("%s", qPrintable(cost.report));
        QCOMPARE(cost.outcome, QStringLiteral("shown"));
        // A read for every 16 KiB, and a few for the headers and the libraries' own files.
        const qint64 mostReads = QFileInfo(file).size() / (16 * 1024) + 64;
        QVERIFY2(cost.readCalls <= mostReads, qPrintable(cost.report));
    }

    // The picture command's timing is the header's: the same file always takes the same way.
    void quickPicturesAreToldByTheirHeader_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("quick");
        QTest::newRow("small JPEG") << path("warm.jpg") << true;
        QTest::newRow("small PNG") << path("warm.png") << true;
        QTest::newRow("small WebP") << path("warm.webp") << true;
        QTest::newRow("48-megapixel PNG") << path("48mp-16bit.png") << false;
        QTest::newRow("48-megapixel WebP") << path("48mp.webp") << false;
        QTest::newRow("48-megapixel JPEG") << path("48mp.jpg") << false;
        QTest::newRow("small BMP") << path("warm.bmp") << true;
        QTest::newRow("small GIF") << path("warm.gif") << true;
        // Under two megapixels, yet each pixel looked up in a palette: tens of milliseconds.
        QTest::newRow("256-colour BMP of 1600x1200") << path("256-colours.bmp") << false;
        QTest::newRow("256-colour BMP of 1600x1200 in runs") << path("256-colours-rle.bmp") << false;
        QTest::newRow("progressive JPEG of 8000x6000") << path("48mp-progressive.jpg") << false;
        // Refused from the header, without decoding.
        writeBytes(path("claim-refused.png"), pngClaiming(QSize(60000, 60000), QImage::Format_RGB32));
        QTest::newRow("PNG claiming 60000x60000") << path("claim-refused.png") << true;
        // A missing file and an empty name count as quick as well.
        QTest::newRow("missing file") << path("missing.png") << true;
        QTest::newRow("no name") << QString() << true;
    }

    void quickPicturesAreToldByTheirHeader()
    {
        QFETCH(QString, file);
        QFETCH(bool, quick);
        QCOMPARE(loadsQuickly(file, shownSize), quick);
    }

    // A picture that takes more than a few milliseconds is never decoded on the thread that chose
    // it: the command returns first, and the picture comes through the event loop.
    void slowPicturesComeAfterTheCommand_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("256-colour BMP") << path("256-colours.bmp");
        QTest::newRow("256-colour BMP in runs") << path("256-colours-rle.bmp");
        QTest::newRow("progressive JPEG") << path("48mp-progressive.jpg");
    }

    void slowPicturesComeAfterTheCommand()
    {
        QFETCH(QString, file);
        PictureLoading loading;
        QSignalSpy loaded(&loading, &PictureLoading::loaded);
        // Nothing may be signalled before start returns, which shows the decode did not run on
        // this thread.
        loading.start(file, shownSize);
        QCOMPARE(loaded.size(), 0);
        // Waits up to 30 s in the event loop; the signal's first argument carries the picture.
        QVERIFY(loaded.wait(30000));
        QCOMPARE(loaded.first().first().value<QImage>().size(), shownSize);
    }

    // What the header checks read, against the sizes the files were written with.
    void headersGiveTheStoredSize_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("size");
        QTest::newRow("JPEG") << path("48mp.jpg") << QSize(8000, 6000);
        QTest::newRow("16-bit PNG") << path("48mp-16bit.png") << QSize(8000, 6000);
        QTest::newRow("WebP") << path("48mp.webp") << QSize(8000, 6000);
        // The GIF's expected size comes from Qt's reader, because this file does not write that
        // fixture.
        QTest::newRow("GIF") << path("warm.gif") << QImageReader(path("warm.gif")).size();
        QTest::newRow("BMP") << path("warm.bmp") << QSize(64, 48);
    }

    void headersGiveTheStoredSize()
    {
        QFETCH(QString, file);
        QFETCH(QSize, size);
        QFile picture(file);
        QVERIFY(picture.open(QIODevice::ReadOnly));
        QCOMPARE(readPictureHeader(picture).size, size);
        // Reading the header must leave the device back at position 0.
        QCOMPARE(picture.pos(), 0);
    }

    void workerTurnsEveryExceptionIntoTheEmptyPicture_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("out of memory") << 0;
        QTest::newRow("a standard exception") << 1;
        QTest::newRow("something else") << 2;
    }

    void workerTurnsEveryExceptionIntoTheEmptyPicture()
    {
        QFETCH(int, kind);
        // By row, the replacement load throws std::bad_alloc, a std::runtime_error, or an int.
        PictureLoading loading([kind](const QString&, const QSize&, const std::atomic_bool*) -> QImage {
            if (kind == 0)
                throw std::bad_alloc();
            if (kind == 1)
                throw std::runtime_error("broken");
            throw 42;
        });
        QSignalSpy loaded(&loading, &PictureLoading::loaded);
        // Large by its header, so the load runs on a worker and its outcome comes through the event loop.
        loading.start(path("48mp-8bit.png"), shownSize);
        QCOMPARE(loaded.size(), 0);
        QVERIFY(loaded.wait(30000));
        // Exactly one signal, carrying a null QImage, for each kind of exception.
        QCOMPARE(loaded.size(), 1);
        QVERIFY(loaded.first().first().value<QImage>().isNull());
    }

    // The first load runs until it is told to stop; the second, quick by its header, comes at once.
    void newerChoiceAbandonsTheOlderLoad()
    {
        std::atomic_bool firstAbandoned { false };
        // The load of the 48-megapixel file spins until its cancel flag is set, with a 30 s limit
        // so the test cannot hang. Other files load normally.
        PictureLoading loading([&firstAbandoned](const QString& fileName, const QSize& size,
                                   const std::atomic_bool* cancelled) -> QImage {
            if (!fileName.endsWith(QStringLiteral("48mp-8bit.png")))
                return loadPicture(fileName, size, cancelled);
            QDeadlineTimer failSafe(30000);
            while (!cancelled->load() && !failSafe.hasExpired())
                QThread::yieldCurrentThread();
            // Records whether the loop ended by cancellation rather than by the limit.
            firstAbandoned = cancelled->load();
            return quarters(size);
        });
        QSignalSpy loaded(&loading, &PictureLoading::loaded);
        loading.start(path("48mp-8bit.png"), shownSize);
        // The second start, quick by its header, must deliver its own picture before it returns.
        loading.start(path("warm.png"), shownSize);
        QCOMPARE(loaded.size(), 1);
        // Waits for the spinning worker to return, by which time it has read its flag.
        QThreadPool::globalInstance()->waitForDone();
        QVERIFY(firstAbandoned);
        // With the worker done, no load may still count as running.
        QCOMPARE(PictureLoading::anyRunning(), false);
        // The abandoned load's picture never comes.
        QCoreApplication::processEvents();
        QCOMPARE(loaded.size(), 1);
        // The one picture delivered is warm.png's, scaled to shownSize.
        QCOMPARE(loaded.first().first().value<QImage>().size(), shownSize);
    }

    // Abandoned, each decoder stops at its next row, piece or read, and the load is refused.
    void abandonedLoadEndsAtOnce_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("16-bit PNG") << path("48mp-16bit.png");
        QTest::newRow("WebP") << path("48mp.webp");
        QTest::newRow("JPEG") << path("48mp.jpg");
    }

    void abandonedLoadEndsAtOnce()
    {
        QFETCH(QString, file);
        // The flag is set before the load begins, so each decoder's first check finds it and the
        // load must throw Failure instead of returning a picture.
        const std::atomic_bool cancelled { true };
        QVERIFY_THROWS_EXCEPTION(Failure, loadPicture(file, shownSize, &cancelled));
    }

private:
    QString path(const QString& name) const
    {
        return m_folder.filePath(name);
    }
    QString path(const char* name) const
    {
        return path(QString::fromUtf8(name));
    }

    // Holds every fixture written; it is removed with its contents when the test object is
    // destroyed.
    QTemporaryDir m_folder;
};

// Runs with a QCoreApplication, whose event loop carries the signals that come from workers.
QTEST_GUILESS_MAIN(TestPictureLoading)
#include "tst_pictureloading.moc"
