/*
 * Reads just enough of a HEIF file to plan its decoding. readHeifLayout checks the type box for a
 * HEIF brand, walks the top-level boxes to the first metadata box, reads it whole and hands it to
 * readMetadata, which walks it into the HeifLayout. The primary item is read first, since its id
 * decides which item is the grid, which properties give the picture's size and turn, and which
 * items count as tiles. A grid's tiles reach the layout only when every check on them passes, and
 * heifFileOf wraps one such tile, with the properties kept here, in a file of its own.
 */
#include "picture/heifboxes.h"

#include <QHash>
#include <QIODevice>
#include <QList>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <array>

namespace {

// The metadata box of a real file is a few kilobytes; a larger one is not read.
constexpr qint64 largestMetadata = qint64(4) << 20;
// Bounds the walk through a file of nothing but empty boxes.
constexpr int mostBoxes = 4096;

// The brands, major or compatible, that mark a file as HEIF.
const QList<QByteArray> brands { "heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1", "avif",
    "avis" };

// A box inside a piece of bytes: its type and where its contents lie.
struct Box {
    QByteArray type;
    // The contents span [start, end) in the bytes the box was found in.
    qsizetype start = 0;
    qsizetype end = 0;
    // Where its header begins.
    qsizetype begin = 0;
};

// The boxes one after another in bytes [from, to); stops at one that runs past the end.
QList<Box> boxesIn(const QByteArray& bytes, qsizetype from, qsizetype to)
{
    QList<Box> boxes;
    qsizetype at = from;
    while (at + 8 <= to && boxes.size() < mostBoxes) {
        qint64 size = qFromBigEndian<quint32>(bytes.constData() + at);
        qsizetype header = 8;
        // A size of 1 puts a 64-bit size after the type, which makes a 16-byte header.
        if (size == 1) {
            if (at + 16 > to)
                break;
            size = qint64(qFromBigEndian<quint64>(bytes.constData() + at + 8));
            header = 16;
        } else if (size == 0) {
            // A size of 0 runs to the end of the range: at 20 with to at 100, the box is 80 bytes.
            size = to - at;
        }
        // A size under its header would not move the walk on, and a size past the range would read
        // outside it.
        if (size < header || size > to - at)
            break;
        boxes.append({ bytes.mid(at + 4, 4), at + header, at + qsizetype(size), at });
        at += qsizetype(size);
    }
    return boxes;
}

const Box* find(const QList<Box>& boxes, const char* type)
{
    // Gives the first box of the type; the pointer lives only as long as the list does.
    const auto found
        = std::find_if(boxes.begin(), boxes.end(), [type](const Box& box) { return box.type == type; });
    return found == boxes.end() ? nullptr : &*found;
}

// Reads big-endian numbers from a box's contents; reads past its end give 0 and note it.
class Reader {
public:
    // Keeps a reference to the bytes, which must outlive the reader.
    Reader(const QByteArray& bytes, const Box& box)
        : m_bytes(bytes)
        , m_at(box.start)
        , m_end(box.end)
    {
    }
    quint32 read(int size)
    {
        if (m_at + size > m_end) {
            m_short = true;
            // Moved to the end, so that every later read of one byte or more is short as well.
            m_at = m_end;
            return 0;
        }
        quint32 value = 0;
        // Big-endian: the bytes 01 02 give 0x0102.
        for (int i = 0; i < size; ++i)
            value = value << 8 | quint8(m_bytes[m_at + i]);
        m_at += size;
        return value;
    }
    // A number of 0 to 8 bytes.
    quint64 readLong(int size)
    {
        quint64 value = 0;
        // Whole 32-bit reads come first and the rest last. For 6 bytes, one read of 4, then the
        // value is shifted by 16 and or-ed with a read of 2. For 0 bytes the result is 0.
        for (; size > 4; size -= 4)
            value = value << 32 | read(4);
        return value << (8 * size) | (size > 0 ? read(size) : 0);
    }
    bool isShort() const { return m_short; }
    qsizetype at() const { return m_at; }

private:
    const QByteArray& m_bytes;
    qsizetype m_at;
    qsizetype m_end;
    bool m_short = false;
};

// The picture's turn in the order of its boxes, as a 2 × 2 matrix on (x, y) with y downwards.
using Matrix = std::array<int, 4>;

Matrix times(const Matrix& a, const Matrix& b)
{
    // A row-major product a·b, which applies b first and then a to a column (x, y).
    return { a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3], a[2] * b[0] + a[3] * b[2],
        a[2] * b[1] + a[3] * b[3] };
}

