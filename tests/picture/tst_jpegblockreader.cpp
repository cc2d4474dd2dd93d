#include "core/failure.h"
#include "libjpegwriter.h"
#include "picture/jpeg/jpegblockreader.h"
#include "picture/pictureheader.h"
#include "picture/pictureloader.h"
#include "processortime.h"
#include "testfiles.h"
#include "testpictures.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <jpeglib.h>
#include <malloc.h>
#include <vector>

#ifndef SORVANE_SANITIZED
// Every allocation of the process counted, so that the memory a load adds at its peak is a figure
// that does not hang on the page cache or on what the allocator kept from before. The sanitizers
// bring allocators of their own, so there the bound is not checked.
namespace {
std::atomic<qint64> liveBytes { 0 };
std::atomic<qint64> peakBytes { 0 };

void allocated(void* block)
{
    if (!block)
        return;
    const qint64 live = liveBytes += qint64(malloc_usable_size(block));
    qint64 peak = peakBytes.load();
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) { }
}

void released(void* block)
{
    if (block)
        liveBytes -= qint64(malloc_usable_size(block));
}
} // namespace

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);

void* malloc(size_t size)
{
    void* block = __libc_malloc(size);
    allocated(block);
    return block;
}
void* calloc(size_t count, size_t size)
{
    void* block = __libc_calloc(count, size);
    allocated(block);
    return block;
}
void* realloc(void* old, size_t size)
{
    released(old);
    void* block = __libc_realloc(old, size);
    allocated(block ? block : (size ? old : nullptr));
    return block;
}
void* memalign(size_t alignment, size_t size)
{
    void* block = __libc_memalign(alignment, size);
    allocated(block);
    return block;
}
void* aligned_alloc(size_t alignment, size_t size)
{
    return memalign(alignment, size);
}
int posix_memalign(void** result, size_t alignment, size_t size)
{
    *result = memalign(alignment, size);
    return *result ? 0 : 12; // ENOMEM
}
void free(void* block)
{
    released(block);
    __libc_free(block);
}
}
#endif

namespace {

const QSize shownSize(321, 241);

// The pictures the reader is checked on.
constexpr int scene = 0;
constexpr int saturatedLetters = 1;
constexpr int greyLetters = 2;

// Each colour's block means first, short of their four lowest bits, then refined bit by bit after
// all the detail: the scan script under which the block means need their refinements most.
std::vector<jpeg_scan_info> dcInFiveSteps()
{
    return {
        { 3, { 0, 1, 2 }, 0, 0, 0, 4 },
        { 1, { 0 }, 1, 63, 0, 0 },
        { 1, { 1 }, 1, 63, 0, 0 },
        { 1, { 2 }, 1, 63, 0, 0 },
        { 3, { 0, 1, 2 }, 0, 0, 4, 3 },
        { 3, { 0, 1, 2 }, 0, 0, 3, 2 },
        { 3, { 0, 1, 2 }, 0, 0, 2, 1 },
        { 3, { 0, 1, 2 }, 0, 0, 1, 0 },
    };
}

// The AC coefficients in bands that split the lowest frequencies, each read first short of its
// three lowest bits, then refined bit by bit.
std::vector<jpeg_scan_info> acInSteps()
{
    return {
        { 3, { 0, 1, 2 }, 0, 0, 0, 1 },
        { 1, { 0 }, 1, 2, 0, 3 },
        { 1, { 0 }, 3, 9, 0, 3 },
        { 1, { 0 }, 10, 63, 0, 3 },
        { 1, { 1 }, 1, 63, 0, 3 },
        { 1, { 2 }, 1, 4, 0, 3 },
        { 1, { 2 }, 5, 63, 0, 3 },
        { 1, { 0 }, 1, 63, 3, 2 },
        { 1, { 1 }, 1, 63, 3, 2 },
        { 1, { 2 }, 1, 63, 3, 2 },
        { 1, { 0 }, 1, 5, 2, 1 },
        { 1, { 0 }, 6, 63, 2, 1 },
        { 1, { 1 }, 1, 63, 2, 1 },
        { 1, { 2 }, 1, 63, 2, 1 },
        { 3, { 0, 1, 2 }, 0, 0, 1, 0 },
        { 1, { 0 }, 1, 63, 1, 0 },
        { 1, { 1 }, 1, 63, 1, 0 },
        { 1, { 2 }, 1, 63, 1, 0 },
    };
}

// The brightness's AC refinements in bands that each end at a frequency the block means add: a
// lone coefficient each of the lowest two, then the third to fifth, after a first scan short of
// four bits.
std::vector<jpeg_scan_info> refinementsEndingAtAddedFrequencies()
{
    std::vector<jpeg_scan_info> script {
        { 3, { 0, 1, 2 }, 0, 0, 0, 0 },
        { 1, { 0 }, 1, 5, 0, 4 },
        { 1, { 0 }, 6, 63, 0, 0 },
        { 1, { 1 }, 1, 63, 0, 0 },
        { 1, { 2 }, 1, 63, 0, 0 },
    };
    for (int high = 4; high > 0; --high) {
        script.push_back({ 1, { 0 }, 1, 1, high, high - 1 });
        script.push_back({ 1, { 0 }, 2, 2, high, high - 1 });
        script.push_back({ 1, { 0 }, 3, 5, high, high - 1 });
    }
    return script;
}

// Dark left of column `edgeX` and above row `edgeY`, light elsewhere: each edge off the 8-pixel
// grid, so that it falls inside a block.
QImage edges(const QSize& size, int edgeX, int edgeY)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = x < edgeX || y < edgeY ? qRgb(40, 60, 30) : qRgb(220, 200, 230);
    }
    return image;
}

