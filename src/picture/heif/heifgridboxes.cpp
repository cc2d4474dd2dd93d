#include "picture/heif/heifmetadata.h"

#include <QIODevice>
#include <QSet>

#include <optional>

namespace {

// The names an auxiliary picture's type box gives an alpha plane.
const QList<QByteArray> alphaTypes { "urn:mpeg:hevc:2015:auxid:1",
    "urn:mpeg:mpegB:cicp:systems:auxiliary:alpha" };

// Where an item's data lie, as its location box gives them.
struct Location {
    int method = 0;
    QList<HeifItem::Extent> extents;
};

// What the tiles' readers share: the metadata, its items' locations and references, and the item
// data.
struct Items {
    const HeifMetadata& metadata;
    QHash<quint32, Location> locations;
    const Box& references;
    const QByteArray& itemData;
    // Set when any item read needs a property none of the readers knows.
    bool& needsUnknownProperty;
};

QHash<quint32, Location> locationsOf(const QByteArray& bytes, const Box& iloc)
{
    QHash<quint32, Location> locations;
    BoxReader reader(bytes, iloc);
    const int version = int(reader.read(4) >> 24);
    const quint32 sizes = reader.read(1);
    const int offsetSize = int(sizes >> 4);
    const int lengthSize = int(sizes & 15);
    const quint32 moreSizes = reader.read(1);
    const int baseSize = int(moreSizes >> 4);
    const int indexSize = version >= 1 ? int(moreSizes & 15) : 0;
    if (version > 2 || offsetSize > 8 || lengthSize > 8 || baseSize > 8 || indexSize > 8)
        return locations;
    const quint32 count = reader.read(version < 2 ? 2 : 4);
    for (quint32 i = 0; i < count && !reader.isShort(); ++i) {
        const quint32 item = reader.read(version < 2 ? 2 : 4);
        Location location;
        if (version >= 1)
            location.method = int(reader.read(2) & 15);
        reader.read(2);
        const quint64 base = reader.readLong(baseSize);
        const quint32 extents = reader.read(2);
        for (quint32 e = 0; e < extents && !reader.isShort(); ++e) {
            reader.readLong(indexSize);
            const quint64 offset = base + reader.readLong(offsetSize);
            const quint64 length = reader.readLong(lengthSize);
            // Past any file, so that the check of its bounds refuses it.
            const qint64 far = qint64(1) << 60;
            location.extents.append({ qint64(std::min<quint64>(offset, far)),
                length == 0 ? -1 : qint64(std::min<quint64>(length, far)) });
        }
        if (!reader.isShort())
            locations.insert(item, location);
    }
    return locations;
}

// The references of the type, each from an item to the items it names in order.
QList<std::pair<quint32, QList<quint32>>> referencesOf(const QByteArray& bytes, const Box& iref, quint32 type)
{
    QList<std::pair<quint32, QList<quint32>>> references;
    BoxReader reader(bytes, iref);
    const int idSize = (reader.read(4) >> 24) == 0 ? 2 : 4;
    for (const Box& reference : boxesIn(bytes, reader.at(), iref.end)) {
        if (reference.type != type)
            continue;
        BoxReader entry(bytes, reference);
        const quint32 from = entry.read(idSize);
        QList<quint32> items;
        const quint32 count = entry.read(2);
        for (quint32 i = 0; i < count && !entry.isShort(); ++i)
            items.append(entry.read(idSize));
        if (!entry.isShort())
            references.append({ from, items });
    }
    return references;
}

// The bytes of an item's data; empty when they do not all lie in the file or the item data.
QByteArray dataOf(const Location& location, const HeifMetadata& metadata, const QByteArray& itemData)
{
    QIODevice& device = *metadata.device;
    QByteArray data;
    for (const HeifItem::Extent& extent : location.extents) {
        if (extent.length < 0 || extent.length > 4096 - data.size())
            return {};
        if (location.method == 1) {
            if (extent.offset > itemData.size() - extent.length)
                return {};
            data += itemData.mid(qsizetype(extent.offset), qsizetype(extent.length));
        } else if (location.method == 0) {
            // Within the file, so that no device complains of a seek past its end.
            if (extent.offset > device.size() - metadata.fileStart - extent.length
                || !device.seek(metadata.fileStart + extent.offset))
                return {};
            const QByteArray piece = device.read(extent.length);
            if (piece.size() != extent.length)
                return {};
            data += piece;
        } else {
            return {};
        }
    }
    return data;
}

// A coded picture item as a decoder needs it alone, and its size; no item when it is not one.
std::optional<HeifItem> codedItem(const Items& items, quint32 id, QSize& size)
{
    HeifItem item;
    const quint32 type = items.metadata.types.value(id);
    item.type = type == HeifType::hevc ? "hvc1" : type == HeifType::av1 ? "av01" : "";
    const auto location = items.locations.constFind(id);
    if (item.type.isEmpty() || location == items.locations.constEnd() || location->method > 1)
        return std::nullopt;
    item.extents = location->extents;
    item.inItemData = location->method == 1;
    items.needsUnknownProperty = items.needsUnknownProperty || needsUnknownProperty(items.metadata, id);
    for (const auto& [index, essential] : items.metadata.associations.value(id)) {
        const Box& property = items.metadata.properties[index];
        if (property.type == HeifType::rotation || property.type == HeifType::mirror
            || property.type == HeifType::cleanAperture || property.type == HeifType::auxiliaryType)
            continue;
        item.properties.append({ int(index), essential });
        BoxReader contents(items.metadata.bytes, property);
        if (property.type == HeifType::spatialExtent) {
            contents.read(4);
            const quint32 width = contents.read(4);
            const quint32 height = contents.read(4);
            if (width > 0 && height > 0 && width <= 0xFFFF && height <= 0xFFFF)
                size = QSize(int(width), int(height));
        }
    }
    return item;
}

// The grid's tiles, their size and arrangement; none when its description or tiles cannot be read.
HeifTiling gridOf(const Items& items, quint32 grid)
{
    // The grid's description: its rows and columns, less one each, and the size it is cut to.
    const QByteArray description = dataOf(items.locations.value(grid), items.metadata, items.itemData);
    BoxReader reader(description, Box { HeifType::grid, 0, 0, description.size() });
    reader.read(1);
    const bool longSizes = reader.read(1) & 1;
    HeifTiling tiling;
    tiling.rows = int(reader.read(1)) + 1;
    tiling.columns = int(reader.read(1)) + 1;
    const int width = int(reader.read(longSizes ? 4 : 2) & 0x7FFFFFFF);
    tiling.size = QSize(width, int(reader.read(longSizes ? 4 : 2) & 0x7FFFFFFF));
    QList<quint32> tiles;
    for (const auto& [from, to] :
        referencesOf(items.metadata.bytes, items.references, HeifType::derivedImage))
        if (from == grid && tiles.isEmpty())
            tiles = to;
    // Each tile's data of its own: one item shown twice would be decoded twice.
    if (reader.isShort() || tiles.size() != qsizetype(tiling.rows) * tiling.columns
        || QSet<quint32>(tiles.begin(), tiles.end()).size() != tiles.size())
        return {};
    for (const quint32 id : tiles) {
        QSize size;
        const std::optional<HeifItem> tile = codedItem(items, id, size);
        if (!tile || size.isEmpty() || (!tiling.tiles.isEmpty() && size != tiling.tileSize))
            return {};
        tiling.tileSize = size;
        tiling.tiles.append(*tile);
    }
    // Every tile shows some of the picture, and together they cover it.
    const QSize tile = tiling.tileSize;
    if (qint64(tiling.columns - 1) * tile.width() >= tiling.size.width()
        || qint64(tiling.columns) * tile.width() < tiling.size.width()
        || qint64(tiling.rows - 1) * tile.height() >= tiling.size.height()
        || qint64(tiling.rows) * tile.height() < tiling.size.height())
        return {};
    return tiling;
}

// A grid's tiles, or one coded picture as a grid of one tile.
HeifTiling tilingOf(const Items& items, quint32 id)
{
    if (items.metadata.types.value(id) == HeifType::grid)
        return gridOf(items, id);
    HeifTiling tiling;
    const std::optional<HeifItem> item = codedItem(items, id, tiling.tileSize);
    if (!item || tiling.tileSize.isEmpty())
        return {};
    tiling.tiles = { *item };
    tiling.size = tiling.tileSize;
    tiling.columns = 1;
    tiling.rows = 1;
    return tiling;
}

bool isAlpha(const HeifMetadata& metadata, quint32 id)
{
    for (const auto& [index, essential] : metadata.associations.value(id)) {
        const Box& property = metadata.properties[index];
        if (property.type != HeifType::auxiliaryType)
            continue;
        // After its version and flags, the type's name ends at a zero byte.
        const QByteArray name = metadata.bytes.mid(property.start + 4, property.end - property.start - 4);
        return alphaTypes.contains(name.left(name.indexOf('\0')));
    }
    return false;
}

} // namespace

