#include "picture/jpeg/jpegblockscans.h"

#include <QtGlobal>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>

namespace jpegBlocks {

namespace {

[[noreturn]] void damaged(const char* what)
{
    jpegDamaged(what);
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

// A DC coefficient is eight times its block's mean, around a level of 128. Until the bits below
// `low` are read the value lies in the middle of what they can add; a block shows no level outside
// 0 to 255, give or take them.
void prepareDcPart(ScanPart& part, int low)
{
    part.levelPerUnit = part.component->quantizer / 8.0;
    const double slack = low ? (middle(low) + 0.5) * part.levelPerUnit : 0.0;
    part.lowest = -128 - slack;
    part.highest = 127 + slack;
}

// The level one block's DC value adds: its difference from the block before in a first scan, or
// one more bit of it in a refinement.
double readDcLevel(BitReader& bits, ScanPart& part, bool refining, int low)
{
    if (refining)
        return bits.bits(1) ? (1 << low) * part.levelPerUnit : 0.0;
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
    return std::clamp((coefficient + middle(low)) * part.levelPerUnit, part.lowest, part.highest);
}

} // namespace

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
    for (ScanPart& part : parts)
        prepareDcPart(part, low);
    RestartIntervals intervals(bits, restartInterval);
    int mcuX = 0;
    int mcuY = 0;
    for (qint64 mcu = 0; mcu < mcus; ++mcu, ++mcuX) {
        if (mcuX == mcusWide) {
            mcuX = 0;
            ++mcuY;
        }
        bool restarted = false;
        const RestartIntervals::Unit unit = intervals.next(mcu, restarted);
        if (restarted) {
            for (ScanPart& part : parts)
                part.prediction = 0;
        }
        if (unit == RestartIntervals::Unit::End)
            break;
        if (unit == RestartIntervals::Unit::Skipped) {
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
                    const double level = readDcLevel(bits, part, refining, low);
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
    RestartIntervals intervals(bits, restartInterval);
    int endOfBandRun = 0;
    std::array<double, 16> levels {};
    for (qint64 at = 0; at < blocks; ++at) {
        bool restarted = false;
        const RestartIntervals::Unit unit = intervals.next(at, restarted);
        if (restarted)
            endOfBandRun = 0;
        if (unit == RestartIntervals::Unit::End)
            break;
        if (unit == RestartIntervals::Unit::Skipped)
            continue;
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

} // namespace jpegBlocks