// A picture's colours as numbers, row by row, three to a pixel.
struct Levels {
    QSize size;
    std::vector<double> values;
    double at(int x, int y, int channel) const
    {
        return values[(size_t(y) * size.width() + x) * 3 + channel];
    }
};

Levels levelsOf(const QImage& image)
{
    Levels levels { image.size(), {} };
    levels.values.reserve(size_t(image.width()) * image.height() * 3);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            levels.values.insert(
                levels.values.end(), { double(qRed(pixel)), double(qGreen(pixel)), double(qBlue(pixel)) });
        }
    }
    return levels;
}

// For each pixel shown along one side, the source pixels under it and the share of it each covers.
std::vector<std::vector<std::pair<int, double>>> areaWeights(int length, int shown)
{
    std::vector<std::vector<std::pair<int, double>>> weights(shown);
    for (int i = 0; i < shown; ++i) {
        const double start = double(i) * length / shown;
        const double end = double(i + 1) * length / shown;
        for (int s = int(start); s < end && s < length; ++s) {
            const double overlap = std::min(end, s + 1.0) - std::max(start, double(s));
            if (overlap > 0)
                weights[i].push_back({ s, overlap / (end - start) });
        }
    }
    return weights;
}

// The full decode shrunk by the area each shown pixel covers: the filter the block reader applies
// to its blocks, here applied to every pixel.
Levels fullDecodeShrunk(const QByteArray& jpeg, const QSize& size)
{
    QBuffer buffer;
    buffer.setData(jpeg);
    QImageReader reader(&buffer, "jpeg");
    const QImage full = reader.read().convertToFormat(QImage::Format_RGB32);
    if (full.isNull())
        qFatal("The full decoder read no picture: %s", qPrintable(reader.errorString()));
    const auto columns = areaWeights(full.width(), size.width());
    const auto rows = areaWeights(full.height(), size.height());
    std::vector<double> across(size_t(full.height()) * size.width() * 3, 0.0);
    for (int y = 0; y < full.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(full.constScanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            double* out = &across[(size_t(y) * size.width() + x) * 3];
            for (const auto& [s, w] : columns[x]) {
                out[0] += w * qRed(line[s]);
                out[1] += w * qGreen(line[s]);
                out[2] += w * qBlue(line[s]);
            }
        }
    }
    Levels levels { size, std::vector<double>(size_t(size.width()) * size.height() * 3, 0.0) };
    for (int y = 0; y < size.height(); ++y) {
        for (const auto& [s, w] : rows[y]) {
            for (int i = 0; i < size.width() * 3; ++i)
                levels.values[size_t(y) * size.width() * 3 + i]
                    += w * across[size_t(s) * size.width() * 3 + i];
        }
    }
    return levels;
}

QImage blockMeans(const QByteArray& jpeg, const QSize& size)
{
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    return readJpegBlockMeans(buffer, size);
}

// Peak signal to noise ratio over every channel, in dB.
double psnr(const Levels& ours, const Levels& theirs)
{
    double squares = 0;
    for (size_t i = 0; i < ours.values.size(); ++i)
        squares += (ours.values[i] - theirs.values[i]) * (ours.values[i] - theirs.values[i]);
    const double mean = squares / double(ours.values.size());
    return mean == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mean);
}

std::array<double, 3> meanColour(const Levels& levels)
{
    std::array<double, 3> sums {};
    for (size_t i = 0; i < levels.values.size(); ++i)
        sums[i % 3] += levels.values[i];
    const double count = double(levels.values.size() / 3);
    return { sums[0] / count, sums[1] / count, sums[2] / count };
}

