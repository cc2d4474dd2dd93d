#include "picture/jpegblockreader.h"

#include "core/failure.h"
#include "picture/blockresampler.h"
#include "picture/jpegbitstream.h"
#include "picture/jpegmarkers.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <vector>

namespace {

// The full decoder refuses a side longer than this.
constexpr int longestSide = 65500;
// The blocks the DC scans of a picture may read, at a few nanoseconds each: the first scans are
// always read, their refinements while they stay within this.
constexpr qint64 blockReadsAtMost = qint64(48) * 1024 * 1024;
// The blocks the AC scans of a picture may read, at some tens of nanoseconds each: past it the
// colours keep the detail they have.
constexpr qint64 detailReadsAtMost = qint64(24) * 1024 * 1024;
// What the AC scans of a picture may hold of its blocks, ten bytes each: which coefficients are not
// zero, and the signs of those added.
constexpr qint64 detailBytesAtMost = qint64(24) * 1024 * 1024;

// The place in its block of each coefficient, row by row, in the order the file holds them.
constexpr std::array<int, 64> naturalOrder { 0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19,
    26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30,
    37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63 };

// A table of quantizers, in the order the file holds them; the first is -1 until the file gives it.
using Quantizers = std::array<int, 64>;

[[noreturn]] void damaged(const char* what)
{
    jpegDamaged(what);
}

struct Component {
    int id = 0;
    int h = 1;
    int v = 1;
    int table = 0;
    int blocksWide = 0;
    int blocksHigh = 0;
    // Its quantizers, taken when the colour's first scan starts; the DC coefficient's first.
    Quantizers quantizers {};
    int quantizer = -1;
    // The lowest bit of the DC coefficients read so far, or -1 before the first DC scan.
    int lowBit = -1;
    // Added to every pixel: the change of the middle of the interval the unread bits leave.
    double offset = 0;
    // Refinements of it are no longer read.
    bool settled = false;
    // The frequencies each way of it that are added: above 1, its AC scans are read until they
    // are settled, past the work or when they do not follow each other as they should.
    int frequencies = 1;
    bool detailSettled = false;
    // The lowest bit of each AC coefficient read so far, or -1 before its first scan.
    std::array<int, 64> acLowBit {};
    // For each block, the coefficients read as not zero, and the signs of those added.
    std::vector<quint64> nonzero;
    std::vector<quint16> negative;
    BlockResampler plane;
};

enum class Colours { Grey, YCbCr, Rgb };

struct Frame {
    int width = 0;
    int height = 0;
    int maxH = 1;
    int maxV = 1;
    std::vector<Component> components;
};

// The middle of the values that bits below `lowBit` can still add to a coefficient.
inline double middle(int lowBit)
{
    return ((1 << lowBit) - 1) / 2.0;
}

struct ScanPart {
    Component* component = nullptr;
    const HuffmanTable* table = nullptr;
    int prediction = 0;
    // Whether its values still add to the picture: a colour's first DC scan, or a refinement of
    // bits not read before.
    bool adds = false;
    double levelPerUnit = 0;
    double lowest = 0;
    double highest = 0;
};

// One DC scan, first or refining, each block's value added to the pixels shown. Gives the marker
// the data ran into, or 0.
int readDcScan(ByteReader& bytes, const Frame& frame, std::vector<ScanPart>& parts, bool refining, int low,
    int restartInterval)
{
    BitReader bits(bytes);
    const bool interleaved = parts.size() > 1;
    const Component& only = *parts[0].component;
    const int mcusWide
        = interleaved ? (frame.width + 8 * frame.maxH - 1) / (8 * frame.maxH) : only.blocksWide;
    const int mcusHigh
        = interleaved ? (frame.height + 8 * frame.maxV - 1) / (8 * frame.maxV) : only.blocksHigh;
    const qint64 mcus = qint64(mcusWide) * mcusHigh;
    for (ScanPart& part : parts) {
        // A DC coefficient is eight times its block's mean, around a level of 128.
        part.levelPerUnit = part.component->quantizer / 8.0;
        // Until the bits below are read the value lies in the middle of what they can add. A
        // block shows no level outside 0 to 255, give or take them.
        const double slack = low ? (middle(low) + 0.5) * part.levelPerUnit : 0.0;
        part.lowest = -128 - slack;
        part.highest = 127 + slack;
    }
    int untilRestart = restartInterval;
    int expected = 0;
    int mcuX = 0;
    int mcuY = 0;
    for (qint64 mcu = 0; mcu < mcus; ++mcu, ++mcuX) {
        if (mcuX == mcusWide) {
            mcuX = 0;
            ++mcuY;
        }
        if (restartInterval) {
            if (untilRestart == 0) {
                bits.restart(expected);
                for (ScanPart& part : parts)
                    part.prediction = 0;
                untilRestart = restartInterval;
            }
            --untilRestart;
        }
        if (bits.outOfData()) {
            // Nothing more is read before the next restart marker, if one can still come.
            if (!restartInterval || bits.atEndOfScan())
                break;
            mcu += untilRestart;
            untilRestart = 0;
            mcuX = int(mcu % mcusWide);
            mcuY = int(mcu / mcusWide);
            continue;
        }
        for (ScanPart& part : parts) {
            Component& component = *part.component;
            const int h = interleaved ? component.h : 1;
            const int v = interleaved ? component.v : 1;
            for (int y = 0; y < v; ++y) {
                for (int x = 0; x < h; ++x) {
                    double level = 0;
                    if (refining) {
                        level = bits.bits(1) ? (1 << low) * part.levelPerUnit : 0.0;
                    } else {
                        const int category = bits.decode(*part.table);
                        int difference = bits.bits(category);
                        if (category && difference < (1 << (category - 1)))
                            difference -= (1 << category) - 1;
                        if ((part.prediction >= 0 && difference > INT_MAX - part.prediction)
                            || (part.prediction < 0 && difference < INT_MIN - part.prediction))
                            damaged("its picture data is damaged");
                        part.prediction += difference;
                        // Kept in 16 bits, as the full decoder keeps it.
                        const int coefficient = qint16(quint32(part.prediction) << low);
                        level = std::clamp(
                            (coefficient + middle(low)) * part.levelPerUnit, part.lowest, part.highest);
                    }
                    const int blockX = mcuX * h + x;
                    const int blockY = mcuY * v + y;
                    if (part.adds && level != 0 && blockX < component.blocksWide
                        && blockY < component.blocksHigh)
                        component.plane.add(blockX, blockY, level);
                }
            }
        }
    }
    for (ScanPart& part : parts)
        part.component->plane.finish();
    return bits.marker();
}

// The coefficients an AC scan holds, from `start` to `end`, and how each of them is added.
struct Band {
    int start = 1;
    int end = 63;
    int low = 0;
    // Its place among the coefficients a block adds, or -1.
    std::array<int, 64> addedAt {};
    // The level a unit of it gives the block's mean.
    std::array<double, 64> levelPerUnit {};
};

// What one block's coefficients add, and which of them are known not to be zero.
struct BlockState {
    quint64& nonzero;
    quint16& negative;
    // Zeros until a coefficient is added.
    std::array<double, 16>& levels;
    bool added = false;

