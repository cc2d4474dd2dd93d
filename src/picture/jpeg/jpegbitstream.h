#pragma once

#include "picture/jpeg/jpegmarkers.h"

#include <QtGlobal>

#include <algorithm>
#include <array>

class QIODevice;

// Throws a Failure saying what is wrong with a JPEG file's data.
[[noreturn]] void jpegDamaged(const char* what);

// A JPEG file's bytes through a buffer of its own, as the entropy-coded data needs them: a byte at a
// time, and the markers found the way the full decoder finds them. Throws at the file's end.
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
    int nextMarker();

    // Passes over a scan whose data the block means do not need, to the marker that ends it.
    // Restart markers lie inside the data; with a restart interval the full decoder also
    // resynchronises past codes that are no markers at all.
    int skipScan(bool restarts);

private:
    void fill();

    void skipPastFF();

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

// Builds a table from the counts of codes of each length and its values, already in the table.
void buildHuffmanTable(HuffmanTable& table, const std::array<int, 17>& counts, int total, bool dc);

// Reads a segment of Huffman tables, of the given length, into the tables it names.
void readHuffmanTables(ByteReader& bytes, int length, std::array<HuffmanTable, 4>& dcTables,
    std::array<HuffmanTable, 4>& acTables);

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
    void restart(int& expected);

    bool outOfData() const { return m_outOfData; }
    // A marker that no restart will pass: the rest of the scan is grey.
    bool atEndOfScan() const { return m_marker >= jpegMarker::firstCode && !jpegMarker::isRestart(m_marker); }
    int marker() const { return m_marker; }

private:
    // Fills the buffer to more than 56 bits, with zeros past a marker.
    void refill()
    {
        while (m_count <= 56) {
            int byte = 0;
            if (m_marker == 0) {
                byte = m_bytes.byte();
                if (byte == jpegMarker::prefix) {
                    int code = m_bytes.byte();
                    while (code == jpegMarker::prefix)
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
    void resynchronise(int expected);

    ByteReader& m_bytes;
    // The next bits from the top; the lowest m_padding of the m_count held are zeros past a marker.
    quint64 m_bits = 0;
    int m_count = 0;
    int m_padding = 0;
    int m_marker = 0;
    bool m_outOfData = false;
};

// The restart intervals of a scan: the decoding starts afresh at each, and a scan that runs out of
// data passes over the rest of its interval to the next, if one can still come.
class RestartIntervals {
public:
    enum class Unit { Read, Skipped, End };

    RestartIntervals(BitReader& bits, int interval)
        : m_bits(bits)
        , m_interval(interval)
        , m_untilRestart(interval)
    {
    }

    // Whether the unit (a block or a group of them) at `at` is read, passed over with the rest of
    // its interval (`at` then stands at the interval's last), or the scan ends before it. Sets
    // `restarted` where an interval starts, for the caller to start its decoding afresh.
    Unit next(qint64& at, bool& restarted)
    {
        if (m_interval) {
            restarted = m_untilRestart == 0;
            if (restarted) {
                m_bits.restart(m_expected);
                m_untilRestart = m_interval;
            }
            --m_untilRestart;
        }
        if (!m_bits.outOfData())
            return Unit::Read;
        if (!m_interval || m_bits.atEndOfScan())
            return Unit::End;
        at += m_untilRestart;
        m_untilRestart = 0;
        return Unit::Skipped;
    }

private:
    BitReader& m_bits;
    int m_interval;
    int m_untilRestart;
    // The number of the restart marker expected next.
    int m_expected = 0;
};
