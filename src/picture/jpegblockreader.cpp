#include "picture/jpegblockreader.h"

#include "core/failure.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The full decoder keeps every block of a progressive picture as 64 coefficients of 2 bytes, so
// that beyond this many bytes a picture is read here, where the memory grows with the size shown.
constexpr qint64 fullDecoderBytesPerBlock = 128;
constexpr qint64 fullDecoderBudget = 32 * 1024 * 1024;
// The full decoder refuses a side longer than this.
constexpr int longestSide = 65500;
// Every block's DC value is read, a few nanoseconds each: past this many, a file crafted with a
// bit a block would keep the reader busy for seconds. A real photograph has a tenth of them.
constexpr qint64 blocksReadAtMost = 32 * 1024 * 1024;

[[noreturn]] void damaged(const char* what)
{
    throw Failure(QString::fromLatin1(what));
}

bool isRestart(int code)
{
    return code >= 0xD0 && code <= 0xD7;
}

// The file's bytes through a small buffer of its own: the device is unbuffered.
class ByteReader {
public:
    explicit ByteReader(QIODevice& device)
        : m_device(device)
    {
    }

    int byte()
    {
        if (m_at == m_end)
            fill();
        return quint8(m_buffer[m_at++]);
    }

    int word()
    {
        const int high = byte();
        return high << 8 | byte();
    }

    void skip(qint64 count)
    {
        while (count > 0) {
            if (m_at == m_end)
                fill();
            const qint64 step = std::min<qint64>(count, m_end - m_at);
            m_at += step;
            count -= step;
        }
    }

    // The code of the next marker, passing over stray bytes and stuffed zeros as the full
    // decoder does.
    int nextMarker()
    {
        for (;;) {
            skipPastFF();
            int code = byte();
            while (code == 0xFF)
                code = byte();
            if (code != 0)
                return code;
        }
    }

    // Passes over a scan whose data the block means do not need, to the marker that ends it.
    // Restart markers lie inside the data; with a restart interval the full decoder also
    // resynchronises past codes that are no markers at all.
    int skipScan(bool restarts)
    {
        for (;;) {
            const int code = nextMarker();
            if (!isRestart(code) && !(restarts && code < 0xC0))
                return code;
        }
    }

private:
    void fill()
    {
        const qint64 count = m_device.read(m_buffer.data(), qint64(m_buffer.size()));
        if (count <= 0)
            damaged("it is cut off");
        m_at = 0;
        m_end = count;
    }

    void skipPastFF()
    {
        for (;;) {
            if (m_at == m_end)
                fill();
            const void* found = std::memchr(m_buffer.data() + m_at, 0xFF, size_t(m_end - m_at));
            if (found) {
                m_at = static_cast<const char*>(found) - m_buffer.data() + 1;
                return;
            }
            m_at = m_end;
        }
    }

    QIODevice& m_device;
    std::array<char, 64 * 1024> m_buffer {};
    qint64 m_at = 0;
    qint64 m_end = 0;
};

// Codes up to this long are decoded with one look-up.
constexpr int quickBits = 9;

struct HuffmanTable {
    bool defined = false;
    // Whether the full decoder accepts it: its codes fit their lengths, and a DC table's values
    // are bit counts it can read.
    bool usable = false;
    std::array<int, 17> maxCode {};
    std::array<int, 17> valueOffset {};
    std::array<quint8, 256> values {};
    // For each first quickBits bits, the length of the code they start with and its value, or 0.
    std::array<quint16, 1 << quickBits> quick {};
};

void buildHuffmanTable(HuffmanTable& table, const std::array<int, 17>& counts, int total, bool dc)
{
    int longest = 16;
    while (longest > 0 && counts[longest] == 0)
        --longest;
    table.defined = true;
    table.usable = true;
    int code = 0;
    int index = 0;
    for (int length = 1; length <= 16; ++length) {
        table.valueOffset[length] = index - code;
        code += counts[length];
        index += counts[length];
        table.maxCode[length] = counts[length] ? code - 1 : -1;
        // A code of all ones is not allowed either.
        if (length <= longest && code >= (1 << length))
            table.usable = false;
        code <<= 1;
    }
    if (dc
        && std::any_of(table.values.begin(), table.values.begin() + total, [](quint8 v) { return v > 15; }))
        table.usable = false;
    if (!table.usable)
        return;
    for (int length = 1, index = 0; length <= quickBits; ++length) {
        for (int i = 0; i < counts[length]; ++i, ++index) {
            const int first = (index - table.valueOffset[length]) << (quickBits - length);
            for (int j = 0; j < 1 << (quickBits - length); ++j)
                table.quick[first + j] = quint16(length << 8 | table.values[index]);
        }
    }
}