    // A coefficient's value, in units of its quantizer.
    void add(const Band& band, int k, double units)
    {
        const int at = band.addedAt[k];
        if (at >= 0) {
            levels[size_t(at)] += units * band.levelPerUnit[k];
            added = true;
        }
    }

    void becomes(const Band& band, int k, int value, double units)
    {
        nonzero |= quint64(1) << k;
        if (value < 0 && band.addedAt[k] >= 0)
            negative |= quint16(1u << band.addedAt[k]);
        add(band, k, units);
    }

    // A bit more of a coefficient already known not to be zero moves it from the middle of what
    // two bits could add to the middle of what one can.
    void refine(const Band& band, int k, int bit)
    {
        const int at = band.addedAt[k];
        if (at >= 0)
            add(band, k, ((negative >> at & 1) ? -1.0 : 1.0) * (1 << band.low) * (bit - 0.5));
    }
};

// A block of a first AC scan, its coefficients at the middle of what their unread bits can add.
// Gives the run of blocks after it that the scan leaves at zero.
int readFirstBlock(BitReader& bits, const HuffmanTable& table, const Band& band, BlockState& block)
{
    for (int k = band.start; k <= band.end; ++k) {
        const int symbol = bits.decode(table);
        const int run = symbol >> 4;
        const int size = symbol & 0x0F;
        if (size) {
            k += run;
            int value = bits.bits(size);
            if (value < (1 << (size - 1)))
                value -= (1 << size) - 1;
            if (k > band.end)
                break;
            // Kept in 16 bits, as the full decoder keeps it.
            const int coefficient = qint16(quint32(value) << band.low);
            block.becomes(band, k, value, coefficient + (value < 0 ? -middle(band.low) : middle(band.low)));
        } else if (run == 15) {
            k += 15;
        } else {
            return (1 << run) - 1 + bits.bits(run);
        }
    }
    return 0;
}

// A block of an AC refinement: a bit more of each coefficient not zero, and those that become
// so. Gives the run of blocks, this one included, that hold no more new coefficients.
int readRefinedBlock(
    BitReader& bits, const HuffmanTable& table, const Band& band, int endOfBandRun, BlockState& block)
{
    const quint64 inBand = (~quint64(0) >> (63 - band.end)) & (~quint64(0) << band.start);
    // Refines the coefficients not zero from k up to, not including, `until`.
    const auto refineUpTo = [&](int k, int until) {
        quint64 nonzero = block.nonzero & inBand & (~quint64(0) << k);
        if (until < 64)
            nonzero &= ~(~quint64(0) << until);
        for (; nonzero; nonzero &= nonzero - 1)
            block.refine(band, std::countr_zero(nonzero), bits.bits(1));
    };
    int k = band.start;
    if (endOfBandRun == 0) {
        for (; k <= band.end; ++k) {
            const int symbol = bits.decode(table);
            const int run = symbol >> 4;
            int value = 0;
            if (symbol & 0x0F) {
                value = bits.bits(1) ? 1 : -1;
            } else if (run != 15) {
                endOfBandRun = (1 << run) + bits.bits(run);
                break;
            }
            // Past `run` coefficients still zero, refining those not zero on the way: the next
            // is the one the symbol is about.
            quint64 zeros = ~block.nonzero & inBand & (~quint64(0) << k);
            for (int skipped = 0; skipped < run && zeros; ++skipped)
                zeros &= zeros - 1;
            const int next = zeros ? std::countr_zero(zeros) : band.end + 1;
            refineUpTo(k, next);
            k = next;
            if (value && k <= band.end)
                block.becomes(band, k, value, value * ((1 << band.low) + middle(band.low)));
        }
    }
    if (endOfBandRun > 0 && k <= band.end)
        refineUpTo(k, 64);
    return endOfBandRun;
}

// One AC scan of a colour, first or refining: the coefficients of the lowest frequencies added to
// the pixels shown, and the others followed only for the refinements. Gives the marker the data
// ran into, or 0.
int readAcScan(ByteReader& bytes, Component& component, const HuffmanTable& table, int start, int end,
    bool refining, int low, int restartInterval)
{
    BitReader bits(bytes);
    const int frequencies = component.plane.frequencies();
    Band band;
    band.start = start;
    band.end = end;
    band.low = low;
    for (int k = start; k <= end; ++k) {
        const int u = naturalOrder[k] % 8;
        const int v = naturalOrder[k] / 8;
        band.addedAt[k] = u < frequencies && v < frequencies ? v * frequencies + u : -1;
        band.levelPerUnit[k] = component.quantizers[k] / 8.0;
    }
    const qint64 blocks = qint64(component.blocksWide) * component.blocksHigh;
    int untilRestart = restartInterval;
    int expected = 0;
    int endOfBandRun = 0;
    std::array<double, 16> levels {};
    for (qint64 at = 0; at < blocks; ++at) {
        if (restartInterval) {
            if (untilRestart == 0) {
                bits.restart(expected);
                endOfBandRun = 0;
                untilRestart = restartInterval;
            }
            --untilRestart;
        }
        if (bits.outOfData()) {
            // Nothing more is read before the next restart marker, if one can still come.
            if (!restartInterval || bits.atEndOfScan())
                break;
            at += untilRestart;
            untilRestart = 0;
            continue;
        }
        if (!refining && endOfBandRun > 0) {
            --endOfBandRun;
            continue;
        }
        BlockState block { component.nonzero[size_t(at)], component.negative[size_t(at)], levels };
        if (refining)
            endOfBandRun = readRefinedBlock(bits, table, band, endOfBandRun, block) - 1;
        else
            endOfBandRun = readFirstBlock(bits, table, band, block);
        endOfBandRun = std::max(endOfBandRun, 0);
        if (block.added) {
            component.plane.addBlock(
                int(at % component.blocksWide), int(at / component.blocksWide), levels.data());
            levels.fill(0.0);
        }
    }
    component.plane.finish();
    return bits.marker();
}

// What the full decoder takes a three-colour picture's colours for, from the markers before its
// first scan.
Colours coloursOf(const Frame& frame, bool jfif, bool adobe, int adobeTransform)
{
    if (frame.components.size() == 1)
        return Colours::Grey;
    if (jfif)
        return Colours::YCbCr;
    if (adobe)
        return adobeTransform == 0 ? Colours::Rgb : Colours::YCbCr;
    const auto& parts = frame.components;
    return parts[0].id == 'R' && parts[1].id == 'G' && parts[2].id == 'B' ? Colours::Rgb : Colours::YCbCr;
}

QImage toImage(const Frame& frame, const QSize& size, Colours colours)
{
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        damaged("it is too large to show");
    const auto channel = [](double value) { return int(std::clamp(std::floor(value + 0.5), 0.0, 255.0)); };
    const auto& parts = frame.components;
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const qsizetype at = qsizetype(y) * size.width() + x;
            const auto level = [&](int i) { return 128 + parts[i].plane.at(at) + parts[i].offset; };
            if (colours == Colours::Grey) {
                const int grey = channel(level(0));
                line[x] = qRgb(grey, grey, grey);
            } else if (colours == Colours::Rgb) {
                line[x] = qRgb(channel(level(0)), channel(level(1)), channel(level(2)));
            } else {
                const double luma = level(0);
                const double cb = level(1) - 128;
                const double cr = level(2) - 128;
                line[x] = qRgb(channel(luma + 1.402 * cr), channel(luma - 0.344136 * cb - 0.714136 * cr),
                    channel(luma + 1.772 * cb));
            }
        }
    }
    return image;
}