constexpr Matrix identity { 1, 0, 0, 1 };
constexpr Matrix mirror { -1, 0, 0, 1 };
constexpr Matrix flip { 1, 0, 0, -1 };
// With y downwards, (1, 0) goes to (0, 1): right turns to down, a quarter clockwise.
constexpr Matrix clockwise { 0, -1, 1, 0 };
constexpr Matrix anticlockwise { 0, 1, -1, 0 };

// Qt's turns mirror or flip first, then turn a quarter clockwise.
QImageIOHandler::Transformations transformationOf(const Matrix& turn)
{
    // Each of the eight combinations of mirror, flip and quarter turn is built in Qt's order and
    // compared with the turn. For one anticlockwise quarter, clockwise × flip × mirror gives {0,
    // 1, −1, 0}, so all three bits match.
    for (int bits = 0; bits < 8; ++bits) {
        const auto candidate = QImageIOHandler::Transformations(bits);
        Matrix matrix = identity;
        if (candidate & QImageIOHandler::TransformationMirror)
            matrix = times(mirror, matrix);
        if (candidate & QImageIOHandler::TransformationFlip)
            matrix = times(flip, matrix);
        if (candidate & QImageIOHandler::TransformationRotate90)
            matrix = times(clockwise, matrix);
        if (matrix == turn)
            return candidate;
    }
    return QImageIOHandler::TransformationNone;
}

// The bits a pixel of a coded picture takes by its decoder configuration, and the bits of a sample.
int bitsPerPixelOf(const QByteArray& bytes, const Box& box, int& sampleBits)
{
    const QByteArray config = bytes.mid(box.start, box.end - box.start);
    int depth = 8;
    // Samples of all planes for every four pixels.
    int samples = 0;
    // In hvcC, the low bits of byte 16 give the chroma format, and bytes 17 and 18 give the luma
    // and chroma depths less 8. Formats 0 to 3 take 4, 6, 8 or 12 samples per four pixels.
    if (box.type == "hvcC" && config.size() >= 19) {
        const int chroma = quint8(config[16]) & 3;
        depth = 8 + std::max(quint8(config[17]) & 7, quint8(config[18]) & 7);
        samples = std::array<int, 4> { 4, 6, 8, 12 }[size_t(chroma)];
    } else if (box.type == "av1C" && config.size() >= 3) {
        const int flags = quint8(config[2]);
        // Byte 2 of av1C carries the high-depth, twelve-bit, monochrome and two subsampling flags.
        depth = (flags & 0x40) ? ((flags & 0x20) ? 12 : 10) : 8;
        const bool monochrome = flags & 0x10;
        const int across = (flags & 0x08) ? 2 : 1;
        const int down = (flags & 0x04) ? 2 : 1;
        // With chroma halved both ways, the two chroma planes add 2 × 4 / 4 = 2 samples per four
        // pixels, which gives 6.
        samples = monochrome ? 4 : 4 + 2 * 4 / (across * down);
    } else {
        // Any other box is no configuration, and sampleBits stays as it was.
        return 0;
    }
    sampleBits = depth > 8 ? 16 : 8;
    // Example: 10-bit 4:2:0 HEVC gives 6 × 16 / 4 = 24 bits per pixel; 8-bit gives 12.
    return samples * sampleBits / 4;
}

// Where an item's data lie, as its location box gives them.
struct Location {
    // 0 means the file, counted from its start; 1 means the item data box. dataOf refuses any
    // other value.
    int method = 0;
    QList<HeifItem::Extent> extents;
};

