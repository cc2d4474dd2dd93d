#include "core/failure.h"
#include "picture/pictureheader.h"
#include "picture/pictureloader.h"
#include "picture/pictureloading.h"
#include "picturecosts.h"
#include "processortime.h"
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

#include <cstdio>
#include <ctime>
#include <jpeglib.h>
#include <png.h>
#include <webp/encode.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

const QSize shownSize(321, 241);
constexpr qint64 mostKib = 64 * 1024;

// A large PNG of quarters written row by row, as a raw converter writes one, without holding it whole.
void writeLargePng(const QString& path, const QSize& size, int depth)
{
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        qFatal("Cannot write %s", qPrintable(path));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
        qFatal("libpng could not write %s", qPrintable(path));
    png_init_io(png, file);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(size.width()), png_uint_32(size.height()), depth, PNG_COLOR_TYPE_RGB,
        PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int bytes = depth / 8;
    std::vector<png_byte> row(size_t(size.width()) * 3 * bytes);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QRgb pixel = quarterAt(x, y, size);
            const int channels[] = { qRed(pixel), qGreen(pixel), qBlue(pixel) };
            for (int c = 0; c < 3; ++c)
                for (int b = 0; b < bytes; ++b)
                    row[size_t((x * 3 + c) * bytes + b)] = png_byte(channels[c]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

QByteArray webp(const QImage& picture, bool lossless)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    uint8_t* output = nullptr;
    const size_t length = lossless ? WebPEncodeLosslessBGRA(image.constBits(), image.width(), image.height(),
                              int(image.bytesPerLine()), &output)
                                   : WebPEncodeBGRA(image.constBits(), image.width(), image.height(),
                                       int(image.bytesPerLine()), 80, &output);
    if (length == 0)
        qFatal("libwebp could not encode a test picture");
    const QByteArray bytes(reinterpret_cast<const char*>(output), qsizetype(length));
    WebPFree(output);
    return bytes;
}

// Small files whose headers claim a picture of the given size.
QByteArray jpegClaiming(const QSize& claim, bool progressive)
{
    QByteArray bytes = encoded(quarters(QSize(96, 96)), "jpeg", progressive);
    const qsizetype frame = bytes.indexOf(QByteArray(progressive ? "\xFF\xC2" : "\xFF\xC0", 2));
    qToBigEndian(quint16(claim.height()), bytes.data() + frame + 5);
    qToBigEndian(quint16(claim.width()), bytes.data() + frame + 7);
    return bytes;
}

QByteArray pngClaiming(const QSize& claim, QImage::Format format)
{
    QByteArray bytes = encoded(quarters(QSize(16, 16)).convertToFormat(format), "png");
    qToBigEndian(quint32(claim.width()), bytes.data() + 16);
    qToBigEndian(quint32(claim.height()), bytes.data() + 20);
    qToBigEndian(crc32(bytes.mid(12, 17)), bytes.data() + 29);
    return bytes;
}

QByteArray gifClaiming(const QSize& claim)
{
    QFile fixture(QStringLiteral(SORVANE_TEST_DATA "/pictures/two-frames.gif"));
    if (!fixture.open(QIODevice::ReadOnly))
        qFatal("Cannot read the GIF fixture");
    QByteArray bytes = fixture.readAll();
    qToLittleEndian(quint16(claim.width()), bytes.data() + 6);
    qToLittleEndian(quint16(claim.height()), bytes.data() + 8);
    const qsizetype image = bytes.indexOf(',');
    qToLittleEndian(quint16(claim.width()), bytes.data() + image + 5);
    qToLittleEndian(quint16(claim.height()), bytes.data() + image + 7);
    return bytes;
}

QByteArray bmpClaiming(const QSize& claim)
{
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
        qToLittleEndian(packed, bytes.data() + 21);
    } else {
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
        for (int x = 0; x < size.width(); ++x)
            line[x] = uchar((x * 7 + y * 13) & 255);
    }
    return image;
}

