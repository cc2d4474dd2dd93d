#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// A box or item type as the big-endian number its four letters make.
constexpr quint32 fourCc(const char (&name)[5])
{
    return quint32(quint8(name[0])) << 24 | quint32(quint8(name[1])) << 16 | quint32(quint8(name[2])) << 8
        | quint32(quint8(name[3]));
}

// The box, item and property types this reader knows.
namespace HeifType {
constexpr quint32 fileType = fourCc("ftyp");
constexpr quint32 metadata = fourCc("meta");
constexpr quint32 primaryItem = fourCc("pitm");
constexpr quint32 itemInfo = fourCc("iinf");
constexpr quint32 itemInfoEntry = fourCc("infe");
constexpr quint32 itemLocation = fourCc("iloc");
constexpr quint32 itemReference = fourCc("iref");
constexpr quint32 itemData = fourCc("idat");
constexpr quint32 itemProperties = fourCc("iprp");
constexpr quint32 propertyContainer = fourCc("ipco");
constexpr quint32 propertyAssociation = fourCc("ipma");
constexpr quint32 derivedImage = fourCc("dimg");
constexpr quint32 auxiliaryImage = fourCc("auxl");
constexpr quint32 spatialExtent = fourCc("ispe");
constexpr quint32 rotation = fourCc("irot");
constexpr quint32 mirror = fourCc("imir");
constexpr quint32 cleanAperture = fourCc("clap");
constexpr quint32 auxiliaryType = fourCc("auxC");
constexpr quint32 hevcConfiguration = fourCc("hvcC");
constexpr quint32 av1Configuration = fourCc("av1C");
constexpr quint32 grid = fourCc("grid");
constexpr quint32 hevc = fourCc("hvc1");
constexpr quint32 av1 = fourCc("av01");
} // namespace HeifType

// A box inside a piece of bytes: its type, where its header begins and where its contents lie.
struct Box {
    quint32 type = 0;
    qsizetype begin = 0;
    qsizetype start = 0;
    qsizetype end = 0;
};

// Bounds a walk through a file of nothing but empty boxes.
constexpr int mostHeifBoxes = 4096;

// The boxes one after another in bytes [from, to); stops at one that runs past the end.
QList<Box> boxesIn(const QByteArray& bytes, qsizetype from, qsizetype to);

// The first box of the type, or null.
const Box* findBox(const QList<Box>& boxes, quint32 type);

// Reads big-endian numbers from a box's contents; reads past its end give 0 and note it.
class BoxReader {
public:
    BoxReader(const QByteArray& bytes, const Box& box);
    quint32 read(int size);
    // A number of 0 to 8 bytes.
    quint64 readLong(int size);
    bool isShort() const { return m_short; }
    qsizetype at() const { return m_at; }

private:
    const QByteArray& m_bytes;
    qsizetype m_at;
    qsizetype m_end;
    bool m_short = false;
};