// Where a dark-to-light step lies along a row (or a column), in shown pixels from its start:
// the count of pixels dark, each pixel counted by how much of it is.
double stepAt(const Levels& levels, bool alongRow, int at, int channel)
{
    const int length = alongRow ? levels.size.width() : levels.size.height();
    const auto value
        = [&](int i) { return alongRow ? levels.at(i, at, channel) : levels.at(at, i, channel); };
    const double dark = value(0);
    const double light = value(length - 1);
    double darkPixels = 0;
    for (int i = 0; i < length; ++i)
        darkPixels += std::clamp((light - value(i)) / (light - dark), 0.0, 1.0);
    return darkPixels;
}

// The offset of the nth restart marker inside the data of the given scan, counted from 0.
qsizetype nthRestartInScan(const QByteArray& jpeg, int scan, int n)
{
    qsizetype at = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
    for (int passed = 0; passed < scan; ++passed)
        at = jpeg.indexOf(QByteArray("\xFF\xDA", 2), at + 2);
    at += 2 + qFromBigEndian<quint16>(jpeg.constData() + at + 2);
    for (int seen = 0; at + 1 < jpeg.size(); ++at) {
        if (quint8(jpeg[at]) == 0xFF && quint8(jpeg[at + 1]) >= 0xD0 && quint8(jpeg[at + 1]) <= 0xD7
            && seen++ == n)
            return at;
    }
    qFatal("Scan %d has no restart marker %d", scan, n);
}

qsizetype nthRestartInFirstScan(const QByteArray& jpeg, int n)
{
    return nthRestartInScan(jpeg, 0, n);
}

// The segment that starts at `at`, marker and length included.
QByteArray segmentAt(const QByteArray& jpeg, qsizetype at)
{
    return jpeg.mid(at, 2 + qFromBigEndian<quint16>(jpeg.constData() + at + 2));
}

// The file with its colours named 1, 2 and 3 in the frame header and every scan header, as
// YCbCr files name them, so that only an Adobe segment can tell that they are RGB.
QByteArray numberedComponents(const QByteArray& jpeg)
{
    QByteArray result = jpeg;
    qsizetype at = 2;
    while (at + 4 <= result.size()) {
        const int code = quint8(result[at + 1]);
        if (code == 0xD9)
            break;
        const qsizetype length = qFromBigEndian<quint16>(result.constData() + at + 2);
        if (code == 0xC2) {
            for (int i = 0; i < quint8(result[at + 9]); ++i)
                result[at + 10 + 3 * i] = char(1 + i);
        } else if (code == 0xDA) {
            for (int i = 0; i < quint8(result[at + 4]); ++i) {
                char& id = result[at + 5 + 2 * i];
                id = char(id == 'R' ? 1 : id == 'G' ? 2 : 3);
            }
        }
        at += 2 + length;
        if (code == 0xDA) {
            // Past the scan's data: to a marker that is neither a stuffed zero nor a restart.
            while (at + 1 < result.size()
                && !(quint8(result[at]) == 0xFF && quint8(result[at + 1]) != 0
                    && (quint8(result[at + 1]) < 0xD0 || quint8(result[at + 1]) > 0xD7)))
                ++at;
        }
    }
    return result;
}

} // namespace

// The progressive JPEG block reader against the full decoder, shrunk with the same filter, and
// against files that claim sizes no decoder should hold in memory.
class TestJpegBlockReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
#ifndef SORVANE_SANITIZED
        // The counter sees what the program allocates.
        const qint64 before = liveBytes.load();
        peakBytes = before;
        void* probe = std::malloc(1 << 20);
        QVERIFY(peakBytes.load() - before >= 1 << 20);
        std::free(probe);