// Which colours' AC scans are read, and how many of their lowest frequencies each way: those
// whose blocks are large enough among the pixels shown for what lies inside them to show, as far
// as what they keep of each block fits in memory. A block of half a pixel or more adds four; a
// smaller one two, which the usual scripts give in a first scan of their own, so that the scans of
// the higher frequencies, most of the file, and their refinements are passed over. A block of an
// eighth of a pixel or less shows only its mean.
void chooseDetail(Frame& frame, const QSize& size)
{
    qint64 bytes = 0;
    for (Component& component : frame.components) {
        const double across = 8.0 * frame.maxH / component.h * size.width() / frame.width;
        const double down = 8.0 * frame.maxV / component.v * size.height() / frame.height;
        const double block = std::max(across, down);
        component.frequencies = block >= 0.5 ? 4 : block > 0.125 ? 2 : 1;
        if (component.frequencies > 1)
            bytes += qint64(component.blocksWide) * component.blocksHigh * 10;
    }
    // The colours with the most blocks give way first.
    const auto blocksOf = [](const Component& component) {
        return component.frequencies > 1 ? qint64(component.blocksWide) * component.blocksHigh : 0;
    };
    while (bytes > detailBytesAtMost) {
        Component& largest = *std::max_element(frame.components.begin(), frame.components.end(),
            [&](const Component& a, const Component& b) { return blocksOf(a) < blocksOf(b); });
        bytes -= blocksOf(largest) * 10;
        largest.frequencies = 1;
    }
}