// A 256-colour BMP compressed in runs (RLE8), each a count and a colour, as an editor writes it:
// a picture whose pixels seldom repeat takes two bytes a pixel, which its decoder reads one by one.
QByteArray rle8Bmp(const QImage& picture)
{
    QByteArray pixels;
    for (int y = picture.height() - 1; y >= 0; --y) {
        const uchar* line = picture.constScanLine(y);
        for (int x = 0; x < picture.width();) {
            int count = 1;
            while (x + count < picture.width() && count < 255 && line[x + count] == line[x])
                ++count;
            pixels += char(count);
            pixels += char(line[x]);
            x += count;
        }
        pixels += QByteArray("\0\0", 2);
    }
    pixels += QByteArray("\0\1", 2);
    const int offset = 14 + 40 + 256 * 4;
    QByteArray bytes(offset, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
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

// Writes a file piece by piece, so that a test can make one larger than it would hold.
class FileWriter {
public:
    explicit FileWriter(const QString& path)
        : m_file(path)
    {
        if (!m_file.open(QIODevice::WriteOnly))
            qFatal("Cannot write %s", qPrintable(path));
    }
    void write(const QByteArray& bytes)
    {
        if (m_file.write(bytes) != bytes.size())
            qFatal("Cannot write %s", qPrintable(m_file.fileName()));
    }
    void zeros(qint64 count)
    {
        const QByteArray piece(1 << 20, '\0');
        for (; count > 0; count -= piece.size())
            write(count >= piece.size() ? piece : piece.left(count));
    }

private:
    QFile m_file;
};

QByteArray bigEndian16(int value)
{
    QByteArray bytes(2, '\0');
    qToBigEndian(quint16(value), bytes.data());
    return bytes;
}

QByteArray jpegSegment(int code, const QByteArray& payload)
{
    return QByteArray(1, char(0xFF)) + char(code) + bigEndian16(int(payload.size()) + 2) + payload;
}

// A Huffman table of one code, two bits long unless said otherwise, for the one value given.
QByteArray oneCodeTable(int tableClass, int value, int length = 2)
{
    QByteArray payload(1, char(tableClass << 4));
    QByteArray counts(16, '\0');
    counts[length - 1] = 1;
    return jpegSegment(0xC4, payload + counts + char(value));
}

// The segments of a grey JPEG up to its first scan: quantizers of 1, the frame and the tables.
QByteArray greyJpegHead(int frameCode, const QSize& size, const QByteArray& tables)
{
    QByteArray frame(1, char(8));
    frame += bigEndian16(size.height()) + bigEndian16(size.width());
    frame += QByteArray("\x01\x01\x11\x00", 4);
    return QByteArray("\xFF\xD8", 2) + jpegSegment(0xDB, QByteArray(1, '\0') + QByteArray(64, char(1)))
        + jpegSegment(frameCode, frame) + tables;
}

QByteArray greyScanHeader(int end, int approximation)
{
    return jpegSegment(0xDA, QByteArray("\x01\x01\x00\x00", 4) + char(end) + char(approximation));
}

// A grey progressive JPEG with as many blocks as the block reader takes, each DC value coded in a
// bit: `firstScans` first scans of the DC from bit 13 on (all but one repeating it), then a
// refinement for each lower bit. Its scans are zeros, written without holding the file.
void writeRefinedProgressive(const QString& path, const QSize& size, int firstScans)
{
    FileWriter file(path);
    file.write(greyJpegHead(0xC2, size, oneCodeTable(0, 0, 1)));
    const qint64 blocks = qint64((size.width() + 7) / 8) * ((size.height() + 7) / 8);
    for (int scan = 0; scan < firstScans; ++scan) {
        file.write(greyScanHeader(0, 13));
        file.zeros((blocks + 7) / 8);
    }
    for (int bit = 12; bit >= 0; --bit) {
        file.write(greyScanHeader(0, (bit + 1) << 4 | bit));
        file.zeros((blocks + 7) / 8);
    }
    file.write(QByteArray("\xFF\xD9", 2));
}

// A grey baseline JPEG whose every block holds 63 AC coefficients of 1, in three bits each, and a
// DC going up and down by 1: 24 bytes a block, none of them a marker's.
void writeDenseBaseline(const QString& path, const QSize& size)
{
    FileWriter file(path);
    file.write(greyJpegHead(0xC0, size, oneCodeTable(0, 1) + oneCodeTable(1, 0x01)));
    file.write(greyScanHeader(63, 0));
    QByteArray pair(48, '\0');
    int bit = 0;
    const auto put = [&](int value) {
        if (value)
            pair[bit / 8] = char(pair[bit / 8] | (0x80 >> (bit % 8)));
        ++bit;
    };
    for (int block = 0; block < 2; ++block) {
        for (int coefficient = 0; coefficient < 64; ++coefficient) {
            put(0);
            put(0);
            put(coefficient > 0 || block == 0);
        }
    }
    const qint64 blocks = qint64((size.width() + 7) / 8) * ((size.height() + 7) / 8);
    const QByteArray piece = pair.repeated(4096);
    qint64 pairs = blocks / 2;
    for (; pairs >= 4096; pairs -= 4096)
        file.write(piece);
    file.write(pair.repeated(pairs));
    file.write(QByteArray("\xFF\xD9", 2));
}

// A grey PNG of nothing but zeros: rows deflated a few at a time and the deflated pieces, all
// alike after a full flush, repeated, so that the file is made without deflating every row.
QByteArray zeroPng(const QSize& size)
{
    const qint64 rowBytes = qint64(size.width()) + 1;
    const int rowsAPiece = int(std::max<qint64>(1, (qint64(1) << 21) / rowBytes));
    const int pieces = (size.height() + rowsAPiece - 1) / rowsAPiece;
    const int lastRows = size.height() - (pieces - 1) * rowsAPiece;
    z_stream stream {};
    if (deflateInit(&stream, 9) != Z_OK || pieces < 3)
        qFatal("Cannot deflate the rows of a test picture");
    const auto deflated = [&stream](qint64 length, int flush) {
        QByteArray in(length, '\0');
        QByteArray out;
        stream.next_in = reinterpret_cast<Bytef*>(in.data());
        stream.avail_in = uInt(length);
        do {
            char buffer[65536];
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0 || stream.avail_in > 0);
        return out;
    };
    const QByteArray first = deflated(rowBytes * rowsAPiece, Z_FULL_FLUSH);
    const QByteArray steady = deflated(rowBytes * rowsAPiece, Z_FULL_FLUSH);
    if (deflated(rowBytes * rowsAPiece, Z_FULL_FLUSH) != steady)
        qFatal("Deflated pieces of zeros differ");
    QByteArray data = first + steady.repeated(pieces - 2) + deflated(rowBytes * lastRows, Z_FINISH);
    deflateEnd(&stream);
    // The checksum of every row: of zeros, its sums are 1 and the count of bytes.
    const quint32 count = quint32((rowBytes * size.height()) % 65521);
    qToBigEndian(quint32(count << 16 | 1), data.data() + data.size() - 4);

    QByteArray header(13, '\0');
    qToBigEndian(quint32(size.width()), header.data());
    qToBigEndian(quint32(size.height()), header.data() + 4);
    header[8] = 8;
    const auto chunk = [](const QByteArray& type, const QByteArray& payload) -> QByteArray {
        QByteArray bytes(4, '\0');
        qToBigEndian(quint32(payload.size()), bytes.data());
        QByteArray crc(4, '\0');
        qToBigEndian(crc32(type + payload), crc.data());
        return bytes + type + payload + crc;
    };
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", header) + chunk("IDAT", data)
        + chunk("IEND", QByteArray());
}

// The processor time of the calling thread, in milliseconds.
[[maybe_unused]] qint64 threadProcessorMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// What libjpeg alone takes to decode a file at an eighth of its size, as its own tool does.
[[maybe_unused]] qint64 libjpegEighthMs(const QString& path)
{
    FILE* input = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!input)
        qFatal("Cannot read %s", qPrintable(path));
    const qint64 start = threadProcessorMs();
    jpeg_decompress_struct decoder {};
    jpeg_error_mgr errors {};
    decoder.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&decoder);
    jpeg_stdio_src(&decoder, input);
    jpeg_read_header(&decoder, TRUE);
    decoder.scale_num = 1;
    decoder.scale_denom = 8;
    jpeg_start_decompress(&decoder);
    std::vector<JSAMPLE> row(size_t(decoder.output_width) * decoder.output_components);
    JSAMPROW rows[] = { row.data() };
    while (decoder.output_scanline < decoder.output_height)
        jpeg_read_scanlines(&decoder, rows, 1);
    jpeg_finish_decompress(&decoder);
    jpeg_destroy_decompress(&decoder);
    std::fclose(input);
    return threadProcessorMs() - start;
}