quint32 readHeifTilings(const HeifMetadata& metadata, HeifLayout& layout)
{
    const Box* iloc = findBox(metadata.boxes, HeifType::itemLocation);
    const Box* iref = findBox(metadata.boxes, HeifType::itemReference);
    if (!iloc || !iref)
        return 0;
    if (const Box* idat = findBox(metadata.boxes, HeifType::itemData))
        layout.itemData = metadata.bytes.mid(idat->start, idat->end - idat->start);
    const Items items { metadata, locationsOf(metadata.bytes, *iloc), *iref, layout.itemData,
        layout.needsUnknownProperty };
    HeifTiling tiling = gridOf(items, metadata.primary);
    // Some writers give the primary's size turned.
    if (tiling.size != layout.size && tiling.size != layout.size.transposed())
        return 0;
    quint32 alpha = 0;
    for (const auto& [from, to] : referencesOf(metadata.bytes, *iref, HeifType::auxiliaryImage)) {
        if (to.contains(metadata.primary) && isAlpha(metadata, from)) {
            alpha = from;
            layout.needsUnknownProperty = layout.needsUnknownProperty || needsUnknownProperty(metadata, from);
            layout.hasAlpha = true;
            layout.alpha = tilingOf(items, from);
            break;
        }
    }
    for (const Box& property : metadata.properties)
        layout.properties.append(metadata.bytes.mid(property.begin, property.end - property.begin));
    layout.tileSize = tiling.tileSize;
    layout.tiling = std::move(tiling);
    return alpha;
}