QHash<quint32, Location> locationsOf(const QByteArray& bytes, const Box& iloc)
{
    QHash<quint32, Location> locations;
    Reader reader(bytes, iloc);
    // The version is the top byte of the full box's first four.
    const int version = int(reader.read(4) >> 24);
    const quint32 sizes = reader.read(1);
    // The field sizes are nibbles of these bytes: 0x44 gives 4-byte offsets and 4-byte lengths.
    const int offsetSize = int(sizes >> 4);
    const int lengthSize = int(sizes & 15);
    const quint32 moreSizes = reader.read(1);
    const int baseSize = int(moreSizes >> 4);
    const int indexSize = version >= 1 ? int(moreSizes & 15) : 0;
    // Any other version or size is not read, and no item gets a location.
    if (version > 2 || offsetSize > 8 || lengthSize > 8 || baseSize > 8 || indexSize > 8)
        return locations;
    const quint32 count = reader.read(version < 2 ? 2 : 4);
    for (quint32 i = 0; i < count && !reader.isShort(); ++i) {
        const quint32 item = reader.read(version < 2 ? 2 : 4);
        Location location;
        // Only versions 1 and 2 give a construction method, in the low bits of two bytes.
        if (version >= 1)
            location.method = int(reader.read(2) & 15);
        // The data reference index is skipped.
        reader.read(2);
        const quint64 base = reader.readLong(baseSize);
        const quint32 extents = reader.read(2);
        for (quint32 e = 0; e < extents && !reader.isShort(); ++e) {
            // Extent indices are read only to move past them.
            reader.readLong(indexSize);
            const quint64 offset = base + reader.readLong(offsetSize);
            const quint64 length = reader.readLong(lengthSize);
            // Past any file, so that the check of its bounds refuses it.
            const qint64 far = qint64(1) << 60;
            // A length of 0 is kept as −1, meaning the data run to the end of the file or the item
            // data.
            location.extents.append({ qint64(std::min<quint64>(offset, far)),
                length == 0 ? -1 : qint64(std::min<quint64>(length, far)) });
        }
        // An item whose entry ran short is left out.
        if (!reader.isShort())
            locations.insert(item, location);
    }
    return locations;
}

// The items that the item derives its picture from, in order.
QList<quint32> derivedFrom(const QByteArray& bytes, const Box& iref, quint32 item)
{
    Reader reader(bytes, iref);
    // Version 0 gives 16-bit item ids, and any later version 32-bit ones.
    const int idSize = (reader.read(4) >> 24) == 0 ? 2 : 4;
    for (const Box& reference : boxesIn(bytes, reader.at(), iref.end)) {
        Reader entry(bytes, reference);
        // Only the first dimg reference from the item counts.
        if (reference.type != "dimg" || entry.read(idSize) != item)
            continue;
        QList<quint32> items;
        const quint32 count = entry.read(2);
        for (quint32 i = 0; i < count && !entry.isShort(); ++i)
            items.append(entry.read(idSize));
        // A list cut short gives no items, as does having no dimg from the item.
        return entry.isShort() ? QList<quint32>() : items;
    }
    return {};
}

// The bytes of an item's data; empty when they do not all lie in the file or the item data.
QByteArray dataOf(const Location& location, QIODevice& device, qint64 fileStart, const QByteArray& itemData)
{
    QByteArray data;
    for (const HeifItem::Extent& extent : location.extents) {
        // At most 4096 bytes are taken in all, and no extent of open length.
        if (extent.length < 0 || extent.length > 4096 - data.size())
            return {};
        if (location.method == 1) {
            // Compared this way so that nothing overflows, since the length is at most 4096.
            if (extent.offset > itemData.size() - extent.length)
                return {};
            data += itemData.mid(qsizetype(extent.offset), qsizetype(extent.length));
        } else if (location.method == 0) {
            // Within the file, so that no device complains of a seek past its end.
            if (extent.offset > device.size() - fileStart - extent.length
                || !device.seek(fileStart + extent.offset))
                return {};
            const QByteArray piece = device.read(extent.length);
            // A short read leaves the data incomplete, so nothing is given.
            if (piece.size() != extent.length)
                return {};
            data += piece;
        } else {
            return {};
        }
    }
    return data;
}

