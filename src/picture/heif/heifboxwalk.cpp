/*
 * Splits a byte range into consecutive boxes, each headed by a big-endian 32-bit size and a
 * four-letter type, and reads big-endian fields from one box's contents. boxesIn records each
 * box's header and content offsets into the same bytes, findBox picks one by type, and a BoxReader
 * walks that box's contents. Once a read runs short, every later read gives 0.
 */
#include "picture/heif/heifboxwalk.h"

#include <QtEndian>

#include <algorithm>

QList<Box> boxesIn(const QByteArray& bytes, qsizetype from, qsizetype to)
{
    QList<Box> boxes;
    qsizetype at = from;
    // Eight bytes are needed for the size and type, and the count cap stops a long run of tiny
    // boxes.
    while (at + 8 <= to && boxes.size() < mostHeifBoxes) {
        qint64 size = qFromBigEndian<quint32>(bytes.constData() + at);
        qsizetype header = 8;
        // A size of 1 means a 64-bit size follows the type, so the header is 16 bytes.
        if (size == 1) {
            if (at + 16 > to)
                break;
            // A size above qint64's range turns negative here, and the check below rejects it.
            size = qint64(qFromBigEndian<quint64>(bytes.constData() + at + 8));
            header = 16;
        } else if (size == 0) {
            // A size of 0 means the box runs to the end of the range.
            size = to - at;
        }
        // A size smaller than its own header, such as 4 with an 8-byte header, would not move the
        // walk forward.
        if (size < header || size > to - at)
            break;
        boxes.append(
            { qFromBigEndian<quint32>(bytes.constData() + at + 4), at, at + header, at + qsizetype(size) });
        at += qsizetype(size);
    }
    return boxes;
}

const Box* findBox(const QList<Box>& boxes, quint32 type)
{
    const auto found
        = std::find_if(boxes.begin(), boxes.end(), [type](const Box& box) { return box.type == type; });
    return found == boxes.end() ? nullptr : &*found;
}

BoxReader::BoxReader(const QByteArray& bytes, const Box& box)
    : m_bytes(bytes)
    , m_at(box.start)
    , m_end(box.end)
{
}

quint32 BoxReader::read(int size)
{
    if (m_at + size > m_end) {
        m_short = true;
        m_at = m_end;
        return 0;
    }
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | quint8(m_bytes[m_at + i]);
    m_at += size;
    return value;
}

quint64 BoxReader::readLong(int size)
{
    quint64 value = 0;
    for (; size > 4; size -= 4)
        value = value << 32 | read(4);
    // For readLong(6), one read(4) runs in the loop, then the value is shifted 16 bits and joined
    // with read(2).
    return value << (8 * size) | (size > 0 ? read(size) : 0);
}