void readHuffmanTables(ByteReader& bytes, int length, std::array<HuffmanTable, 4>& dcTables,
    std::array<HuffmanTable, 4>& acTables)
{
    while (length > 16) {
        const int index = bytes.byte();
        std::array<int, 17> counts {};
        int total = 0;
        for (int l = 1; l <= 16; ++l) {
            counts[l] = bytes.byte();
            total += counts[l];
        }
        length -= 17;
        if (total > 256 || total > length || (index & ~0x10) > 3)
            damaged("a Huffman table is damaged");
        HuffmanTable table;
        for (int i = 0; i < total; ++i)
            table.values[i] = quint8(bytes.byte());
        length -= total;
        const bool ac = index & 0x10;
        buildHuffmanTable(table, counts, total, !ac);
        (ac ? acTables : dcTables)[index & 0x0F] = table;
    }
    if (length != 0)
        damaged("a Huffman table is damaged");
}

// Where the blocks along one side of a colour fall among the pixels shown: block b covers
// `count` pixels from `first`, each by the fraction of it at `weights` on.
struct Cover {
    int first = 0;
    int count = 0;
    int weights = 0;
};

// Block b of a colour sampled `sampling` times in `maxSampling` spans samples [8b, 8b + 8); shown
// pixel i spans [i, i + 1) × length × sampling / (maxSampling × shown) of them. Both are held in
// units of 1 / (maxSampling × shown) sample, so that every overlap is a whole number.
void cover(qint64 length, int shown, int blocks, int sampling, int maxSampling, std::vector<Cover>& covers,
    std::vector<double>& weights)
{
    const qint64 pixel = length * sampling;
    const qint64 block = qint64(8) * maxSampling * shown;
    covers.assign(blocks, Cover());
    weights.reserve(size_t(blocks) + size_t(shown));
    int first = 0;
    for (int b = 0; b < blocks; ++b) {
        const qint64 start = b * block;
        const qint64 end = start + block;
        while (first < shown && (first + 1) * pixel <= start)
            ++first;
        Cover& c = covers[b];
        c.first = first;
        c.weights = int(weights.size());
        for (int i = first; i < shown && i * pixel < end; ++i) {
            const qint64 overlap = std::min(end, (i + 1) * pixel) - std::max(start, i * pixel);
            weights.push_back(double(overlap) / double(pixel));
            ++c.count;
        }
    }
}

// One colour of the picture at the size shown, built up block by block. A block row is summed
// across first, in one of four rows of its own (an MCU spans at most four), and goes down into
// the picture when another row takes its place: a block then costs one or two additions.
class ShownPlane {
public:
    void prepare(qint64 width, qint64 height, const QSize& shown, int blocksWide, int blocksHigh, int h,
        int v, int maxH, int maxV)
    {
        m_width = shown.width();
        cover(width, shown.width(), blocksWide, h, maxH, m_columns, m_columnWeights);
        cover(height, shown.height(), blocksHigh, v, maxV, m_rows, m_rowWeights);
        m_sums.assign(size_t(shown.width()) * size_t(shown.height()), 0.0);
        m_across.assign(size_t(shown.width()) * m_rowOf.size(), 0.0);
    }

    // Adds a block's level to every shown pixel under it, by the share of the pixel it covers.
    void add(int blockX, int blockY, double level)
    {
        const size_t slot = size_t(blockY) % m_rowOf.size();
        if (m_rowOf[slot] != blockY) {
            flush(slot);
            m_rowOf[slot] = blockY;
        }
        const Cover& columns = m_columns[blockX];
        double* across = m_across.data() + slot * size_t(m_width) + columns.first;
        const double* weights = m_columnWeights.data() + columns.weights;
        for (int x = 0; x < columns.count; ++x)
            across[x] += level * weights[x];
    }

    // Brings every row summed across into the picture.
    void finish()
    {
        for (size_t slot = 0; slot < m_rowOf.size(); ++slot)
            flush(slot);
    }