void readMetadata(
    const QByteArray& bytes, const Box& meta, HeifLayout& layout, QIODevice& device, qint64 fileStart)
{
    // A full box: version and flags come first.
    const QList<Box> boxes = boxesIn(bytes, meta.start + 4, meta.end);
    // Read first, because the item types, the properties and the grid below all turn on which item
    // is primary. It is 0 when there is no pitm.
    quint32 primary = 0;
    if (const Box* pitm = find(boxes, "pitm")) {
        Reader reader(bytes, *pitm);
        const int version = int(reader.read(4) >> 24);
        primary = reader.read(version == 0 ? 2 : 4);
    }
    QHash<quint32, quint32> types;
    if (const Box* iinf = find(boxes, "iinf")) {
        Reader reader(bytes, *iinf);
        const int version = int(reader.read(4) >> 24);
        // The entry count is skipped; the entries are walked as boxes instead.
        reader.read(version == 0 ? 2 : 4);
        for (const Box& infe : boxesIn(bytes, reader.at(), iinf->end)) {
            Reader entry(bytes, infe);
            const int entryVersion = int(entry.read(4) >> 24);
            // Only entries of version 2 or later carry a four-byte item type; version 2 has 16-bit
            // ids.
            if (infe.type != "infe" || entryVersion < 2)
                continue;
            const quint32 item = entry.read(entryVersion == 2 ? 2 : 4);
            // The protection index is skipped.
            entry.read(2);
            const quint32 type = entry.read(4);
            if (entry.isShort())
                continue;
            types.insert(item, type);
            if (item == primary)
                layout.grid = type == 0x67726964; // "grid"
        }
    }
    const Box* iprp = find(boxes, "iprp");
    if (!iprp)
        return;
    const QList<Box> properties = boxesIn(bytes, iprp->start, iprp->end);
    const Box* ipco = find(properties, "ipco");
    const Box* ipma = find(properties, "ipma");
    if (!ipco || !ipma)
        return;
    const QList<Box> items = boxesIn(bytes, ipco->start, ipco->end);
    // The largest of the coded pictures' configurations, and an alpha plane at the largest depth.
    bool alpha = false;
    int sampleBits = 8;
    // Every configuration in the container counts: the tiles' and the alpha's as well as the
    // primary's.
    for (const Box& item : items) {
        int bits = 8;
        layout.bitsPerPixel = std::max(layout.bitsPerPixel, bitsPerPixelOf(bytes, item, bits));
        sampleBits = std::max(sampleBits, bits);
        // Any auxiliary type property in the container counts as an alpha plane here.
        alpha = alpha || item.type == "auxC";
        layout.av1 = layout.av1 || item.type == "av1C";
    }
    // Example: 10-bit 4:2:0 colour with an alpha gives 24 + 16 = 40 bits.
    if (alpha)
        layout.bitsPerPixel += sampleBits;

    Reader reader(bytes, *ipma);
    const quint32 versionAndFlags = reader.read(4);
    // Version 1 or later gives 32-bit item ids, and flag bit 0 gives two-byte associations.
    const bool longIds = (versionAndFlags >> 24) >= 1;
    const bool longIndices = versionAndFlags & 1;
    const quint32 entries = reader.read(4);
    // Built up in the order in which the primary's irot and imir properties come, each later one
    // multiplied on the left. One irot of 1 gives anticlockwise alone, which transformationOf
    // turns into all three Qt bits.
    Matrix turn = identity;
    // Each item's properties, by their place in the container, and whether each is essential.
    QHash<quint32, QList<std::pair<qsizetype, bool>>> associations;
    for (quint32 e = 0; e < entries && !reader.isShort(); ++e) {
        const quint32 item = reader.read(longIds ? 4 : 2);
        const int count = int(reader.read(1));
        for (int a = 0; a < count; ++a) {
            const quint32 association = reader.read(longIndices ? 2 : 1);
            // Indices count from 1, with 0 meaning none, and the top bit marks an essential
            // property: a one-byte 0x83 is the third property, essential.
            const qsizetype index = qsizetype(association & (longIndices ? 0x7FFF : 0x7F)) - 1;
            // An index outside the container is dropped, from the associations and from the turn
            // alike.
            if (index < 0 || index >= items.size())
                continue;
            associations[item].append({ index, bool(association & (longIndices ? 0x8000 : 0x80)) });
            const Box& property = items[index];
            Reader contents(bytes, property);
            if (item != primary) {
                // A tile's (or a thumbnail's) size: each is decoded whole before it is copied.
                if (property.type == "ispe") {
                    contents.read(4);
                    // Two 32-bit sides multiply within 64 unsigned bits. Past 2^40 pixels a tile
                    // is refused by any bound, and the cost sums that multiply the count by a
                    // pixel's bytes must not overflow.
                    const quint64 width = contents.read(4);
                    const quint64 height = contents.read(4);
                    // Example: 65536 × 65536 gives 2^32 pixels, well under the cap.
                    const quint64 pixels = std::min<quint64>(width * height, quint64(1) << 40);
                    layout.largestTile = std::max(layout.largestTile, qint64(pixels));
                    layout.longestSide = int(std::min<quint64>(
                        std::max<quint64>({ width, height, quint64(layout.longestSide) }), 0x7FFFFFFF));
                }
                continue;
            }
            if (property.type == "ispe") {
                contents.read(4);
                const quint32 width = contents.read(4);
                const quint32 height = contents.read(4);
                // A short box or a side over 2^31 − 1 leaves layout.size as it was.
                if (!contents.isShort() && width > 0 && height > 0 && width <= 0x7FFFFFFF
                    && height <= 0x7FFFFFFF)
                    layout.size = QSize(int(width), int(height));
                // The longest side counts even when the size is not kept.
                layout.longestSide = int(std::min<quint64>(
                    std::max<quint64>({ width, height, quint64(layout.longestSide) }), 0x7FFFFFFF));
            } else if (property.type == "irot") {
                // Quarter turns anticlockwise.
                for (quint32 quarter = contents.read(1) & 3; quarter > 0; --quarter)
                    turn = times(anticlockwise, turn);
            } else if (property.type == "imir") {
                // As libheif writes and reads it: axis 1 changes left and right, 0 top and bottom.
                turn = times((contents.read(1) & 1) ? mirror : flip, turn);
            }
        }
    }

    const Box* iloc = find(boxes, "iloc");
    const Box* iref = find(boxes, "iref");
    // The rest reads a grid, so it needs the primary to be one, with locations and references.
    if (!layout.grid || !iloc || !iref)
        return;
    const QHash<quint32, Location> locations = locationsOf(bytes, *iloc);
    if (const Box* idat = find(boxes, "idat"))
        layout.itemData = bytes.mid(idat->start, idat->end - idat->start);
    // The grid's description: its rows and columns, less one each, and the size it is cut to.
    const QByteArray description = dataOf(locations.value(primary), device, fileStart, layout.itemData);
    // The description is read as a box over its own bytes, from 0 to its size.
    const Box descriptionBox { QByteArray("grid"), 0, description.size(), 0 };
    Reader grid(description, descriptionBox);
    // The version byte is skipped; bit 0 of the flags makes the output sides 32-bit rather than
    // 16-bit.
    grid.read(1);
    const bool longSizes = grid.read(1) & 1;
    const int rows = int(grid.read(1)) + 1;
    const int columns = int(grid.read(1)) + 1;
    const int width = int(grid.read(longSizes ? 4 : 2) & 0x7FFFFFFF);
    const QSize output(width, int(grid.read(longSizes ? 4 : 2) & 0x7FFFFFFF));
    const QList<quint32> tiles = derivedFrom(bytes, *iref, primary);
    // Some writers give the primary's size turned.
    if (grid.isShort() || (output != layout.size && output != layout.size.transposed())
        || tiles.size() != qsizetype(rows) * columns)
        return;
    // Each tile's data of its own: one item shown twice would be decoded twice.
    if (QSet<quint32>(tiles.begin(), tiles.end()).size() != tiles.size())
        return;
    QList<HeifItem> found;
    for (const quint32 tile : tiles) {
        HeifItem item;
        const quint32 type = types.value(tile);
        // Only HEVC and AV1 tiles are taken, mapped by their type numbers to hvc1 and av01.
        item.type = type == 0x68766331 ? "hvc1" : type == 0x61763031 ? "av01" : "";
        const auto location = locations.constFind(tile);
        // Each return from here leaves layout.tiles empty, though layout.grid stays set.
        if (item.type.isEmpty() || location == locations.constEnd() || location->method > 1)
            return;
        item.extents = location->extents;
        item.inItemData = location->method == 1;
        QSize size;
        for (const auto& [index, essential] : associations.value(tile)) {
            const Box& property = items[index];
            // Turns and crops are not copied into the tile's file, so the tile is decoded as
            // coded; the grid's turn goes into layout.turn instead.
            if (property.type == "irot" || property.type == "imir" || property.type == "clap")
                continue;
            item.properties.append({ int(index), essential });
            Reader contents(bytes, property);
            if (property.type == "ispe") {
                contents.read(4);
                const quint32 width = contents.read(4);
                const quint32 height = contents.read(4);
                // A tile side over 0xFFFF is not taken, which leaves the size empty and refuses
                // the grid.
                if (width > 0 && height > 0 && width <= 0xFFFF && height <= 0xFFFF)
                    size = QSize(int(width), int(height));
            }
        }
        // Every tile must share the first tile's size.
        if (size.isEmpty() || (!found.isEmpty() && size != layout.tileSize))
            return;
        layout.tileSize = size;
        found.append(item);
    }
    // Every tile shows some of the picture, and together they cover it.
    const QSize tile = layout.tileSize;
    // Example: two columns of 512 for a width of 1000 give 512 < 1000 and 1024 ≥ 1000, so both
    // columns show something. A width of 512 would leave the second column empty and be refused.
    if (qint64(columns - 1) * tile.width() >= output.width()
        || qint64(columns) * tile.width() < output.width()
        || qint64(rows - 1) * tile.height() >= output.height()
        || qint64(rows) * tile.height() < output.height())
        return;
    // Every property is kept, header and all, in the container's order, so each tile's indices
    // find theirs in heifFileOf.
    for (const Box& property : items)
        layout.properties.append(bytes.mid(property.begin, property.end - property.begin));
    // Set only after every check has passed, so a refused grid gives no tiles, properties, turn or
    // grid size.
    layout.tiles = found;
    layout.turn = transformationOf(turn);
    layout.gridSize = output;
    layout.columns = columns;
    layout.rows = rows;
}