// A two-colour GIF whose codes each stand for one more pixel than the last, up to the longest
// string the code table holds, then repeat that string: a few hundred kilobytes that make
// hundreds of millions of pixels.
QByteArray lzwBombGif(const QSize& size, int repeats)
{
    QByteArray bytes("GIF89a", 6);
    QByteArray screen(7, '\0');
    qToLittleEndian(quint16(size.width()), screen.data());
    qToLittleEndian(quint16(size.height()), screen.data() + 2);
    screen[4] = char(0x80);
    bytes += screen + QByteArray("\0\0\0\xFF\xFF\xFF", 6);
    QByteArray descriptor(10, '\0');
    descriptor[0] = ',';
    qToLittleEndian(quint16(size.width()), descriptor.data() + 5);
    qToLittleEndian(quint16(size.height()), descriptor.data() + 7);
    bytes += descriptor + char(2);
    QByteArray codes;
    quint32 bits = 0;
    int count = 0;
    const auto put = [&](int code, int codeSize) {
        bits |= quint32(code) << count;
        for (count += codeSize; count >= 8; count -= 8, bits >>= 8)
            codes += char(bits & 0xFF);
    };
    int codeSize = 3;
    put(4, codeSize);
    put(0, codeSize);
    for (int next = 6; next < 4096;) {
        put(next++, codeSize);
        if (next == 1 << codeSize && codeSize < 12)
            ++codeSize;
    }
    for (int i = 0; i < repeats; ++i)
        put(4095, 12);
    put(5, 12);
    if (count > 0)
        codes += char(bits & 0xFF);
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        bytes += char(block.size()) + block;
    }
    return bytes + QByteArray("\0;", 2);
}

