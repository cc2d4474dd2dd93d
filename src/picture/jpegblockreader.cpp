#include "picture/jpegblockreader.h"

#include "core/failure.h"
#include "picture/blockresampler.h"
#include "picture/jpegbitstream.h"
#include "picture/jpegmarkers.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <vector>

namespace {

// The full decoder refuses a side longer than this.
constexpr int longestSide = 65500;
// The blocks the DC scans of a picture may read, at a few nanoseconds each: the first scans are
// always read, their refinements while they stay within this.
constexpr qint64 blockReadsAtMost = qint64(64) * 1024 * 1024;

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
    // The quantizer of the DC coefficient, taken when the colour's first scan starts.
    int quantizer = -1;
    // The lowest bit of the DC coefficients read so far, or -1 before the first DC scan.
    int lowBit = -1;
    // Added to every pixel: the change of the middle of the interval the unread bits leave.
    double offset = 0;
    // Refinements of it are no longer read.
    bool settled = false;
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
    for (Component& component : frame.components) {
        component.plane.prepare(frame.width, frame.height, size, component.blocksWide, component.blocksHigh,
            component.h, component.v, frame.maxH, frame.maxV);
    }
    return true;
}

void readQuantizers(ByteReader& bytes, int length, std::array<int, 4>& quantizers)
{
    while (length > 0) {
        const int precisionAndId = bytes.byte();
        const int size = (precisionAndId >> 4) ? 2 : 1;
        if ((precisionAndId & 0x0F) > 3 || length < 1 + 64 * size)
            damaged("a quantization table is damaged");
        quantizers[precisionAndId & 0x0F] = size == 2 ? bytes.word() : bytes.byte();
        bytes.skip(63 * size);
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
    std::array<int, 4> quantizers { -1, -1, -1, -1 };
    int restartInterval = 0;
    qint64 blocksRead = 0;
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
                    if (component.table > 3 || quantizers[component.table] < 0)
                        damaged("a quantization table the scan needs is missing");
                    component.quantizer = quantizers[component.table];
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
                code = bytes.skipScan(restartInterval != 0);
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