QByteArray box(const char* type, const QByteArray& contents)
{
    // The size counts the 8-byte header, and the type is taken as four characters. Example: 4
    // bytes of contents give a box of 12.
    QByteArray bytes(4, '\0');
    qToBigEndian(quint32(contents.size() + 8), bytes.data());
    return bytes + type + contents;
}

QByteArray number(quint64 value, int size)
{
    // Big-endian in exactly size bytes: number(0x0102, 3) gives 00 01 02.
    QByteArray bytes;
    for (int i = size - 1; i >= 0; --i)
        bytes += char((value >> (8 * i)) & 0xFF);
    return bytes;
}

} // namespace

HeifLayout readHeifLayout(QIODevice& device)
{
    HeifLayout layout;
    // Every return puts the device back at this position.
    const qint64 start = device.pos();
    // Peeked rather than read, so that a file that is not HEIF leaves the device where it was.
    const QByteArray head = device.peek(64);
    if (head.size() < 12 || head.mid(4, 4) != "ftyp") {
        device.seek(start);
        return layout;
    }
    const qint64 typeSize = qFromBigEndian<quint32>(head.constData());
    // Between 12 and 4096 bytes of the type box are read, whatever its size says.
    const QByteArray fileType = device.read(std::clamp<qint64>(typeSize, 12, 4096));
    for (qsizetype at = 8; at + 4 <= fileType.size(); at += 4) {
        // The minor version between the major brand and the compatible ones is no brand.
        if (at != 12 && brands.contains(fileType.mid(at, 4)))
            layout.isHeif = true;
    }
    if (!layout.isHeif) {
        device.seek(start);
        return layout;
    }
    // The next box follows the type box as its header sizes it, not as it was clamped.
    qint64 at = start + typeSize;
    // Top-level boxes are skipped by their headers alone, up to mostBoxes of them; a failed seek
    // ends the walk.
    for (int box = 0; box < mostBoxes && device.seek(at); ++box) {
        const QByteArray header = device.read(16);
        if (header.size() < 8)
            break;
        qint64 size = qFromBigEndian<quint32>(header.constData());
        qint64 headerSize = 8;
        // A 64-bit size needs all 16 header bytes; with fewer, a size of 1 is refused below as
        // smaller than its header.
        if (size == 1 && header.size() == 16) {
            size = qint64(qFromBigEndian<quint64>(header.constData() + 8));
            headerSize = 16;
        } else if (size == 0) {
            // A size of 0 runs to the end of the device.
            size = device.size() - at;
        }
        if (size < headerSize)
            break;
        // Only the first metadata box is read, and the walk stops there whether or not it could be
        // read.
        if (header.mid(4, 4) == "meta") {
            if (size > largestMetadata || !device.seek(at))
                break;
            const QByteArray bytes = device.read(size);
            // The box is read from its header, so its contents start at headerSize and end at size
            // within these bytes.
            if (bytes.size() == size)
                readMetadata(bytes, { QByteArray("meta"), qsizetype(headerSize), qsizetype(size), 0 }, layout,
                    device, start);
            break;
        }
        at += size;
    }
    device.seek(start);
    return layout;
}

