/*
 * Builds a complete one-item HEIF file around one coded tile, so that a decoder can read the tile
 * alone: the tile's bytes are gathered from the file or the item data, then written after a type
 * box and a metadata box that names item 1 as the primary, with just the tile's own properties.
 */
#include "picture/heif/heifboxes.h"

#include <QtEndian>

namespace {

QByteArray box(const char* type, const QByteArray& contents)
{
    QByteArray bytes(4, '\0');
    // The size counts the 8-byte header, and the type is taken as four characters. Example: 4
    // bytes of contents give a box of 12.
    qToBigEndian(quint32(contents.size() + 8), bytes.data());
    return bytes + type + contents;
}

QByteArray number(quint64 value, int size)
{
    QByteArray bytes;
    for (int i = size - 1; i >= 0; --i)
        bytes += char((value >> (8 * i)) & 0xFF);
    return bytes;
}

} // namespace

QByteArray heifFileOf(const HeifItem& item, const uchar* data, qint64 length, const QByteArray& itemData,
    const QList<QByteArray>& properties)
{
    QByteArray coded;
    for (const HeifItem::Extent& extent : item.extents) {
        const qint64 available = item.inItemData ? itemData.size() : length;
        if (extent.offset < 0 || extent.offset > available)
            return {};
        // A negative length runs to the end of the file or the item data.
        const qint64 piece = extent.length < 0 ? available - extent.offset : extent.length;
        if (piece > available - extent.offset || piece > qint64(0x7FFFFFFF) - coded.size())
            return {};
        coded += item.inItemData
            ? itemData.mid(qsizetype(extent.offset), qsizetype(piece))
            : QByteArray(reinterpret_cast<const char*>(data + extent.offset), qsizetype(piece));
    }
    const QByteArray brand = item.type == "av01" ? "avif" : "heic";
    const QByteArray fileType = box("ftyp", brand + number(0, 4) + "mif1" + brand);
    QByteArray container;
    QByteArray associations;
    for (qsizetype i = 0; i < item.properties.size(); ++i) {
        container += properties.value(item.properties[i].first);
        // Flags 1 in the ipma header select two-byte associations: index i + 1 in the low 15 bits,
        // and 0x8000 when essential.
        associations += number(quint32(i + 1) | (item.properties[i].second ? 0x8000 : 0), 2);
    }
    // The association count is written in one byte.
    if (item.properties.size() > 255)
        return {};
    const QByteArray propertyBoxes = box("iprp",
        box("ipco", container)
            + box("ipma",
                number(1, 4) + number(1, 4) + number(1, 2) + number(quint32(item.properties.size()), 1)
                    + associations));
    const QByteArray handler = box("hdlr", number(0, 8) + "pict" + QByteArray(13, '\0'));
    const QByteArray primary = box("pitm", number(0, 4) + number(1, 2));
    const QByteArray info = box("iinf",
        number(0, 4) + number(1, 2)
            + box("infe",
                number(0x02000000, 4) + number(1, 2) + number(0, 2) + item.type + QByteArray(1, '\0')));
    // The location's size is known before the data's offset is.
    const auto location = [&coded](qint64 offset) {
        return box("iloc",
            number(0, 4) + number(0x44, 1) + number(0, 1) + number(1, 2) + number(1, 2) + number(0, 2)
                + number(1, 2) + number(quint32(offset), 4) + number(quint32(coded.size()), 4));
    };
    const qint64 metaSize
        = 12 + handler.size() + primary.size() + info.size() + propertyBoxes.size() + location(0).size();
    // The 8 is the media data box's header; offsets count from the start of the returned file.
    const qint64 offset = fileType.size() + metaSize + 8;
    if (offset + coded.size() > qint64(0xFFFFFFFF))
        return {};
    const QByteArray meta
        = box("meta", number(0, 4) + handler + primary + info + propertyBoxes + location(offset));
    return fileType + meta + box("mdat", coded);
}