// The frame header. Gives false for a picture of a kind read only by the full decoder.
bool readFrame(ByteReader& bytes, int code, int length, const QSize& size, Frame& frame)
{
    const int precision = bytes.byte();
    frame.height = bytes.word();
    frame.width = bytes.word();
    const int count = bytes.byte();
    if (length != 6 + 3 * count || count == 0)
        damaged("its frame header is damaged");
    for (int i = 0; i < count; ++i) {
        Component component;
        component.id = bytes.byte();
        const int sampling = bytes.byte();
        component.h = sampling >> 4;
        component.v = sampling & 0x0F;
        component.table = bytes.byte();
        frame.components.push_back(component);
    }
    if (frame.width == 0 || frame.height == 0)
        damaged("its frame header gives no size");
    if (frame.width > longestSide || frame.height > longestSide)
        damaged("it is larger than any picture this program reads");
    for (const Component& component : frame.components) {
        if (component.h < 1 || component.h > 4 || component.v < 1 || component.v > 4)
            damaged("its frame header is damaged");
        frame.maxH = std::max(frame.maxH, component.h);
        frame.maxV = std::max(frame.maxV, component.v);
    }
    for (Component& component : frame.components) {
        const int width = (frame.width * component.h + frame.maxH - 1) / frame.maxH;
        const int height = (frame.height * component.v + frame.maxV - 1) / frame.maxV;
        component.blocksWide = (width + 7) / 8;
        component.blocksHigh = (height + 7) / 8;
    }
    if (code != jpegMarker::progressiveFrame || precision != 8 || (count != 1 && count != 3))
        return false;
    // The full decoder has no way to bring colours sampled at a ratio of 3 to 2 to the same size.
    for (const Component& component : frame.components) {
        if (frame.maxH % component.h != 0 || frame.maxV % component.v != 0)
            damaged("its colours are sampled at ratios that no decoder brings together");
    }
    chooseDetail(frame, size);
    for (Component& component : frame.components) {
        component.plane.prepare(frame.width, frame.height, size, component.blocksWide, component.blocksHigh,
            component.h, component.v, frame.maxH, frame.maxV, component.frequencies);
        component.acLowBit.fill(-1);
    }
    return true;
}

