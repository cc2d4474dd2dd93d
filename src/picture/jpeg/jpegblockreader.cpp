#include "picture/jpeg/jpegblockreader.h"

#include "core/failure.h"
#include "picture/jpeg/jpegblockscans.h"
#include "picture/jpeg/jpegmarkers.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <vector>

namespace {

using namespace jpegBlocks;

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

[[noreturn]] void damaged(const char* what)
{
    jpegDamaged(what);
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

// One reading of a file's segments, scan by scan, into the means of its blocks.
class BlockMeansReading {
public:
    BlockMeansReading(QIODevice& device, const QSize& size)
        : m_bytes(device)
        , m_size(size)
    {
        for (Quantizers& table : m_quantizers)
            table[0] = -1;
    }

    // The picture, or a null image for a file of a kind this does not read.
    QImage read();

private:
    // Reads the segment of a marker. Gives false for a file of a kind this does not read.
    bool readSegment(int marker);
    void readScan(int length);
    void readDcScan(std::vector<ScanPart>& parts, int high, int low);
    void readAcScan(Component& component, int acTable, int start, int end, int high, int low);
    void readColourMarker(int marker, int length);

    ByteReader m_bytes;
    QSize m_size;
    Frame m_frame;
    bool m_haveFrame = false;
    bool m_scanned = false;
    Colours m_colours = Colours::YCbCr;
    bool m_jfif = false;
    bool m_adobe = false;
    int m_adobeTransform = 0;
    std::array<HuffmanTable, 4> m_dcTables;
    std::array<HuffmanTable, 4> m_acTables;
    std::array<Quantizers, 4> m_quantizers {};
    int m_restartInterval = 0;
    qint64 m_blocksRead = 0;
    qint64 m_detailRead = 0;
    // The marker a scan's data ran into, read next; 0 when the next is still to be found.
    int m_code = 0;
};

QImage BlockMeansReading::read()
{
    if (m_bytes.byte() != jpegMarker::prefix || m_bytes.byte() != jpegMarker::startOfImage)
        return {};
    for (;;) {
        const int marker = m_code ? m_code : m_bytes.nextMarker();
        m_code = 0;
        if (marker == jpegMarker::endOfImage)
            break;
        // Markers without a segment, passed over between segments as the full decoder does.
        if (jpegMarker::isRestart(marker) || marker == jpegMarker::temporary)
            continue;
        if (marker == jpegMarker::startOfImage)
            damaged("it has two start markers");
        if (jpegMarker::isUnknown(marker))
            damaged("it has a marker that no decoder reads");
        if (!readSegment(marker))
            return {};
    }
    if (!m_scanned)
        damaged("it holds no picture data");
    return toImage(m_frame, m_size, m_colours);
}

bool BlockMeansReading::readSegment(int marker)
{
    const int length = m_bytes.word() - 2;
    if (jpegMarker::isFrame(marker)) {
        if (m_haveFrame)
            damaged("it has two frame headers");
        if (!readFrame(m_bytes, marker, length, m_size, m_frame))
            return false;
        m_haveFrame = true;
    } else if (marker == jpegMarker::huffmanTables) {
        readHuffmanTables(m_bytes, length, m_dcTables, m_acTables);
    } else if (marker == jpegMarker::quantizationTables) {
        readQuantizers(m_bytes, length, m_quantizers);
    } else if (marker == jpegMarker::arithmeticConditioning) {
        checkArithmeticConditioning(m_bytes, length);
    } else if (marker == jpegMarker::restartInterval) {
        if (length != 2)
            damaged("a restart interval is damaged");
        m_restartInterval = m_bytes.word();
    } else if (marker == jpegMarker::startOfScan) {
        readScan(length);
    } else if ((marker == jpegMarker::jfif || marker == jpegMarker::adobe) && !m_scanned && length > 0) {
        readColourMarker(marker, length);
    } else {
        m_bytes.skip(length);
    }
    return true;
}

// A scan's header, checked as the full decoder checks it, then its data, read where it adds to
// the picture and passed over where it does not.
void BlockMeansReading::readScan(int length)
{
    if (!m_haveFrame)
        damaged("a scan comes before the frame header");
    const int count = m_bytes.byte();
    if (count < 1 || count > 4 || length != 4 + 2 * count)
        damaged("a scan header is damaged");
    std::vector<ScanPart> parts;
    std::vector<int> acTableOf;
    for (int i = 0; i < count; ++i) {
        const int id = m_bytes.byte();
        const int tables = m_bytes.byte();
        auto found = std::find_if(m_frame.components.begin(), m_frame.components.end(),
            [id](const Component& component) { return component.id == id; });
        if (found == m_frame.components.end()
            || std::any_of(parts.begin(), parts.end(),
                [&found](const ScanPart& part) { return part.component == &*found; }))
            damaged("a scan names a colour the frame does not have");
        ScanPart part;
        part.component = &*found;
        part.table = (tables >> 4) < 4 ? &m_dcTables[tables >> 4] : nullptr;
        parts.push_back(part);
        acTableOf.push_back(tables & 0x0F);
    }
    const int start = m_bytes.byte();
    const int end = m_bytes.byte();
    const int approximation = m_bytes.byte();
    const int high = approximation >> 4;
    const int low = approximation & 0x0F;
    const bool dc = start == 0;
    if ((dc && end != 0) || (!dc && (start > end || end > 63 || count != 1)) || (high != 0 && low != high - 1)
        || low > 13)
        damaged("a scan's place in the progression is damaged");
    int blocksInMcu = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        Component& component = *parts[i].component;
        blocksInMcu += component.h * component.v;
        if (component.quantizer < 0) {
            if (component.table > 3 || m_quantizers[component.table][0] < 0)
                damaged("a quantization table the scan needs is missing");
            component.quantizers = m_quantizers[component.table];
            component.quantizer = component.quantizers[0];
        }
        const HuffmanTable* table = dc ? (high == 0 ? parts[i].table : nullptr)
                                       : (acTableOf[i] < 4 ? &m_acTables[acTableOf[i]] : nullptr);
        const bool needsTable = !dc || high == 0;
        if (needsTable && (!table || !table->defined || !table->usable))
            damaged("a Huffman table the scan needs is missing or damaged");
    }
    if (count > 1 && blocksInMcu > 10)
        damaged("a scan header is damaged");
    if (!m_scanned)
        m_colours = coloursOf(m_frame, m_jfif, m_adobe, m_adobeTransform);
    m_scanned = true;
    if (dc)
        readDcScan(parts, high, low);
    else
        readAcScan(*parts[0].component, acTableOf[0], start, end, high, low);
}

void BlockMeansReading::readDcScan(std::vector<ScanPart>& parts, int high, int low)
{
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
    // A refinement is a finer shade of what is already there: past the work a picture may take,
    // its colours keep the shade they have.
    if (refining && adds && m_blocksRead + blocks > blockReadsAtMost) {
        for (ScanPart& part : parts)
            part.component->settled = true;
        adds = false;
    }
    if (!adds) {
        // Nothing it holds adds to the picture: passed over as the AC scans are.
        m_code = m_bytes.skipScan(m_restartInterval != 0);
        return;
    }
    m_blocksRead += blocks;
    m_code = jpegBlocks::readDcScan(m_bytes, m_frame, parts, refining, low, m_restartInterval);
    for (ScanPart& part : parts) {
        Component& component = *part.component;
        if (!part.adds)
            continue;
        if (refining)
            component.offset += (middle(low) - middle(component.lowBit)) * component.quantizer / 8.0;
        component.lowBit = low;
    }
    if (m_code == 0)
        m_code = m_bytes.nextMarker();
}

void BlockMeansReading::readAcScan(Component& component, int acTable, int start, int end, int high, int low)
{
    const bool refining = high != 0;
    const qint64 blocks = qint64(component.blocksWide) * component.blocksHigh;
    const bool detailed = component.frequencies > 1;
    // A band of none of the frequencies added is passed over: the refinements that need it are
    // then passed over too.
    bool adds = false;
    for (int k = start; k <= end; ++k)
        adds = adds
            || (naturalOrder[k] % 8 < component.frequencies && naturalOrder[k] / 8 < component.frequencies);
    bool reads = detailed && !component.detailSettled && adds;
    // Each coefficient of the band read to the bit the scan starts from: never before for a first
    // scan, which could not be added twice.
    for (int k = start; reads && k <= end; ++k)
        reads = component.acLowBit[k] == (refining ? high : -1);
    if (reads && m_detailRead + blocks > detailReadsAtMost)
        reads = false;
    if (!reads && detailed && adds)
        component.detailSettled = true;
    if (!reads) {
        m_code = m_bytes.skipScan(m_restartInterval != 0);
        return;
    }
    m_detailRead += blocks;
    if (component.nonzero.empty()) {
        component.nonzero.assign(size_t(blocks), 0);
        component.negative.assign(size_t(blocks), 0);
    }
    m_code = jpegBlocks::readAcScan(
        m_bytes, component, m_acTables[acTable], start, end, refining, low, m_restartInterval);
    for (int k = start; k <= end; ++k)
        component.acLowBit[k] = low;
    if (m_code == 0)
        m_code = m_bytes.nextMarker();
}

// The markers that say how the colours are stored: a JFIF or an Adobe segment.
void BlockMeansReading::readColourMarker(int marker, int length)
{
    QByteArray head(std::min(length, 14), '\0');
    for (char& byte : head)
        byte = char(m_bytes.byte());
    m_bytes.skip(length - head.size());
    if (marker == jpegMarker::jfif && head.size() >= 14 && head.startsWith(QByteArray("JFIF\0", 5)))
        m_jfif = true;
    if (marker == jpegMarker::adobe && head.size() >= 12 && head.startsWith("Adobe")) {
        m_adobe = true;
        m_adobeTransform = quint8(head.at(11));
    }
}

} // namespace

QImage readJpegBlockMeans(QIODevice& device, const QSize& size)
{
    if (!size.isValid() || size.isEmpty())
        return {};
    return BlockMeansReading(device, size).read();
}
