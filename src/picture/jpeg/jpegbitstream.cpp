/*
 * Reads a JPEG file's bytes and the entropy-coded bits of its scans, treating stray bytes, stuffed
 * zeros and restart markers as the full decoder does. ByteReader finds markers by searching its
 * buffer for the prefix byte. readHuffmanTables passes each parsed table to buildHuffmanTable,
 * which sets the canonical code limits and a one-look-up table for short codes. At each restart
 * point, BitReader decides whether the pending marker is taken, kept or passed over.
 */
#include "picture/jpeg/jpegbitstream.h"

#include "core/failure.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

void jpegDamaged(const char* what)
{
    throw Failure(QString::fromLatin1(what));
}

// A zero after the prefix is a stuffed data byte, so the search goes on; repeated prefix bytes are
// fill before the code.
int ByteReader::nextMarker()
{
    for (;;) {
        skipPastFF();
        int code = byte();
        while (code == jpegMarker::prefix)
            code = byte();
        if (code != 0)
            return code;
    }
}

// Codes below firstCode are passed only when restarts are on; without them such a code ends the
// skip.
int ByteReader::skipScan(bool restarts)
{
    for (;;) {
        const int code = nextMarker();
        if (!jpegMarker::isRestart(code) && !(restarts && code < jpegMarker::firstCode))
            return code;
    }
}

void ByteReader::fill()
{
    const qint64 count = m_device.read(m_buffer.data(), qint64(m_buffer.size()));
    if (count <= 0)
        jpegDamaged("it is cut off");
    m_at = 0;
    m_end = count;
}

void ByteReader::skipPastFF()
{
    for (;;) {
        if (m_at == m_end)
            fill();
        const void* found = std::memchr(m_buffer.data() + m_at, jpegMarker::prefix, size_t(m_end - m_at));
        if (found) {
            m_at = static_cast<const char*>(found) - m_buffer.data() + 1;
            return;
        }
        m_at = m_end;
    }
}

void buildHuffmanTable(HuffmanTable& table, const std::array<int, 17>& counts, int total, bool dc)
{
    int longest = 16;
    while (longest > 0 && counts[longest] == 0)
        --longest;
    table.defined = true;
    table.usable = true;
    int code = 0;
    int index = 0;
    // With counts[1]=1 and counts[2]=2, length 1 gets code 0; code doubles to 2, length 2 gets
    // codes 2 and 3, and code reaching 4 = 1<<2 marks the table unusable.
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
            // index - valueOffset[length] is the code itself. Every quickBits-bit prefix starting
            // with it shares the entry, and a length of at least 1 keeps the entry nonzero.
            const int first = (index - table.valueOffset[length]) << (quickBits - length);
            for (int j = 0; j < 1 << (quickBits - length); ++j)
                table.quick[first + j] = quint16(length << 8 | table.values[index]);
        }
    }
}

void readHuffmanTables(ByteReader& bytes, int length, std::array<HuffmanTable, 4>& dcTables,
    std::array<HuffmanTable, 4>& acTables)
{
    // A table needs its index and sixteen counts, so a rest of 16 bytes or fewer ends the loop and
    // must be zero.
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
            jpegDamaged("a Huffman table is damaged");
        HuffmanTable table;
        for (int i = 0; i < total; ++i)
            table.values[i] = quint8(bytes.byte());
        length -= total;
        const bool ac = index & 0x10;
        buildHuffmanTable(table, counts, total, !ac);
        (ac ? acTables : dcTables)[index & 0x0F] = table;
    }
    if (length != 0)
        jpegDamaged("a Huffman table is damaged");
}

void BitReader::restart(int& expected)
{
    m_bits = 0;
    m_count = 0;
    m_padding = 0;
    if (m_marker == 0)
        m_marker = m_bytes.nextMarker();
    if (m_marker == jpegMarker::firstRestart + expected)
        m_marker = 0;
    else
        resynchronise(expected);
    expected = (expected + 1) & 7;
    // Reading resumes only if the expected marker was consumed; a kept marker leaves the interval
    // out of data.
    if (m_marker == 0)
        m_outOfData = false;
}

void BitReader::resynchronise(int expected)
{
    for (;;) {
        if (m_marker >= jpegMarker::firstCode && !jpegMarker::isRestart(m_marker))
            return;
        const int number = m_marker - jpegMarker::firstRestart;
        if (jpegMarker::isRestart(m_marker)
            && (number == ((expected + 1) & 7) || number == ((expected + 2) & 7)))
            return;
        // With expected 3, RST4 and RST5 are kept, RST1 and RST2 are passed over, and RST0, RST6
        // and RST7 are taken as RST3.
        if (m_marker < jpegMarker::firstCode || number == ((expected - 1) & 7)
            || number == ((expected - 2) & 7)) {
            m_marker = m_bytes.nextMarker();
            continue;
        }
        m_marker = 0;
        return;
    }
}