void readQuantizers(ByteReader& bytes, int length, std::array<Quantizers, 4>& quantizers)
{
    while (length > 0) {
        const int precisionAndId = bytes.byte();
        const int size = (precisionAndId >> 4) ? 2 : 1;
        if ((precisionAndId & 0x0F) > 3 || length < 1 + 64 * size)
            damaged("a quantization table is damaged");
        for (int& quantizer : quantizers[precisionAndId & 0x0F])
            quantizer = size == 2 ? bytes.word() : bytes.byte();
        length -= 1 + 64 * size;
    }
    if (length != 0)
        damaged("a quantization table is damaged");
}

// The conditioning of arithmetic coding: nothing the block means need, but checked as the full
// decoder checks it.
void checkArithmeticConditioning(ByteReader& bytes, int length)
{
    while (length > 0) {
        const int index = bytes.byte();
        const int value = bytes.byte();
        length -= 2;
        if (index >= 32 || (index < 16 && (value & 0x0F) > (value >> 4)))
            damaged("an arithmetic coding table is damaged");
    }
    if (length != 0)
        damaged("an arithmetic coding table is damaged");
}

} // namespace

QImage readJpegBlockMeans(QIODevice& device, const QSize& size)
{
    if (!size.isValid() || size.isEmpty())
        return {};
    ByteReader bytes(device);
    if (bytes.byte() != jpegMarker::prefix || bytes.byte() != jpegMarker::startOfImage)
        return {};
    Frame frame;
    bool haveFrame = false;
    bool scanned = false;
    Colours colours = Colours::YCbCr;
    bool jfif = false;
    bool adobe = false;
    int adobeTransform = 0;
    std::array<HuffmanTable, 4> dcTables;
    std::array<HuffmanTable, 4> acTables;
    std::array<Quantizers, 4> quantizers {};
    for (Quantizers& table : quantizers)
        table[0] = -1;
    int restartInterval = 0;
    qint64 blocksRead = 0;
    qint64 detailRead = 0;
    int code = 0;
    for (;;) {
        if (code == 0)
            code = bytes.nextMarker();
        const int marker = code;
        code = 0;
        if (marker == jpegMarker::endOfImage)
            break;
        // Markers without a segment, passed over between segments as the full decoder does.
        if (jpegMarker::isRestart(marker) || marker == jpegMarker::temporary)
            continue;
        if (marker == jpegMarker::startOfImage)
            damaged("it has two start markers");
        if (jpegMarker::isUnknown(marker))
            damaged("it has a marker that no decoder reads");
        const int length = bytes.word() - 2;
        if (jpegMarker::isFrame(marker)) {
            if (haveFrame)
                damaged("it has two frame headers");
            if (!readFrame(bytes, marker, length, size, frame))
                return {};
            haveFrame = true;
        } else if (marker == jpegMarker::huffmanTables) {
            readHuffmanTables(bytes, length, dcTables, acTables);
        } else if (marker == jpegMarker::quantizationTables) {
            readQuantizers(bytes, length, quantizers);
        } else if (marker == jpegMarker::arithmeticConditioning) {
            checkArithmeticConditioning(bytes, length);
        } else if (marker == jpegMarker::restartInterval) {
            if (length != 2)
                damaged("a restart interval is damaged");
            restartInterval = bytes.word();
        } else if (marker == jpegMarker::startOfScan) {
            if (!haveFrame)
                damaged("a scan comes before the frame header");
            const int count = bytes.byte();
            if (count < 1 || count > 4 || length != 4 + 2 * count)
                damaged("a scan header is damaged");
            std::vector<ScanPart> parts;
            std::vector<int> acTableOf;
            for (int i = 0; i < count; ++i) {
                const int id = bytes.byte();
                const int tables = bytes.byte();
                auto found = std::find_if(frame.components.begin(), frame.components.end(),
                    [id](const Component& component) { return component.id == id; });
                if (found == frame.components.end()
                    || std::any_of(parts.begin(), parts.end(),
                        [&found](const ScanPart& part) { return part.component == &*found; }))
                    damaged("a scan names a colour the frame does not have");
                ScanPart part;
                part.component = &*found;
                part.table = (tables >> 4) < 4 ? &dcTables[tables >> 4] : nullptr;
                parts.push_back(part);
                acTableOf.push_back(tables & 0x0F);
            }
            const int start = bytes.byte();
            const int end = bytes.byte();
            const int approximation = bytes.byte();
            const int high = approximation >> 4;
            const int low = approximation & 0x0F;
            const bool dc = start == 0;
            if ((dc && end != 0) || (!dc && (start > end || end > 63 || count != 1))
                || (high != 0 && low != high - 1) || low > 13)
                damaged("a scan's place in the progression is damaged");
            int blocksInMcu = 0;
            for (size_t i = 0; i < parts.size(); ++i) {
                Component& component = *parts[i].component;
                blocksInMcu += component.h * component.v;
                if (component.quantizer < 0) {
                    if (component.table > 3 || quantizers[component.table][0] < 0)
                        damaged("a quantization table the scan needs is missing");
                    component.quantizers = quantizers[component.table];
                    component.quantizer = component.quantizers[0];
                }
                const HuffmanTable* table = dc ? (high == 0 ? parts[i].table : nullptr)
                                               : (acTableOf[i] < 4 ? &acTables[acTableOf[i]] : nullptr);
                const bool needsTable = !dc || high == 0;
                if (needsTable && (!table || !table->defined || !table->usable))
                    damaged("a Huffman table the scan needs is missing or damaged");
            }
            if (count > 1 && blocksInMcu > 10)
                damaged("a scan header is damaged");
            if (!scanned)
                colours = coloursOf(frame, jfif, adobe, adobeTransform);
            scanned = true;
            if (dc) {
                const bool refining = high != 0;
                bool adds = false;
                qint64 blocks = 0;
                for (ScanPart& part : parts) {
                    const Component& component = *part.component;
                    const int lowBit = component.lowBit;
                    part.adds = refining ? lowBit >= 0 && low < lowBit && !component.settled : lowBit < 0;
                    adds = adds || part.adds;
                    blocks += qint64(component.blocksWide) * component.blocksHigh;
                }
                // A refinement is a finer shade of what is already there: past the work a picture
                // may take, its colours keep the shade they have.
                if (refining && adds && blocksRead + blocks > blockReadsAtMost) {
                    for (ScanPart& part : parts)
                        part.component->settled = true;
                    adds = false;
                }
                if (adds) {
                    blocksRead += blocks;
                    code = readDcScan(bytes, frame, parts, refining, low, restartInterval);
                    for (ScanPart& part : parts) {
                        Component& component = *part.component;
                        if (!part.adds)
                            continue;
                        if (refining)
                            component.offset
                                += (middle(low) - middle(component.lowBit)) * component.quantizer / 8.0;
                        component.lowBit = low;
                    }
                    if (code == 0)
                        code = bytes.nextMarker();
                } else {
                    // Nothing it holds adds to the picture: passed over as the AC scans are.
                    code = bytes.skipScan(restartInterval != 0);
                }
            } else {
                Component& component = *parts[0].component;
                const bool refining = high != 0;
                const qint64 blocks = qint64(component.blocksWide) * component.blocksHigh;
                const bool detailed = component.frequencies > 1;
                // A band of none of the frequencies added is passed over: the refinements that
                // need it are then passed over too.
                bool adds = false;
                for (int k = start; k <= end; ++k)
                    adds = adds
                        || (naturalOrder[k] % 8 < component.frequencies
                            && naturalOrder[k] / 8 < component.frequencies);
                bool reads = detailed && !component.detailSettled && adds;
                // Each coefficient of the band read to the bit the scan starts from: never before
                // for a first scan, which could not be added twice.
                for (int k = start; reads && k <= end; ++k)
                    reads = component.acLowBit[k] == (refining ? high : -1);
                if (reads && detailRead + blocks > detailReadsAtMost)
                    reads = false;
                if (!reads && detailed && adds)
                    component.detailSettled = true;
                if (reads) {
                    detailRead += blocks;
                    if (component.nonzero.empty()) {
                        component.nonzero.assign(size_t(blocks), 0);
                        component.negative.assign(size_t(blocks), 0);
                    }
                    code = readAcScan(
                        bytes, component, acTables[acTableOf[0]], start, end, refining, low, restartInterval);
                    for (int k = start; k <= end; ++k)
                        component.acLowBit[k] = low;
                    if (code == 0)
                        code = bytes.nextMarker();
                } else {
                    code = bytes.skipScan(restartInterval != 0);
                }
            }
        } else if ((marker == jpegMarker::jfif || marker == jpegMarker::adobe) && !scanned && length > 0) {
            // The markers that say how the colours are stored: a JFIF or an Adobe segment.
            QByteArray head(std::min(length, 14), '\0');
            for (char& byte : head)
                byte = char(bytes.byte());
            bytes.skip(length - head.size());
            if (marker == jpegMarker::jfif && head.size() >= 14 && head.startsWith(QByteArray("JFIF\0", 5)))
                jfif = true;
            if (marker == jpegMarker::adobe && head.size() >= 12 && head.startsWith("Adobe")) {
                adobe = true;
                adobeTransform = quint8(head.at(11));
            }
        } else {
            bytes.skip(length);
        }
    }
    if (!scanned)
        damaged("it holds no picture data");
    return toImage(frame, size, colours);
}