void compareQuarters(const QImage& image)
{
    QCOMPARE(image.size(), shownSize);
    const QPoint corners[] = { { 40, 40 }, { 280, 40 }, { 40, 200 }, { 280, 200 } };
    for (const QPoint& at : corners) {
        const QColor expected = QColor(quarterAt(at.x(), at.y(), shownSize));
        const QColor seen = image.pixelColor(at);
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
        QVERIFY(m_folder.isValid());
        const QImage small = quarters(QSize(64, 48));
        writeBytes(path("warm.jpg"), encoded(small, "jpeg"));
        writeBytes(path("warm.png"), encoded(small, "png"));
        QVERIFY(QFile::copy(QStringLiteral(SORVANE_TEST_DATA "/pictures/halves.gif"), path("warm.gif")));
        writeBytes(path("warm.bmp"), encoded(small, "bmp"));
        writeBytes(path("warm.webp"), webp(small, false));

        const QSize large(8000, 6000);
        writeLargePng(path("48mp-16bit.png"), large, 16);
        writeLargePng(path("48mp-8bit.png"), large, 8);
        writeBytes(path("48mp.webp"), webp(quarters(large), false));
        writeBytes(path("48mp.jpg"), encoded(quarters(large), "jpeg"));
        writeBytes(path("48mp-progressive.jpg"), encoded(quarters(large), "jpeg", true));

        // The largest 256-colour pictures an ordinary camera or editor writes, as stored and in runs.
        const QImage palette = paletteNoise(QSize(1600, 1200));
        writeBytes(path("256-colours.bmp"), encoded(palette, "bmp"));
        writeBytes(path("256-colours-rle.bmp"), rle8Bmp(palette));
        QCOMPARE(QImageReader(path("256-colours.bmp")).imageFormat(), QImage::Format_Indexed8);
        const QImage fewColours = paletteNoise(QSize(300, 20));
        writeBytes(path("small-rle.bmp"), rle8Bmp(fewColours));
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
        writeBytes(path("claim.png"), pngClaiming(QSize(60000, 60000), QImage::Format_RGB32));
        writeBytes(path("claim-16bit.png"), pngClaiming(QSize(65535, 65535), QImage::Format_RGBA64));
        writeBytes(path("claim.gif"), gifClaiming(QSize(65535, 65535)));
        writeBytes(path("claim.bmp"), bmpClaiming(QSize(60000, 60000)));
        writeBytes(path("claim-lossy.webp"), webpClaiming(QSize(16383, 16383), false));
        writeBytes(path("claim-lossless.webp"), webpClaiming(QSize(16383, 16383), true));
        // Found by the row reader's fuzz target: a shrinker's share for each of its rows took 600 MB.
        writeBytes(path("claim-tall.png"), pngClaiming(QSize(1, 50331648), QImage::Format_RGB32));
        QTest::newRow("PNG claiming 1x50331648") << path("claim-tall.png") << path("warm.png") << refused;
        QTest::newRow("PNG claiming 60000x60000") << path("claim.png") << path("warm.png") << refused;
        QTest::newRow("16-bit PNG claiming 65535x65535")
            << path("claim-16bit.png") << path("warm.png") << refused;
        QTest::newRow("GIF claiming 65535x65535") << path("claim.gif") << path("warm.gif") << refused;
        QTest::newRow("BMP claiming 60000x60000") << path("claim.bmp") << path("warm.bmp") << refused;
        QTest::newRow("lossy WebP claiming 16383x16383")
            << path("claim-lossy.webp") << path("warm.webp") << refused;
        QTest::newRow("lossless WebP claiming 16383x16383")
            << path("claim-lossless.webp") << path("warm.webp") << refused;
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
        const Cost cost = costOf(file, warmUp);
        QVERIFY2(!cost.outcome.isEmpty(), qPrintable(cost.report));
        qInfo("%s", qPrintable(cost.report));
#ifndef SORVANE_SANITIZED
        // Sanitizers keep freed memory aside and slow the decoders several times over. The time
        // is processor time, which other programs on the machine do not lengthen.
        QVERIFY2(cost.addedKib < mostKib, qPrintable(cost.report));
        QVERIFY2(cost.processorMs < 1000, qPrintable(cost.report));
#endif
        if (!outcome.isEmpty())
            QCOMPARE(cost.outcome, outcome);
    }

    // Small files that ask for seconds of work, and large ones whose reading is their cost: each
    // is refused or shown within about a second of processor time and 64 MiB, or, for a file
    // of hundreds of megabytes of coefficients, within what libjpeg alone takes to read it at an
    // eighth of its size.
    void costIsBoundedWhateverTheFileAsks_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("warmUp");
        QTest::addColumn<bool>("costsItsReading");
        writeBytes(path("zeros-20000x20000.png"), zeroPng(QSize(20000, 20000)));
        writeBytes(path("zeros-2000000x200.png"), zeroPng(QSize(2000000, 200)));
        writeRefinedProgressive(path("refined.jpg"), QSize(65000, 32000), 1);
        writeRefinedProgressive(path("repeated-first-scans.jpg"), QSize(65000, 32000), 21);
        writeDenseBaseline(path("dense-baseline.jpg"), QSize(26000, 26000));
        writeDenseBaseline(path("dense-baseline-24000.jpg"), QSize(24000, 24000));
        writeBytes(path("lzw-bomb.gif"), lzwBombGif(QSize(1000, 1000), 170000));
        // Runs for one row, then the end of the picture: the rest is the decoder's to fill.
        QByteArray fewRuns = rle8Bmp(paletteNoise(QSize(8, 1)));
        qToLittleEndian(qint32(3000), fewRuns.data() + 18);
        qToLittleEndian(qint32(2700), fewRuns.data() + 22);
        writeBytes(path("rle-claim.bmp"), fewRuns);
        QTest::newRow("RLE8 BMP of 3000x2700 in a few runs")
            << path("rle-claim.bmp") << path("warm.bmp") << false;
        QTest::newRow("GIF whose codes make 700 million pixels")
            << path("lzw-bomb.gif") << path("warm.gif") << false;
        QTest::newRow("PNG of 20000 x 20000 zeros")
            << path("zeros-20000x20000.png") << path("warm.png") << false;
        QTest::newRow("PNG of 2000000 x 200 zeros")
            << path("zeros-2000000x200.png") << path("warm.png") << false;
        QTest::newRow("progressive JPEG at the block cap, DC refined in 13 scans")
            << path("refined.jpg") << path("warm.jpg") << false;
        QTest::newRow("the same with 20 repeated first scans")
            << path("repeated-first-scans.jpg") << path("warm.jpg") << false;
        QTest::newRow("baseline JPEG of 26000 x 26000, 63 AC codes in every block")
            << path("dense-baseline.jpg") << path("warm.jpg") << true;
        // The largest grey picture decoded at an eighth within the memory bound.
        QTest::newRow("baseline JPEG of 24000 x 24000, 63 AC codes in every block")
            << path("dense-baseline-24000.jpg") << path("warm.jpg") << true;
    }

    void costIsBoundedWhateverTheFileAsks()
    {
        QFETCH(QString, file);
        QFETCH(QString, warmUp);
        QFETCH(bool, costsItsReading);
        const Cost cost = costOf(file, warmUp);
        QVERIFY2(!cost.outcome.isEmpty(), qPrintable(cost.report));
        qInfo("%s, %lld bytes", qPrintable(cost.report), QFileInfo(file).size());
#ifndef SORVANE_SANITIZED
        QVERIFY2(cost.addedKib < mostKib, qPrintable(cost.report));
        if (costsItsReading && cost.outcome == QStringLiteral("shown")) {
            const qint64 readingMs = libjpegEighthMs(file);
            qInfo("libjpeg alone: %lld ms", readingMs);
            QVERIFY2(cost.processorMs <= readingMs * 6 / 5 + 100, qPrintable(cost.report));
        } else {
            QVERIFY2(cost.processorMs < 1000, qPrintable(cost.report));
        }
#endif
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

    // A JPEG whose header walk gives up before a frame is refused there, whatever follows: no
    // other reader goes through the rest of the file. Counted in read calls, as above.
    void sizelessJpegIsRefusedFromItsHead_data()
    {
        QTest::addColumn<QByteArray>("pattern");
        QTest::newRow("fill bytes") << QByteArray("\xFF", 1);
        QTest::newRow("stuffed zeros") << QByteArray("\xFF\x00", 2);
        QTest::newRow("bytes that are no marker") << QByteArray("\x12\x34", 2);
    }

    void sizelessJpegIsRefusedFromItsHead()
    {
        QFETCH(QByteArray, pattern);
        const QString file = path("no-frame.jpg");
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            const QByteArray piece = pattern.repeated((1 << 20) / pattern.size());
            QCOMPARE(out.write("\xFF\xD8", 2), 2);
            for (int mebibyte = 0; mebibyte < 64; ++mebibyte)
                QCOMPARE(out.write(piece), piece.size());
        }
        const Cost cost = costOf(file, path("warm.jpg"));
        qInfo("%s", qPrintable(cost.report));
        QCOMPARE(cost.outcome, QStringLiteral("refused"));
        // The header's own bound of bytes passed over, and a few reads for the libraries' files.
        QVERIFY2(cost.readCalls <= 64, qPrintable(cost.report));
        QVERIFY(QFile::remove(file));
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
        loading.start(file, shownSize);
        QCOMPARE(loaded.size(), 0);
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
        QCOMPARE(loaded.size(), 1);
        QVERIFY(loaded.first().first().value<QImage>().isNull());
    }

    // The first load runs until it is told to stop; the second, quick by its header, comes at once.
    void newerChoiceAbandonsTheOlderLoad()
    {
        std::atomic_bool firstAbandoned { false };
        PictureLoading loading([&firstAbandoned](const QString& fileName, const QSize& size,
                                   const std::atomic_bool* cancelled) -> QImage {
            if (!fileName.endsWith(QStringLiteral("48mp-8bit.png")))
                return loadPicture(fileName, size, cancelled);
            QDeadlineTimer failSafe(30000);
            while (!cancelled->load() && !failSafe.hasExpired())
                QThread::yieldCurrentThread();
            firstAbandoned = cancelled->load();
            return quarters(size);
        });
        QSignalSpy loaded(&loading, &PictureLoading::loaded);
        loading.start(path("48mp-8bit.png"), shownSize);
        loading.start(path("warm.png"), shownSize);
        QCOMPARE(loaded.size(), 1);
        QThreadPool::globalInstance()->waitForDone();
        QVERIFY(firstAbandoned);
        QCOMPARE(PictureLoading::anyRunning(), false);
        // The abandoned load's picture never comes.
        QCoreApplication::processEvents();
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(loaded.first().first().value<QImage>().size(), shownSize);
    }

    // Abandoned in the middle of its decoder, a load stops at the decoder's next row, piece or read
    // and is refused: what it spends after the abandon is a small part of the whole load.
    // The compressed pictures are like photographs: in flat colours a few bytes of the file stand
    // for a large part of the picture, which no reader can stop inside.
    void abandonedLoadEndsAtOnce_data()
    {
        QTest::addColumn<QString>("file");
        const QImage scene = scenery(QSize(4000, 3000));
        writeBytes(path("photo.jpg"), encoded(scene, "jpeg"));
        // The block reader passes over most of a progressive file's bytes: it needs more of them.
        writeBytes(path("photo-progressive.jpg"), encoded(scenery(QSize(8000, 6000)), "jpeg", true));
        writeBytes(path("photo.webp"), webp(scene, false));
        QTest::newRow("16-bit PNG, row by row") << path("48mp-16bit.png");
        QTest::newRow("WebP, piece by piece") << path("photo.webp");
        QTest::newRow("JPEG, Qt's reader") << path("photo.jpg");
        QTest::newRow("progressive JPEG, the block reader") << path("photo-progressive.jpg");
    }

    void abandonedLoadEndsAtOnce()
    {
        QFETCH(QString, file);
        // The whole load's processor time, on a thread of its own as the abandoned one runs.
        qint64 wholeUs = 0;
        std::thread([&] {
            try {
                loadPicture(file, shownSize);
                wholeUs = processorMicroseconds();
            } catch (const Failure&) {
            }
        }).join();
        QVERIFY(wholeUs > 0);

        // A third of the way through by the loading thread's own processor time; watched without
        // pause, as the load may take only some tens of milliseconds.
        std::atomic_bool cancelled { false };
        std::atomic_bool ended { false };
        bool refused = false;
        qint64 endUs = 0;
        std::thread loader([&] {
            try {
                loadPicture(file, shownSize, &cancelled);
            } catch (const Failure&) {
                refused = true;
            }
            endUs = processorMicroseconds();
            ended = true;
        });
        clockid_t loaderClock {};
        const bool clockFound = pthread_getcpuclockid(loader.native_handle(), &loaderClock) == 0;
        qint64 abandonedUs = 0;
        while (clockFound && !ended) {
            const qint64 used = processorMicroseconds(loaderClock);
            if (used >= wholeUs / 3) {
                cancelled = true;
                abandonedUs = used;
                break;
            }
            std::this_thread::yield();
        }
        loader.join();
        QVERIFY2(clockFound, "the loading thread's processor clock cannot be read");
        QVERIFY2(abandonedUs > 0, "the load ended before a third of its processor time");
        QVERIFY2(refused, "the abandoned load gave a picture");
        const qint64 afterUs = endUs - abandonedUs;
        const QString figures
            = QStringLiteral("%1 µs of processor time after the abandon, %2 µs for the whole load")
                  .arg(afterUs)
                  .arg(wholeUs);
        qInfo("%s", qPrintable(figures));
        QVERIFY2(afterUs < wholeUs / 4, qPrintable(figures));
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

    QTemporaryDir m_folder;
};

QTEST_GUILESS_MAIN(TestPictureLoading)
#include "tst_pictureloading.moc"
