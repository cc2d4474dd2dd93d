#include "picture/jpegblockreader.h"

#include "core/failure.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// More blocks than this are left to the full decoder, which refuses pictures too large to decode.
constexpr qsizetype maxBlocks = 8 * 1024 * 1024;

[[noreturn]] void damaged(const char* what)
{
    throw Failure(QString::fromLatin1(what));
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

    // Passes over entropy-coded data to the marker that ends it and gives that marker's code.
    int skipToMarker()
    {
        for (;;) {
            if (m_at == m_end)
                fill();
            const void* found = std::memchr(m_buffer.data() + m_at, 0xFF, m_end - m_at);
            if (!found) {
                m_at = m_end;
                continue;
            }
            m_at = static_cast<const char*>(found) - m_buffer.data() + 1;
            int code = byte();
            while (code == 0xFF)
                code = byte();
            // A stuffed zero is a data byte 0xFF; restart markers lie inside the data.
            if (code != 0 && (code < 0xD0 || code > 0xD7))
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

    QIODevice& m_device;
    std::array<char, 64 * 1024> m_buffer {};
    qint64 m_at = 0;
    qint64 m_end = 0;
};

struct HuffmanTable {
    bool defined = false;
    std::array<int, 17> maxCode {};
    std::array<int, 17> valueOffset {};
    std::array<quint8, 256> values {};
};

struct Component {
    int id = 0;
    int h = 1;
    int v = 1;
    int table = 0;
    int blocksWide = 0;
    int blocksHigh = 0;
    bool haveMeans = false;
    std::vector<quint8> means; // each block's mean, row by row
};

struct Frame {
    int width = 0;
    int height = 0;
    int maxH = 1;
    int maxV = 1;
    std::vector<Component> components;
};

// The bits of one scan's entropy-coded data.
class BitReader {
public:
    explicit BitReader(ByteReader& bytes)
        : m_bytes(bytes)
    {
    }

    int bit()
    {
        if (m_count == 0) {
            m_byte = m_bytes.byte();
            if (m_byte == 0xFF && m_bytes.byte() != 0)
                damaged("its picture data ends early");
            m_count = 8;
        }
        --m_count;
        return (m_byte >> m_count) & 1;
    }

    int bits(int count)
    {
        int value = 0;
        for (int i = 0; i < count; ++i)
            value = value << 1 | bit();
        return value;
    }

    int decode(const HuffmanTable& table)
    {
        int code = 0;
        for (int length = 1; length <= 16; ++length) {
            code = code << 1 | bit();
            if (code <= table.maxCode[length])
                return table.values[quint8(code + table.valueOffset[length])];
        }
        damaged("its picture data is damaged");
    }

    // At a restart marker: the rest of the byte is padding, then the marker itself.
    void restart(int expected)
    {
        m_count = 0;
        int code = m_bytes.byte();
        if (code != 0xFF)
            damaged("a restart marker is missing");
        while (code == 0xFF)
            code = m_bytes.byte();
        if (code != 0xD0 + expected)
            damaged("a restart marker is missing");
    }

private:
    ByteReader& m_bytes;
    int m_byte = 0;
    int m_count = 0;
};

void readHuffmanTables(ByteReader& bytes, int length, std::array<HuffmanTable, 4>& dcTables)
{
    while (length > 0) {
        const int classAndId = bytes.byte();
        std::array<int, 17> counts {};
        int total = 0;
        for (int l = 1; l <= 16; ++l) {
            counts[l] = bytes.byte();
            total += counts[l];
        }
        length -= 17 + total;
        if (total > 256 || length < 0 || (classAndId & 0x0F) > 3)
            damaged("a Huffman table is damaged");
        HuffmanTable table;
        for (int i = 0; i < total; ++i)
            table.values[i] = quint8(bytes.byte());
        if (classAndId >> 4 != 0)
            continue; // an AC table: the block means need none
        int code = 0;
        int index = 0;
        for (int l = 1; l <= 16; ++l) {
            table.valueOffset[l] = index - code;
            code += counts[l];
            index += counts[l];
            table.maxCode[l] = counts[l] ? code - 1 : -1;
            if (code > (1 << l))
                damaged("a Huffman table is damaged");
            code <<= 1;
        }
        table.defined = true;
        dcTables[classAndId & 0x0F] = table;
    }
}

// The frame of a progressive picture, or false for one left to the full decoder.
bool readFrame(ByteReader& bytes, int length, const QSize& size, bool storedAsRgb, Frame& frame)
{
    const int precision = bytes.byte();
    frame.height = bytes.word();
    frame.width = bytes.word();
    const int count = bytes.byte();
    if (length != 6 + 3 * count)
        damaged("its frame header is damaged");
    for (int i = 0; i < count; ++i) {
        Component component;
        component.id = bytes.byte();
        const int sampling = bytes.byte();
        component.h = sampling >> 4;
        component.v = sampling & 0x0F;
        component.table = bytes.byte();
        if (component.h < 1 || component.h > 4 || component.v < 1 || component.v > 4 || component.table > 3)
            damaged("its frame header is damaged");
        frame.maxH = std::max(frame.maxH, component.h);
        frame.maxV = std::max(frame.maxV, component.v);
        frame.components.push_back(component);
    }
    if (precision != 8 || (count != 1 && count != 3) || frame.width == 0 || frame.height == 0)
        return false;
    const auto& parts = frame.components;
    if (count == 3 && (storedAsRgb || (parts[0].id == 'R' && parts[1].id == 'G' && parts[2].id == 'B')))
        return false;
    // Shown from its blocks only when there are at least as many as pixels shown.
    if (frame.width < 8 * size.width() || frame.height < 8 * size.height())
        return false;
    qsizetype blocks = 0;
    for (Component& component : frame.components) {
        const int width = (frame.width * component.h + frame.maxH - 1) / frame.maxH;
        const int height = (frame.height * component.v + frame.maxV - 1) / frame.maxV;
        component.blocksWide = (width + 7) / 8;
        component.blocksHigh = (height + 7) / 8;
        blocks += qsizetype(component.blocksWide) * component.blocksHigh;
    }
    if (blocks > maxBlocks)
        return false;
    for (Component& component : frame.components)
        component.means.assign(qsizetype(component.blocksWide) * component.blocksHigh, 128);
    return true;
}

// A first scan of the DC coefficients: every block's mean, short of the Al lowest bits.
void readMeans(ByteReader& bytes, Frame& frame, const std::vector<Component*>& scan,
    const std::array<HuffmanTable, 4>& dcTables, const std::vector<int>& tableOfScan,
    const std::array<int, 4>& quantizer, int shift, int restartInterval)
{
    BitReader bits(bytes);
    std::vector<int> predictions(scan.size(), 0);
    const bool interleaved = scan.size() > 1;
    const int mcusWide
        = interleaved ? (frame.width + 8 * frame.maxH - 1) / (8 * frame.maxH) : scan[0]->blocksWide;
    const int mcusHigh
        = interleaved ? (frame.height + 8 * frame.maxV - 1) / (8 * frame.maxV) : scan[0]->blocksHigh;
    int untilRestart = restartInterval;
    int nextRestart = 0;
    for (int mcuY = 0; mcuY < mcusHigh; ++mcuY) {
        for (int mcuX = 0; mcuX < mcusWide; ++mcuX) {
            if (restartInterval && untilRestart-- == 0) {
                bits.restart(nextRestart);
                nextRestart = (nextRestart + 1) % 8;
                untilRestart = restartInterval - 1;
                std::fill(predictions.begin(), predictions.end(), 0);
            }
            for (size_t i = 0; i < scan.size(); ++i) {
                Component& component = *scan[i];
                const int h = interleaved ? component.h : 1;
                const int v = interleaved ? component.v : 1;
                const int q = quantizer[component.table];
                for (int y = 0; y < v; ++y) {
                    for (int x = 0; x < h; ++x) {
                        const int category = bits.decode(dcTables[tableOfScan[i]]);
                        if (category > 11)
                            damaged("its picture data is damaged");
                        int difference = bits.bits(category);
                        if (category && difference < (1 << (category - 1)))
                            difference -= (1 << category) - 1;
                        // Bounded far beyond any true value, so that no file can overflow it.
                        predictions[i] = std::clamp(predictions[i] + difference, -(1 << 20), 1 << 20);
                        const int blockX = mcuX * h + x;
                        const int blockY = mcuY * v + y;
                        if (blockX >= component.blocksWide || blockY >= component.blocksHigh)
                            continue; // padding past the picture's edge
                        // The DC coefficient is eight times the block's mean, around a level of 128.
                        const qint64 dc = qint64(predictions[i]) * (1 << shift) * q;
                        component.means[qsizetype(blockY) * component.blocksWide + blockX]
                            = quint8(std::clamp<qint64>(128 + dc / 8, 0, 255));
                    }
                }
            }
        }
    }
    for (Component* component : scan)
        component->haveMeans = true;
}

// For each pixel shown along one side, the blocks its span covers: [first, last).
std::vector<std::pair<int, int>> spans(
    int shown, int pictureLength, int blocks, int sampling, int maxSampling)
{
    std::vector<std::pair<int, int>> result(shown);
    for (int i = 0; i < shown; ++i) {
        const qint64 denominator = qint64(shown) * 8 * maxSampling;
        int first = int(qint64(i) * pictureLength * sampling / denominator);
        int last = int((qint64(i) + 1) * pictureLength * sampling / denominator);
        first = std::min(first, blocks - 1);
        last = std::clamp(last, first + 1, blocks);
        result[i] = { first, last };
    }
    return result;
}

// One colour plane at the size shown: the mean of the blocks under each pixel.
std::vector<int> shrink(const Frame& frame, const Component& component, const QSize& size)
{
    const auto columns = spans(size.width(), frame.width, component.blocksWide, component.h, frame.maxH);
    const auto rows = spans(size.height(), frame.height, component.blocksHigh, component.v, frame.maxV);
    std::vector<int> plane(qsizetype(size.width()) * size.height());
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            int sum = 0;
            for (int by = rows[y].first; by < rows[y].second; ++by) {
                const quint8* row = component.means.data() + qsizetype(by) * component.blocksWide;
                for (int bx = columns[x].first; bx < columns[x].second; ++bx)
                    sum += row[bx];
            }
            const int count = (rows[y].second - rows[y].first) * (columns[x].second - columns[x].first);
            plane[qsizetype(y) * size.width() + x] = (sum + count / 2) / count;
        }
    }
    return plane;
}