    double at(qsizetype pixel) const { return m_sums[pixel]; }

private:
    void flush(size_t slot)
    {
        if (m_rowOf[slot] < 0)
            return;
        const Cover& rows = m_rows[m_rowOf[slot]];
        double* across = m_across.data() + slot * size_t(m_width);
        for (int y = 0; y < rows.count; ++y) {
            const double weight = m_rowWeights[rows.weights + y];
            double* line = m_sums.data() + qsizetype(rows.first + y) * m_width;
            for (int x = 0; x < m_width; ++x)
                line[x] += across[x] * weight;
        }
        std::fill(across, across + m_width, 0.0);
        m_rowOf[slot] = -1;
    }

    int m_width = 0;
    std::vector<Cover> m_columns;
    std::vector<Cover> m_rows;
    std::vector<double> m_columnWeights;
    std::vector<double> m_rowWeights;
    std::vector<double> m_sums;
    std::vector<double> m_across;
    std::array<int, 4> m_rowOf { -1, -1, -1, -1 };
};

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
    ShownPlane plane;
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

// The bits of one scan's entropy-coded data, read as the full decoder reads them: past a marker
// it gives zeros and notes that the data ran out.
class BitReader {
public:
    explicit BitReader(ByteReader& bytes)
        : m_bytes(bytes)
    {
    }

    int bits(int count)
    {
        if (count == 0)
            return 0;
        if (m_count < count)
            refill();
        const int value = int(m_bits >> (64 - count));
        consume(count);
        return value;
    }

    // A damaged code reads as zero once seventeen bits have gone, as in the full decoder.
    int decode(const HuffmanTable& table)
    {
        if (m_count < 17)
            refill();
        const int quick = table.quick[m_bits >> (64 - quickBits)];
        if (quick) {
            consume(quick >> 8);
            return quick & 0xFF;
        }
        for (int length = quickBits + 1; length <= 16; ++length) {
            const int code = int(m_bits >> (64 - length));
            if (code <= table.maxCode[length]) {
                consume(length);
                return table.values[quint8(code + table.valueOffset[length])];
            }
        }
        consume(17);
        return 0;
    }

    // At a restart point: the rest of the data before it is passed over, then the restart
    // marker expected.
    void restart(int& expected)
    {
        m_bits = 0;
        m_count = 0;
        m_padding = 0;
        if (m_marker == 0)
            m_marker = m_bytes.nextMarker();
        if (m_marker == 0xD0 + expected)
            m_marker = 0;
        else
            resynchronise(expected);
        expected = (expected + 1) & 7;
        if (m_marker == 0)
            m_outOfData = false;
    }

    bool outOfData() const { return m_outOfData; }
    // A marker that no restart will pass: the rest of the scan is grey.
    bool atEndOfScan() const { return m_marker >= 0xC0 && !isRestart(m_marker); }
    int marker() const { return m_marker; }

private:
    // Fills the buffer to more than 56 bits, with zeros past a marker.
    void refill()
    {
        while (m_count <= 56) {
            int byte = 0;
            if (m_marker == 0) {
                byte = m_bytes.byte();
                if (byte == 0xFF) {
                    int code = m_bytes.byte();
                    while (code == 0xFF)
                        code = m_bytes.byte();
                    if (code != 0) {
                        m_marker = code;
                        byte = 0;
                    }
                }
            }
            if (m_marker != 0)
                m_padding += 8;
            m_bits |= quint64(byte) << (56 - m_count);
            m_count += 8;
        }
    }

    void consume(int count)
    {
        m_bits <<= count;
        m_count -= count;
        if (m_count < m_padding) {
            m_outOfData = true;
            m_padding = m_count;
        }
    }

    // The wrong marker at a restart point: keep it for later when it is one of the next two
    // restarts or no restart marker at all, pass over it to the next when it is an earlier one,
    // and otherwise take it as the one expected.
    void resynchronise(int expected)
    {
        for (;;) {
            if (m_marker >= 0xC0 && !isRestart(m_marker))
                return;
            const int number = m_marker - 0xD0;
            if (isRestart(m_marker) && (number == ((expected + 1) & 7) || number == ((expected + 2) & 7)))
                return;
            if (m_marker < 0xC0 || number == ((expected - 1) & 7) || number == ((expected - 2) & 7)) {
                m_marker = m_bytes.nextMarker();
                continue;
            }
            m_marker = 0;
            return;
        }
    }