#endif
    }

    void matchesTheFullDecoder_data()
    {
        QTest::addColumn<int>("picture");
        QTest::addColumn<QSize>("pictureSize");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("quality");
        QTest::addColumn<int>("sampling");
        QTest::addColumn<int>("script");
        QTest::addColumn<double>("leastPsnr");
        // At quality 10 the lowest bit of the means, read in a later scan, is worth 10 levels; with
        // Al = 4 the four bits held back to the end are worth 150. The PSNR stays above 42 dB
        // (53.1 to 56.9 dB here), where rounding the blocks' spans down gave about 31.
        QTest::newRow("quality 10") << scene << QSize(2700, 2000) << shownSize << 10 << 420 << 0 << 42.0;
        QTest::newRow("quality 10, Al = 4")
            << scene << QSize(2700, 2000) << shownSize << 10 << 420 << 1 << 42.0;
        QTest::newRow("quality 90, Al = 4")
            << scene << QSize(2700, 2000) << shownSize << 90 << 444 << 1 << 42.0;
        QTest::newRow("a scan per colour")
            << scene << QSize(2700, 2000) << shownSize << 90 << 420 << 2 << 42.0;
        QTest::newRow("4:4:4") << scene << QSize(2701, 1999) << shownSize << 90 << 444 << 0 << 42.0;
        QTest::newRow("4:2:2") << scene << QSize(2699, 2003) << shownSize << 90 << 422 << 0 << 42.0;
        QTest::newRow("4:2:0, odd sizes")
            << scene << QSize(2701, 1999) << shownSize << 75 << 420 << 0 << 42.0;
        QTest::newRow("grey") << scene << QSize(2700, 2000) << shownSize << 75 << 0 << 0 << 42.0;
        QTest::newRow("RGB") << scene << QSize(2700, 2000) << shownSize << 75 << 1 << 0 << 42.0;
        // Letters a few pixels thick in saturated colours: from the block means alone some 26 dB
        // at 4:2:0 and 29 at 4:2:2 (45.0 and 47.4 dB here), the edges of the strokes lost inside
        // the blocks, and the colours' blocks twice as large. The bound, 2 dB above 40, fails
        // refinements that leave each coefficient half a unit off.
        QTest::newRow("letters, 12 MP, 4:2:0")
            << saturatedLetters << QSize(4000, 3000) << shownSize << 75 << 420 << 0 << 42.0;
        QTest::newRow("letters, 12 MP, 4:2:2")
            << saturatedLetters << QSize(4000, 3000) << shownSize << 90 << 422 << 0 << 42.0;
        // A block to a pixel, the fewest the reader takes: 4:2:0 brings two of the colours' to
        // a pixel.
        QTest::newRow("grey letters, a block to a pixel, 4:2:0")
            << greyLetters << QSize(1600, 1200) << QSize(200, 150) << 30 << 420 << 0 << 42.0;
        // Three blocks to a pixel, as a 48 MP picture shown at 321 x 241, where the brightness
        // adds only its two lowest frequencies each way, from their first scan, short of their two
        // lowest bits; and the AC coefficients refined in three steps, in bands that split those
        // added.
        QTest::newRow("letters, three blocks to a pixel, 4:2:2")
            << saturatedLetters << QSize(2000, 1500) << QSize(80, 60) << 95 << 422 << 0 << 42.0;
        QTest::newRow("letters, two blocks to a pixel, 4:2:0, AC refined in steps")
            << saturatedLetters << QSize(2000, 1500) << QSize(125, 94) << 75 << 420 << 3 << 42.0;
        // Each refinement's last coefficient is one the block means add: dropped, the PSNR falls
        // to 39 dB (47.5 here).
        QTest::newRow("letters, two blocks to a pixel, 4:4:4, refinements ending at added frequencies")
            << saturatedLetters << QSize(2000, 1500) << QSize(125, 94) << 30 << 444 << 4 << 42.0;
    }

    // The mean colour within a level of the full decoder's, and every pixel close to it.
    void matchesTheFullDecoder()
    {
        QFETCH(int, picture);
        QFETCH(QSize, pictureSize);
        QFETCH(QSize, size);
        QFETCH(int, quality);
        QFETCH(int, sampling);
        QFETCH(int, script);
        QFETCH(double, leastPsnr);
        Encoding encoding;
        encoding.quality = quality;
        encoding.sampling = sampling;
        if (script == 1)
            encoding.script = dcInFiveSteps();
        else if (script == 2)
            encoding.script = eachColourInAScanOfItsOwn();
        else if (script == 3)
            encoding.script = acInSteps();
        else if (script == 4)
            encoding.script = refinementsEndingAtAddedFrequencies();
        const QImage source
            = picture == scene ? scenery(pictureSize) : lettering(pictureSize, picture == saturatedLetters);
        const QByteArray jpeg = progressive(source, encoding);
        const QImage image = blockMeans(jpeg, size);
        QCOMPARE(image.size(), size);
        const Levels ours = levelsOf(image);
        const Levels full = fullDecodeShrunk(jpeg, size);
        const auto oursMean = meanColour(ours);
        const auto fullMean = meanColour(full);
        const double decibels = psnr(ours, full);
        qInfo("PSNR %.1f dB; mean colour %.2f %.2f %.2f against %.2f %.2f %.2f", decibels, oursMean[0],
            oursMean[1], oursMean[2], fullMean[0], fullMean[1], fullMean[2]);
        for (int channel = 0; channel < 3; ++channel)
            QVERIFY2(std::abs(oursMean[channel] - fullMean[channel]) <= 1.0, "a mean colour is off");
        QVERIFY2(decibels >= leastPsnr, qPrintable(QStringLiteral("PSNR %1 dB").arg(decibels)));
    }

    void edgesLandWhereTheyAre_data()
    {
        QTest::addColumn<QSize>("pictureSize");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("sampling");
        QTest::addColumn<int>("edgeX");
        QTest::addColumn<int>("edgeY");
        QTest::newRow("a block to a pixel") << QSize(2700, 2000) << shownSize << 444 << 155 << 1003;
        QTest::newRow("a block to a pixel, 4:2:0") << QSize(2700, 2000) << shownSize << 420 << 1419 << 179;
        QTest::newRow("a block and a half to a pixel")
            << QSize(3852, 2892) << shownSize << 420 << 2389 << 1461;
        QTest::newRow("eight blocks to a pixel") << QSize(4000, 3000) << QSize(62, 47) << 420 << 1733 << 2205;
        QTest::newRow("tall box") << QSize(2700, 2000) << QSize(30, 200) << 420 << 1011 << 1437;
    }

    // An edge inside a block lands within half a shown pixel of where it is.
    void edgesLandWhereTheyAre()
    {
        QFETCH(QSize, pictureSize);
        QFETCH(QSize, size);
        QFETCH(int, sampling);
        QFETCH(int, edgeX);
        QFETCH(int, edgeY);
        QVERIFY(edgeX % 8 != 0 && edgeY % 8 != 0);
        Encoding encoding;
        encoding.sampling = sampling;
        const QByteArray jpeg = progressive(edges(pictureSize, edgeX, edgeY), encoding);
        const QImage image = blockMeans(jpeg, size);
        QCOMPARE(image.size(), size);
        const Levels ours = levelsOf(image);
        const double wantX = double(edgeX) * size.width() / pictureSize.width();
        const double wantY = double(edgeY) * size.height() / pictureSize.height();
        for (int channel = 0; channel < 3; ++channel) {
            // Measured in the light half of the other side, along a row and down a column.
            const double x = stepAt(ours, true, size.height() - 2, channel);
            const double y = stepAt(ours, false, size.width() - 2, channel);
            QVERIFY2(std::abs(x - wantX) <= 0.5 && std::abs(y - wantY) <= 0.5,
                qPrintable(QStringLiteral("edges at %1, %2; they are at %3, %4")
                               .arg(x)
                               .arg(y)
                               .arg(wantX)
                               .arg(wantY)));
        }
    }

    void coloursAsTheMarkersSay_data()
    {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<double>("leastPsnr");
        Encoding rgb;
        rgb.sampling = 1;
        const QByteArray stored = progressive(scenery(QSize(2700, 2000)), rgb);
        const qsizetype adobeAt = stored.indexOf(QByteArray("\xFF\xEE", 2));
        QVERIFY(adobeAt > 0);
        const QByteArray adobe = segmentAt(stored, adobeAt);
        QByteArray without = stored;
        without.remove(adobeAt, adobe.size());
        const qsizetype frameAt = without.indexOf(QByteArray("\xFF\xC2", 2));
        const qsizetype afterFrame = frameAt + segmentAt(without, frameAt).size();
        const qsizetype firstScan = without.indexOf(QByteArray("\xFF\xDA", 2));
        const QByteArray jfif("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18);

        QTest::newRow("Adobe segment first") << stored << 40.0;
        QTest::newRow("Adobe segment after the frame header")
            << QByteArray(without).insert(afterFrame, adobe) << 40.0;
        QTest::newRow("Adobe segment just before the first scan")
            << QByteArray(without).insert(firstScan, adobe) << 40.0;
        // The components are named R, G and B.
        QTest::newRow("no Adobe segment") << without << 40.0;
        const QByteArray numbered = numberedComponents(without);
        const qsizetype numberedFrame = numbered.indexOf(QByteArray("\xFF\xC2", 2));
        QTest::newRow("colours numbered, Adobe segment after the frame header")
            << QByteArray(numbered).insert(numberedFrame + segmentAt(numbered, numberedFrame).size(), adobe)
            << 40.0;
        // A JFIF segment says YCbCr whatever else does: the colours then clip in places. Taken the
        // other way the picture would be some 20 dB off.
        QTest::newRow("JFIF and Adobe segments") << QByteArray(stored).insert(2, jfif) << 36.0;
        QTest::newRow("JFIF segment, components named R, G, B")
            << QByteArray(without).insert(2, jfif) << 36.0;
    }

    void coloursAsTheMarkersSay()
    {
        QFETCH(QByteArray, jpeg);
        QFETCH(double, leastPsnr);
        const QImage image = blockMeans(jpeg, shownSize);
        QCOMPARE(image.size(), shownSize);
        const Levels ours = levelsOf(image);
        const double decibels = psnr(ours, fullDecodeShrunk(jpeg, shownSize));
        QVERIFY2(decibels >= leastPsnr, qPrintable(QStringLiteral("PSNR %1 dB").arg(decibels)));
    }

    void restartDamageAsTheFullDecoderReadsIt_data()
    {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<bool>("whole");
        Encoding encoding;
        encoding.restartInterval = 4;
        const QByteArray intact = progressive(scenery(QSize(1600, 1200)), encoding);
        const qsizetype at = nthRestartInFirstScan(intact, 300);
        QCOMPARE(quint8(intact[at + 1]), quint8(0xD4));
        const auto renumberedAt = [&](qsizetype marker, int by) {
            QByteArray damaged = intact;
            damaged[marker + 1] = char(0xD0 + (quint8(intact[marker + 1]) - 0xD0 + by) % 8);
            return damaged;
        };
        const auto renumbered = [&](int by) { return renumberedAt(at, by); };
        QTest::newRow("intact") << intact << true;
        // Neither one of the next two nor of the last two: taken for the one expected.
        QTest::newRow("numbered 4 on") << renumbered(4) << true;
        QTest::newRow("stray bytes before a marker")
            << QByteArray(intact).insert(at, "\x12\x34\x56", 3) << true;
        // One interval left grey and the next read one place late, then back in step.
        QTest::newRow("numbered 1 on") << renumbered(1) << false;
        QTest::newRow("numbered 2 on") << renumbered(2) << false;
        // The next interval passed over and left grey.
        QTest::newRow("numbered 1 back") << renumbered(7) << false;
        // The same where the numbers wrap from RST7 to RST0.
        const qsizetype atRst6 = nthRestartInFirstScan(intact, 302);
        const qsizetype atRst7 = nthRestartInFirstScan(intact, 303);
        const qsizetype atRst0 = nthRestartInFirstScan(intact, 304);
        QCOMPARE(quint8(intact[atRst7 + 1]), quint8(0xD7));
        QCOMPARE(quint8(intact[atRst0 + 1]), quint8(0xD0));
        QTest::newRow("RST7 numbered 1 on, RST0") << renumberedAt(atRst7, 1) << false;
        QTest::newRow("RST6 numbered 2 on, RST0") << renumberedAt(atRst6, 2) << false;
        QTest::newRow("RST7 numbered 2 on, RST1") << renumberedAt(atRst7, 2) << false;
        QTest::newRow("RST0 numbered 1 back, RST7") << renumberedAt(atRst0, 7) << false;
        QTest::newRow("RST7 numbered 4 on, RST3") << renumberedAt(atRst7, 4) << true;
        QTest::newRow("marker lost") << QByteArray(intact).remove(at, 2) << false;
        // A scan's data that runs into the next restart marker early.
        QTest::newRow("data cut short") << QByteArray(intact).remove(at - 6, 6) << false;
        // The same in the scans of the lowest frequencies of the brightness, the first one and the
        // refinement of its second lowest bit: four blocks to an interval.
        const qsizetype inFirstAc = nthRestartInScan(intact, 1, 300);
        const qsizetype inRefinement = nthRestartInScan(intact, 5, 300);
        QTest::newRow("AC scan, numbered 1 on") << renumberedAt(inFirstAc, 1) << false;
        QTest::newRow("AC scan, data cut short") << QByteArray(intact).remove(inFirstAc - 6, 6) << false;
        QTest::newRow("AC refinement, numbered 1 back") << renumberedAt(inRefinement, 7) << false;
        QTest::newRow("AC refinement, marker lost") << QByteArray(intact).remove(inRefinement, 2) << false;
    }

    // Damaged restart markers shown as the full decoder shows them, not refused.
    void restartDamageAsTheFullDecoderReadsIt()
    {
        QFETCH(QByteArray, jpeg);
        QFETCH(bool, whole);
        // Blocks that do not fall on the pixels, so that what is inside them shows.
        const QSize size(150, 113);
        const QImage image = blockMeans(jpeg, size);
        QCOMPARE(image.size(), size);
        const Levels ours = levelsOf(image);
        const double decibels = psnr(ours, fullDecodeShrunk(jpeg, size));
        qInfo("PSNR %.1f dB", decibels);
        QVERIFY2(decibels >= 40, qPrintable(QStringLiteral("PSNR %1 dB").arg(decibels)));
        // The damage shows, or does not, as in the full decode.
        Encoding encoding;
        encoding.restartInterval = 4;
        const QImage intact = blockMeans(progressive(scenery(QSize(1600, 1200)), encoding), size);
        QCOMPARE(image == intact, whole);
    }

    // A file whose every coefficient is kept until its last scan, here a sequential one with a scan
    // for each colour, holds two bytes for each of the 64 coefficients of every block while it is
    // decoded. The rule on the header counts them all: a picture within the budget takes no more
    // than the rule says, and one over it is refused before a decoder starts.
    void keptCoefficientsCountAtTheirSize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("shown");
        QTest::newRow("2400 x 2400, within the budget") << QSize(2400, 2400) << true;
        QTest::newRow("3200 x 3200, over it") << QSize(3200, 3200) << false;
    }

    void keptCoefficientsCountAtTheirSize()
    {
        QFETCH(QSize, size);
        QFETCH(bool, shown);
        Encoding encoding;
        encoding.sampling = 444;
        encoding.script = { { 1, { 0 }, 0, 63, 0, 0 }, { 1, { 1 }, 0, 63, 0, 0 }, { 1, { 2 }, 0, 63, 0, 0 } };
        const QByteArray jpeg = progressive(scenery(size), encoding);
        QVERIFY(jpeg.contains(QByteArray("\xFF\xC0", 2)) && !jpeg.contains(QByteArray("\xFF\xC2", 2)));
        const QString file = m_folder.filePath(QStringLiteral("every-coefficient-kept.jpg"));
        writeBytes(file, jpeg);
        QFile picture(file);
        QVERIFY(picture.open(QIODevice::ReadOnly));
        const PictureHeader header = readPictureHeader(picture);
        QVERIFY(std::get<JpegHeader>(header.details).keepsAllCoefficients);
        const qint64 counted = decodingBytes(header, shownSize, jpeg.size());

#ifndef SORVANE_SANITIZED
        const qint64 before = liveBytes.load();
        peakBytes = before;
#endif
        QString outcome;
        try {
            const QImage image = loadPicture(file, shownSize);
            QCOMPARE(image.size(), shownSize);
            outcome = QStringLiteral("shown");
        } catch (const Failure& failure) {
            outcome = failure.description();
        }
        QVERIFY2((outcome == QStringLiteral("shown")) == shown, qPrintable(outcome));
#ifndef SORVANE_SANITIZED
        const qint64 added = peakBytes.load() - before;
        qInfo("%.1f MiB counted, %.1f MiB added at the peak", counted / 1048576.0, added / 1048576.0);
        QVERIFY2(added <= counted + counted / 10,
            qPrintable(QStringLiteral("%1 bytes counted, %2 added").arg(counted).arg(added)));
#endif
    }

    // The full decoder finds the first scan past bytes that are no marker, stuffed zeros, fill
    // bytes and any number of empty segments; the header's walk finds it as well or gives up
    // counting every coefficient kept. Else a file with a scan per colour past such bytes would
    // be taken for one that keeps none, and the decoder would allocate what the rule never saw.
    void keptCoefficientsCountWhereverTheFirstScanIs_data()
    {
        QTest::addColumn<QByteArray>("inserted");
        // Right after the start marker, else right before the first scan.
        QTest::addColumn<bool>("afterTheStart");
        QTest::addColumn<bool>("scanPerColour");
        QTest::addColumn<bool>("kept");
        const QByteArray comments = QByteArray("\xFF\xFE\x00\x02", 4).repeated(5000);
        const QByteArray stuffedZero("\xFF\x00", 2);
        // Qt's handler knows a JPEG by its start marker alone.
        QTest::newRow("a byte that is no marker after the start") << QByteArray("]") << true << true << true;
        QTest::newRow("92 bytes that are no marker") << QByteArray(92, 'Z') << false << true << true;
        QTest::newRow("a stuffed zero") << stuffedZero << false << true << true;
        QTest::newRow("fill bytes") << QByteArray("\xFF\xFF\xFF", 3) << false << true << true;
        QTest::newRow("5000 empty comments") << comments << false << true << true;
        QTest::newRow("70000 bytes that are no marker") << QByteArray(70000, 'Z') << false << true << true;
        QTest::newRow("one scan for all, past a byte that is no marker after the start")
            << QByteArray("]") << true << false << false;
        QTest::newRow("one scan for all, past 92 bytes that are no marker")
            << QByteArray(92, 'Z') << false << false << false;
        QTest::newRow("one scan for all, past a stuffed zero") << stuffedZero << false << false << false;
    }

    void keptCoefficientsCountWhereverTheFirstScanIs()
    {
        QFETCH(QByteArray, inserted);
        QFETCH(bool, afterTheStart);
        QFETCH(bool, scanPerColour);
        QFETCH(bool, kept);
        Encoding encoding;
        encoding.sampling = 444;
        encoding.script = { { 3, { 0, 1, 2 }, 0, 63, 0, 0 } };
        if (scanPerColour)
            encoding.script
                = { { 1, { 0 }, 0, 63, 0, 0 }, { 1, { 1 }, 0, 63, 0, 0 }, { 1, { 2 }, 0, 63, 0, 0 } };
        QByteArray jpeg = progressive(scenery(QSize(3200, 3200)), encoding);
        jpeg.insert(afterTheStart ? 2 : jpeg.indexOf(QByteArray("\xFF\xDA", 2)), inserted);
        const QString file = m_folder.filePath(QStringLiteral("scan-past-other-bytes.jpg"));
        writeBytes(file, jpeg);
        QFile picture(file);
        QVERIFY(picture.open(QIODevice::ReadOnly));
        const PictureHeader header = readPictureHeader(picture);
        QCOMPARE(header.size, QSize(3200, 3200));
        QCOMPARE(std::get<JpegHeader>(header.details).keepsAllCoefficients, kept);

        QString outcome;
        try {
            QCOMPARE(loadPicture(file, shownSize).size(), shownSize);
            outcome = QStringLiteral("shown");
        } catch (const Failure& failure) {
            outcome = failure.description();
        }
        // Kept, the coefficients alone are over the budget.
        if (kept)
            QVERIFY2(outcome.endsWith(QStringLiteral(" MB.")), qPrintable(outcome));
        else
            QCOMPARE(outcome, QStringLiteral("shown"));
    }

    void boundedWhateverTheFileClaims_data()
    {
        QTest::addColumn<QSize>("claimed");
        QTest::addColumn<unsigned int>("restartInterval");
        QTest::addColumn<bool>("shown");
        // Shown grey past the few blocks the file holds, as the full decoder shows it.
        QTest::newRow("24000 x 16000") << QSize(24000, 16000) << 0u << true;
        QTest::newRow("40000 x 30000") << QSize(40000, 30000) << 0u << true;
        // Larger than the full decoder reads.
        QTest::newRow("65535 x 65535") << QSize(65535, 65535) << 0u << false;
        // More blocks than can be read in a moment: a file that held them all would take seconds.
        QTest::newRow("65500 x 65500, a restart every block") << QSize(65500, 65500) << 1u << false;
        // Too few blocks down to fill the box, yet far too many for the full decoder.
        QTest::newRow("60000 x 1000") << QSize(60000, 1000) << 0u << true;
    }

    // A small file whose header claims a huge picture starts quickly and adds little memory.
    void boundedWhateverTheFileClaims()
    {
        QFETCH(QSize, claimed);
        QFETCH(unsigned int, restartInterval);
        QFETCH(bool, shown);
        Encoding encoding;
        encoding.quality = 75;
        encoding.restartInterval = restartInterval;
        QByteArray jpeg = progressive(scenery(QSize(160, 120)), encoding);
        const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC2", 2));
        qToBigEndian(quint16(claimed.height()), jpeg.data() + frame + 5);
        qToBigEndian(quint16(claimed.width()), jpeg.data() + frame + 7);
        QVERIFY2(jpeg.size() < 12 * 1024, qPrintable(QString::number(jpeg.size())));
        const QString file = m_folder.filePath(QStringLiteral("claims.jpg"));
        writeBytes(file, jpeg);

#ifndef SORVANE_SANITIZED
        const qint64 before = liveBytes.load();
        peakBytes = before;
#endif
        const qint64 processorBefore = threadProcessorMs();
        QString outcome;
        try {
            const QImage image = loadPicture(file, shownSize);
            QCOMPARE(image.size(), shownSize);
            outcome = QStringLiteral("shown");
        } catch (const Failure& failure) {
            outcome = failure.description();
        }
        const qint64 elapsed = threadProcessorMs() - processorBefore;
        QVERIFY2((outcome == QStringLiteral("shown")) == shown, qPrintable(outcome));
#ifndef SORVANE_SANITIZED
        const qint64 added = peakBytes.load() - before;
        qInfo("%s: %lld ms, %.1f MiB added at the peak", qPrintable(outcome), elapsed, added / 1048576.0);
        QVERIFY2(added < 64 * 1024 * 1024, qPrintable(QStringLiteral("%1 bytes").arg(added)));
        // Milliseconds of processor time here; the bound only catches a decode of the whole claim.
        QVERIFY2(elapsed < 1000, qPrintable(QStringLiteral("took %1 ms of processor time").arg(elapsed)));
#else
        qInfo("%s: %lld ms", qPrintable(outcome), elapsed);
#endif
    }

private:
    QTemporaryDir m_folder;
};

QTEST_GUILESS_MAIN(TestJpegBlockReader)
#include "tst_jpegblockreader.moc"