// Wraps one tile in a file of its own: its bytes go in a media data box, and a metadata box names
// item 1 as the primary with just the tile's properties, each association renumbered from 1.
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
        associations += number(quint32(i + 1) | (item.properties[i].second ? 0x8000 : 0), 2);
    }
    // The association count is written in one byte.
    if (item.properties.size() > 255)
        return {};
    // Version 0 and flags 1 give 16-bit ids and two-byte associations, with one entry, for item 1.
    const QByteArray propertyBoxes = box("iprp",
        box("ipco", container)
            + box("ipma",
                number(1, 4) + number(1, 4) + number(1, 2) + number(quint32(item.properties.size()), 1)
                    + associations));
    const QByteArray handler = box("hdlr", number(0, 8) + "pict" + QByteArray(13, '\0'));
    const QByteArray primary = box("pitm", number(0, 4) + number(1, 2));
    // A version 2 entry for item 1, with the tile's type and an empty name.
    const QByteArray info = box("iinf",
        number(0, 4) + number(1, 2)
            + box("infe",
                number(0x02000000, 4) + number(1, 2) + number(0, 2) + item.type + QByteArray(1, '\0')));
    // The location's size is known before the data's offset is.
    const auto location = [&coded](qint64 offset) {
        // Version 0 with 0x44 gives a 4-byte offset and a 4-byte length and no base, for one
        // extent of item 1 in the file.
        return box("iloc",
            number(0, 4) + number(0x44, 1) + number(0, 1) + number(1, 2) + number(1, 2) + number(0, 2)
                + number(1, 2) + number(quint32(offset), 4) + number(quint32(coded.size()), 4));
    };
    // The 12 is the metadata box's header together with its version and flags.
    const qint64 metaSize
        = 12 + handler.size() + primary.size() + info.size() + propertyBoxes.size() + location(0).size();
    // The data lie past the type box, the metadata box and the media data box's 8-byte header;
    // offsets count from the start of the returned file.
    const qint64 offset = fileType.size() + metaSize + 8;
    if (offset + coded.size() > qint64(0xFFFFFFFF))
        return {};
    const QByteArray meta
        = box("meta", number(0, 4) + handler + primary + info + propertyBoxes + location(offset));
    return fileType + meta + box("mdat", coded);
}