    ByteReader& m_bytes;
    // The next bits from the top; the lowest m_padding of the m_count held are zeros past a marker.
    quint64 m_bits = 0;
    int m_count = 0;
    int m_padding = 0;
    int m_marker = 0;
    bool m_outOfData = false;
};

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

bool isFrameHeader(int code)
{
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

// Codes the full decoder refuses: reserved ones, and those of extensions it does not read.
bool isUnknownMarker(int code)
{
    return (code >= 0x02 && code < 0xC0) || code == 0xC8 || code == 0xDE || code == 0xDF
        || (code >= 0xF0 && code <= 0xFD);
}

// The frame header. Gives false for a picture left to the full decoder.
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
    qint64 kept = 0;
    for (Component& component : frame.components) {
        const int width = (frame.width * component.h + frame.maxH - 1) / frame.maxH;
        const int height = (frame.height * component.v + frame.maxV - 1) / frame.maxV;
        component.blocksWide = (width + 7) / 8;
        component.blocksHigh = (height + 7) / 8;
        const qint64 wide = (component.blocksWide + component.h - 1) / component.h * component.h;
        const qint64 high = (component.blocksHigh + component.v - 1) / component.v * component.v;
        kept += wide * high;
    }
    const bool progressive = code == 0xC2 || code == 0xCA;
    const bool readable = code == 0xC2 && precision == 8 && (count == 1 || count == 3);
    if (!readable || !readsJpegFromBlocks(QSize(frame.width, frame.height), kept, size)) {
        if (progressive && kept * fullDecoderBytesPerBlock > fullDecoderBudget)
            damaged("it is too large to decode in its kind of data");
        return false;
    }
    if (kept > blocksReadAtMost)
        damaged("it has more blocks than can be read in a moment");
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

bool readsJpegFromBlocks(const QSize& picture, qint64 blocksKept, const QSize& shown)
{
    const bool enoughBlocks = picture.width() >= 8 * shown.width() && picture.height() >= 8 * shown.height();
    return enoughBlocks || blocksKept * fullDecoderBytesPerBlock > fullDecoderBudget;
}

QImage readJpegBlockMeans(QIODevice& device, const QSize& size)
{
    if (!size.isValid() || size.isEmpty())
        return {};
    ByteReader bytes(device);
    if (bytes.byte() != 0xFF || bytes.byte() != 0xD8)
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
    int code = 0;
    for (;;) {
        if (code == 0)
            code = bytes.nextMarker();
        const int marker = code;
        code = 0;
        if (marker == 0xD9)
            break;
        // Markers without a segment, passed over between segments as the full decoder does.
        if (isRestart(marker) || marker == 0x01)
            continue;
        if (marker == 0xD8)
            damaged("it has two start markers");
        if (isUnknownMarker(marker))
            damaged("it has a marker that no decoder reads");
        const int length = bytes.word() - 2;
        if (isFrameHeader(marker)) {
            if (haveFrame)
                damaged("it has two frame headers");
            if (!readFrame(bytes, marker, length, size, frame))
                return {};
            haveFrame = true;
        } else if (marker == 0xC4) {
            readHuffmanTables(bytes, length, dcTables, acTables);
        } else if (marker == 0xDB) {
            readQuantizers(bytes, length, quantizers);
        } else if (marker == 0xCC) {
            checkArithmeticConditioning(bytes, length);
        } else if (marker == 0xDD) {
            if (length != 2)
                damaged("a restart interval is damaged");
            restartInterval = bytes.word();
        } else if (marker == 0xDA) {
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
                for (ScanPart& part : parts) {
                    const int lowBit = part.component->lowBit;
                    part.adds = refining ? lowBit >= 0 && low < lowBit : lowBit < 0;
                }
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
                code = bytes.skipScan(restartInterval != 0);
            }
        } else if ((marker == 0xE0 || marker == 0xEE) && !scanned && length > 0) {
            // The markers that say how the colours are stored: a JFIF or an Adobe segment.
            QByteArray head(std::min(length, 14), '\0');
            for (char& byte : head)
                byte = char(bytes.byte());
            bytes.skip(length - head.size());
            if (marker == 0xE0 && head.size() >= 14 && head.startsWith(QByteArray("JFIF\0", 5)))
                jfif = true;
            if (marker == 0xEE && head.size() >= 12 && head.startsWith("Adobe")) {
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