QImage toImage(const Frame& frame, const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        damaged("it is too large");
    std::vector<std::vector<int>> planes;
    for (const Component& component : frame.components)
        planes.push_back(shrink(frame, component, size));
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const qsizetype at = qsizetype(y) * size.width() + x;
            const int luma = planes[0][at];
            if (planes.size() == 1) {
                line[x] = qRgb(luma, luma, luma);
                continue;
            }
            const double cb = planes[1][at] - 128;
            const double cr = planes[2][at] - 128;
            const auto channel = [](double value) { return std::clamp(int(value + 0.5), 0, 255); };
            line[x] = qRgb(channel(luma + 1.402 * cr), channel(luma - 0.344136 * cb - 0.714136 * cr),
                channel(luma + 1.772 * cb));
        }
    }
    return image;
}

int segmentLength(ByteReader& bytes)
{
    const int length = bytes.word();
    if (length < 2)
        damaged("a marker segment is damaged");
    return length - 2;
}

} // namespace

QImage readJpegBlockMeans(QIODevice& device, const QSize& size)
{
    if (!size.isValid() || size.isEmpty())
        return {};
    ByteReader bytes(device);
    if (bytes.byte() != 0xFF || bytes.byte() != 0xD8)
        return {};
    Frame frame;
    bool haveFrame = false;
    std::array<HuffmanTable, 4> dcTables;
    std::array<int, 4> quantizer { 0, 0, 0, 0 };
    int restartInterval = 0;
    bool storedAsRgb = false;
    int code = 0;
    bool markerRead = false;
    for (;;) {
        if (!markerRead) {
            // Stray bytes between segments are passed over, as the full decoder does.
            while (bytes.byte() != 0xFF) { }
            code = bytes.byte();
            while (code == 0xFF)
                code = bytes.byte();
        }
        markerRead = false;
        if (code == 0xD9)
            break;
        if ((code >= 0xD0 && code <= 0xD8) || code == 0x01) {
            if (!haveFrame)
                return {}; // the full decoder judges what comes before the frame
            damaged("a marker is out of place");
        }
        const int length = segmentLength(bytes);
        if (code == 0xC2) {
            if (haveFrame)
                damaged("it has two frame headers");
            if (!readFrame(bytes, length, size, storedAsRgb, frame))
                return {};
            haveFrame = true;
        } else if (code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC) {
            return {}; // another kind of frame: the full decoder's
        } else if (code == 0xC4) {
            readHuffmanTables(bytes, length, dcTables);
        } else if (code == 0xDB) {
            for (int left = length; left > 0;) {
                const int precisionAndId = bytes.byte();
                const int wide = precisionAndId >> 4;
                if (wide > 1 || (precisionAndId & 0x0F) > 3 || left < 1 + 64 * (wide + 1))
                    damaged("a quantization table is damaged");
                quantizer[precisionAndId & 0x0F] = wide ? bytes.word() : bytes.byte();
                bytes.skip(63 * (wide + 1));
                left -= 1 + 64 * (wide + 1);
            }
        } else if (code == 0xDD) {
            if (length != 2)
                damaged("a restart interval is damaged");
            restartInterval = bytes.word();
        } else if (code == 0xDA) {
            if (!haveFrame)
                damaged("a scan comes before the frame header");
            const int count = bytes.byte();
            if (count < 1 || count > 4 || length != 4 + 2 * count)
                damaged("a scan header is damaged");
            std::vector<Component*> scan;
            std::vector<int> tableOfScan;
            for (int i = 0; i < count; ++i) {
                const int id = bytes.byte();
                const int tables = bytes.byte();
                auto found = std::find_if(frame.components.begin(), frame.components.end(),
                    [id](const Component& component) { return component.id == id; });
                if (found == frame.components.end() || (tables >> 4) > 3)
                    damaged("a scan header is damaged");
                scan.push_back(&*found);
                tableOfScan.push_back(tables >> 4);
            }
            const int start = bytes.byte();
            const int end = bytes.byte();
            const int approximation = bytes.byte();
            const bool firstDcScan = start == 0 && end == 0 && (approximation >> 4) == 0;
            const bool needed
                = std::any_of(scan.begin(), scan.end(), [](Component* c) { return !c->haveMeans; });
            if (firstDcScan && needed) {
                int blocksInMcu = 0;
                for (size_t i = 0; i < scan.size(); ++i) {
                    blocksInMcu += scan[i]->h * scan[i]->v;
                    if (!dcTables[tableOfScan[i]].defined || quantizer[scan[i]->table] == 0)
                        damaged("a table the scan needs is missing");
                }
                if (scan.size() > 1 && blocksInMcu > 10)
                    damaged("a scan header is damaged");
                readMeans(bytes, frame, scan, dcTables, tableOfScan, quantizer, approximation & 0x0F,
                    restartInterval);
            }
            code = bytes.skipToMarker();
            markerRead = true;
        } else if (code == 0xEE && length >= 12) {
            // An Adobe segment: its last byte says whether the colours are stored as YCbCr.
            QByteArray adobe(12, '\0');
            for (char& byte : adobe)
                byte = char(bytes.byte());
            storedAsRgb = adobe.startsWith("Adobe") && adobe.at(11) == 0;
            bytes.skip(length - 12);
        } else {
            bytes.skip(length);
        }
    }
    if (!haveFrame)
        damaged("it has no frame header");
    for (const Component& component : frame.components) {
        if (!component.haveMeans)
            damaged("a colour is missing from its scans");
    }
    return toImage(frame, size);
}
