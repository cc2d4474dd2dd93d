#include "picture/heif/heifboxes.h"

#include "picture/heif/heifmetadata.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <array>

namespace {

// The metadata box of a real file is a few kilobytes; a larger one is not read.
constexpr qint64 largestMetadata = qint64(4) << 20;

const QList<QByteArray> brands { "heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1", "avif",
    "avis" };

// The picture's turn in the order of its boxes, as a 2 × 2 matrix on (x, y) with y downwards.
using Matrix = std::array<int, 4>;

Matrix times(const Matrix& a, const Matrix& b)
{
    return { a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3], a[2] * b[0] + a[3] * b[2],
        a[2] * b[1] + a[3] * b[3] };
}

constexpr Matrix identity { 1, 0, 0, 1 };
constexpr Matrix mirror { -1, 0, 0, 1 };
constexpr Matrix flip { 1, 0, 0, -1 };
constexpr Matrix anticlockwise { 0, 1, -1, 0 };
constexpr Matrix clockwise { 0, -1, 1, 0 };

// Qt's turns mirror or flip first, then turn a quarter clockwise.
QImageIOHandler::Transformations transformationOf(const Matrix& turn)
{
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

// The part of the coded picture shown and its turn so far, as its crop, rotation and mirror boxes
// come in their order.
struct Shown {
    QRect crop;
    Matrix turn = identity;

    QSize size() const { return turn[0] == 0 ? crop.size().transposed() : crop.size(); }

    // Keeps the rectangle of what is shown so far: its corners turned back into the coded picture,
    // in halves of a pixel from the centres.
    void cropTo(const QRect& part)
    {
        const QSize frame = size();
        std::array<QPoint, 2> corners;
        for (size_t i = 0; i < corners.size(); ++i) {
            const int x = 2 * (i ? part.right() + 1 : part.left()) - frame.width();
            const int y = 2 * (i ? part.bottom() + 1 : part.top()) - frame.height();
            // A turn's inverse is its transpose.
            corners[i] = QPoint((turn[0] * x + turn[2] * y + 2 * crop.x() + crop.width()) / 2,
                (turn[1] * x + turn[3] * y + 2 * crop.y() + crop.height()) / 2);
        }
        crop = QRect(
            QPoint(std::min(corners[0].x(), corners[1].x()), std::min(corners[0].y(), corners[1].y())),
            QSize(std::abs(corners[0].x() - corners[1].x()), std::abs(corners[0].y() - corners[1].y())));
    }
};

// The rectangle of a picture of the given size that its crop box keeps, rounded and bounded as
// libheif 1.15 does: the left edge down, the others half up. Empty when libheif refuses it, or its
// fractions are finer than a 4096th, where libheif's 32-bit arithmetic would overflow.
QRect cleanAperture(const QByteArray& bytes, const Box& clap, const QSize& size)
{
    BoxReader reader(bytes, clap);
    std::array<qint64, 8> numbers {};
    for (size_t i = 0; i < numbers.size(); ++i)
        // The offsets' numerators are signed.
        numbers[i] = i == 4 || i == 6 ? qint64(qint32(reader.read(4))) : qint64(reader.read(4));
    const auto [width, widthBelow, height, heightBelow, left, leftBelow, top, topBelow] = numbers;
    const auto denominator = [](qint64 below) { return below >= 1 && below <= 4096; };
    if (reader.isShort() || !denominator(widthBelow) || !denominator(heightBelow) || !denominator(leftBelow)
        || !denominator(topBelow))
        return {};
    // The first pixel: the centre's offset plus half the picture's side less one, less half the
    // aperture's side less one, over their common denominator. Integer division truncates, as
    // libheif's does.
    const auto first = [](qint64 offset, qint64 offsetBelow, qint64 side, qint64 sideBelow, int whole) {
        return std::pair(2 * offset * sideBelow + qint64(whole - 1) * offsetBelow * sideBelow
                - (side - sideBelow) * offsetBelow,
            2 * offsetBelow * sideBelow);
    };
    const auto halfUp = [](qint64 above, qint64 below) { return (above + below / 2) / below; };
    const auto [leftAbove, leftCommon] = first(left, leftBelow, width, widthBelow, size.width());
    const auto [topAbove, topCommon] = first(top, topBelow, height, heightBelow, size.height());
    const qint64 firstColumn = leftAbove / leftCommon;
    const qint64 firstRow = halfUp(topAbove, topCommon);
    const qint64 lastColumn = halfUp(width - widthBelow + firstColumn * widthBelow, widthBelow);
    const qint64 lastRow = halfUp(height - heightBelow + firstRow * heightBelow, heightBelow);
    const QRect kept(QPoint(int(std::max<qint64>(firstColumn, 0)), int(std::max<qint64>(firstRow, 0))),
        QPoint(int(std::min<qint64>(lastColumn, size.width() - 1)),
            int(std::min<qint64>(lastRow, size.height() - 1))));
    return kept.isValid() ? kept : QRect();
}

// The bits a pixel of a coded picture takes by its decoder configuration, and the bits of a sample.
int bitsPerPixelOf(const QByteArray& bytes, const Box& box, int& sampleBits)
{
    const QByteArray config = bytes.mid(box.start, box.end - box.start);
    int depth = 8;
    // Samples of all planes for every four pixels.
    int samples = 0;
    if (box.type == HeifType::hevcConfiguration && config.size() >= 19) {
        const int chroma = quint8(config[16]) & 3;
        depth = 8 + std::max(quint8(config[17]) & 7, quint8(config[18]) & 7);
        samples = std::array<int, 4> { 4, 6, 8, 12 }[size_t(chroma)];
    } else if (box.type == HeifType::av1Configuration && config.size() >= 3) {
        const int flags = quint8(config[2]);
        depth = (flags & 0x40) ? ((flags & 0x20) ? 12 : 10) : 8;
        const bool monochrome = flags & 0x10;
        const int across = (flags & 0x08) ? 2 : 1;
        const int down = (flags & 0x04) ? 2 : 1;
        samples = monochrome ? 4 : 4 + 2 * 4 / (across * down);
    } else {
        return 0;
    }
    sampleBits = depth > 8 ? 16 : 8;
    return samples * sampleBits / 4;
}

// The properties libheif or its decoders read, and those that describe a picture without changing
// what is shown, which a writer may mark essential.
constexpr std::array knownProperties { HeifType::spatialExtent, HeifType::rotation, HeifType::mirror,
    HeifType::cleanAperture, HeifType::auxiliaryType, HeifType::hevcConfiguration, HeifType::av1Configuration,
    fourCc("colr"), fourCc("pixi"), fourCc("pasp"), fourCc("a1op"), fourCc("a1lx"), fourCc("lsel"),
    fourCc("clli"), fourCc("mdcv"), fourCc("rloc") };

// The largest of the coded pictures' configurations, and an alpha plane at the largest depth.
void readCodings(const HeifMetadata& metadata, HeifLayout& layout)
{
    bool alpha = false;
    int sampleBits = 8;
    for (const Box& property : metadata.properties) {
        int bits = 8;
        layout.bitsPerPixel = std::max(layout.bitsPerPixel, bitsPerPixelOf(metadata.bytes, property, bits));
        sampleBits = std::max(sampleBits, bits);
        alpha = alpha || property.type == HeifType::auxiliaryType;
        layout.av1 = layout.av1 || property.type == HeifType::av1Configuration;
    }
    if (alpha)
        layout.bitsPerPixel += sampleBits;
}

quint32 primaryOf(const HeifMetadata& metadata)
{
    const Box* pitm = findBox(metadata.boxes, HeifType::primaryItem);
    if (!pitm)
        return 0;
    BoxReader reader(metadata.bytes, *pitm);
    const int version = int(reader.read(4) >> 24);
    return reader.read(version == 0 ? 2 : 4);
}

QHash<quint32, quint32> typesOf(const HeifMetadata& metadata)
{
    QHash<quint32, quint32> types;
    const Box* iinf = findBox(metadata.boxes, HeifType::itemInfo);
    if (!iinf)
        return types;
    BoxReader reader(metadata.bytes, *iinf);
    const int version = int(reader.read(4) >> 24);
    reader.read(version == 0 ? 2 : 4);
    for (const Box& infe : boxesIn(metadata.bytes, reader.at(), iinf->end)) {
        BoxReader entry(metadata.bytes, infe);
        const int entryVersion = int(entry.read(4) >> 24);
        if (infe.type != HeifType::itemInfoEntry || entryVersion < 2)
            continue;
        const quint32 item = entry.read(entryVersion == 2 ? 2 : 4);
        entry.read(2);
        const quint32 type = entry.read(4);
        if (!entry.isShort())
            types.insert(item, type);
    }
    return types;
}

// Each item's properties, by their place in the container, and whether each is essential.
void readAssociations(const Box& ipma, HeifMetadata& metadata)
{
    BoxReader reader(metadata.bytes, ipma);
    const quint32 versionAndFlags = reader.read(4);
    const bool longIds = (versionAndFlags >> 24) >= 1;
    const bool longIndices = versionAndFlags & 1;
    const quint32 entries = reader.read(4);
    for (quint32 e = 0; e < entries && !reader.isShort(); ++e) {
        const quint32 item = reader.read(longIds ? 4 : 2);
        const int count = int(reader.read(1));
        for (int a = 0; a < count; ++a) {
            const quint32 association = reader.read(longIndices ? 2 : 1);
            const qsizetype index = qsizetype(association & (longIndices ? 0x7FFF : 0x7F)) - 1;
            if (index >= 0 && index < metadata.properties.size())
                metadata.associations[item].append(
                    { index, bool(association & (longIndices ? 0x8000 : 0x80)) });
        }
    }
}

// A size property's sides, each as 32 bits give it.
std::pair<quint32, quint32> sidesOf(const QByteArray& bytes, const Box& ispe)
{
    BoxReader contents(bytes, ispe);
    contents.read(4);
    const quint32 width = contents.read(4);
    return { width, contents.read(4) };
}

// The sizes of the other pictures (tiles, alpha, thumbnails): each is decoded whole.
void readOtherSizes(const HeifMetadata& metadata, HeifLayout& layout)
{
    for (auto item = metadata.associations.begin(); item != metadata.associations.end(); ++item) {
        for (const auto& [index, essential] : item.value()) {
            const Box& property = metadata.properties[index];
            if (property.type != HeifType::spatialExtent)
                continue;
            // Two 32-bit sides multiply within 64 unsigned bits. Past 2^40 pixels a tile is refused
            // by any bound, and the cost sums that multiply the count by a pixel's bytes must not
            // overflow.
            const auto [width, height] = sidesOf(metadata.bytes, property);
            if (item.key() != metadata.primary)
                layout.largestTile = std::max(
                    layout.largestTile, qint64(std::min<quint64>(quint64(width) * height, quint64(1) << 40)));
            layout.longestSide = int(std::min<quint64>(
                std::max<quint64>({ width, height, quint64(layout.longestSide) }), 0x7FFFFFFF));
        }
    }
}

// The main picture's size.
QSize sizeOf(const HeifMetadata& metadata)
{
    QSize size;
    for (const auto& [index, essential] : metadata.associations.value(metadata.primary)) {
        const Box& property = metadata.properties[index];
        const auto [width, height] = sidesOf(metadata.bytes, property);
        if (property.type == HeifType::spatialExtent && width > 0 && height > 0 && width <= 0x7FFFFFFF
            && height <= 0x7FFFFFFF)
            size = QSize(int(width), int(height));
    }
    return size;
}

// What of the item's picture of the coded size is shown and how turned, in the order of its boxes.
Shown shownOf(const HeifMetadata& metadata, quint32 item, const QSize& coded)
{
    Shown shown { QRect(QPoint(0, 0), coded) };
    for (const auto& [index, essential] : metadata.associations.value(item)) {
        const Box& property = metadata.properties[index];
        BoxReader contents(metadata.bytes, property);
        if (property.type == HeifType::rotation) {
            // Quarter turns anticlockwise.
            for (quint32 quarter = contents.read(1) & 3; quarter > 0; --quarter)
                shown.turn = times(anticlockwise, shown.turn);
        } else if (property.type == HeifType::mirror) {
            // As libheif writes and reads it: axis 1 changes left and right, 0 top and bottom.
            shown.turn = times((contents.read(1) & 1) ? mirror : flip, shown.turn);
        } else if (property.type == HeifType::cleanAperture && !shown.crop.isEmpty()) {
            const QRect part = cleanAperture(metadata.bytes, property, shown.size());
            if (part.isEmpty())
                shown.crop = QRect();
            else
                shown.cropTo(part);
        }
    }
    return shown;
}

} // namespace

bool needsUnknownProperty(const HeifMetadata& metadata, quint32 item)
{
    const auto associations = metadata.associations.value(item);
    return std::any_of(associations.begin(), associations.end(), [&metadata](const auto& association) {
        return association.second
            && std::find(knownProperties.begin(), knownProperties.end(),
                   metadata.properties[association.first].type)
            == knownProperties.end();
    });
}

namespace {

// A grid's tiles and alpha, and what of them is shown and how turned.
void readGridGeometry(const HeifMetadata& metadata, HeifLayout& layout)
{
    const quint32 alpha = readHeifTilings(metadata, layout);
    if (layout.tiling.tiles.isEmpty())
        return;
    const Shown shown = shownOf(metadata, metadata.primary, layout.tiling.size);
    layout.crop = shown.crop;
    layout.turn = transformationOf(shown.turn);
    if (layout.alpha.tiles.isEmpty())
        return;
    // libheif shows the alpha as its own boxes crop and turn it, and none of a size other than the
    // picture's as shown; the alpha is put together here in the grid's place, so it is read only
    // as its picture is cropped and turned.
    const Shown alphaShown = shownOf(metadata, alpha, layout.alpha.size);
    if (alphaShown.size() != shown.size()) {
        layout.hasAlpha = false;
        layout.alpha = {};
    } else if (alphaShown.crop != shown.crop || alphaShown.turn != shown.turn) {
        layout.alpha = {};
    }
}

void readMetadata(HeifMetadata& metadata, qsizetype headerSize, HeifLayout& layout)
{
    // A full box: version and flags come first.
    metadata.boxes = boxesIn(metadata.bytes, headerSize + 4, metadata.bytes.size());
    metadata.primary = primaryOf(metadata);
    metadata.types = typesOf(metadata);
    layout.grid = metadata.types.value(metadata.primary) == HeifType::grid;
    const Box* iprp = findBox(metadata.boxes, HeifType::itemProperties);
    if (!iprp)
        return;
    const QList<Box> containers = boxesIn(metadata.bytes, iprp->start, iprp->end);
    const Box* ipco = findBox(containers, HeifType::propertyContainer);
    const Box* ipma = findBox(containers, HeifType::propertyAssociation);
    if (!ipco || !ipma)
        return;
    metadata.properties = boxesIn(metadata.bytes, ipco->start, ipco->end);
    readAssociations(*ipma, metadata);
    readCodings(metadata, layout);
    readOtherSizes(metadata, layout);
    layout.size = sizeOf(metadata);
    layout.needsUnknownProperty = needsUnknownProperty(metadata, metadata.primary);
    if (layout.grid)
        readGridGeometry(metadata, layout);
}

} // namespace

HeifLayout readHeifLayout(QIODevice& device)
{
    HeifLayout layout;
    const qint64 start = device.pos();
    const QByteArray head = device.peek(64);
    if (head.size() < 12 || qFromBigEndian<quint32>(head.constData() + 4) != HeifType::fileType) {
        device.seek(start);
        return layout;
    }
    const qint64 typeSize = qFromBigEndian<quint32>(head.constData());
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
    qint64 at = start + typeSize;
    for (int box = 0; box < mostHeifBoxes && device.seek(at); ++box) {
        const QByteArray header = device.read(16);
        if (header.size() < 8)
            break;
        qint64 size = qFromBigEndian<quint32>(header.constData());
        qint64 headerSize = 8;
        if (size == 1 && header.size() == 16) {
            size = qint64(qFromBigEndian<quint64>(header.constData() + 8));
            headerSize = 16;
        } else if (size == 0) {
            size = device.size() - at;
        }
        if (size < headerSize)
            break;
        if (qFromBigEndian<quint32>(header.constData() + 4) == HeifType::metadata) {
            if (size > largestMetadata || size < headerSize + 4 || !device.seek(at))
                break;
            HeifMetadata metadata;
            metadata.bytes = device.read(size);
            metadata.device = &device;
            metadata.fileStart = start;
            if (metadata.bytes.size() == size)
                readMetadata(metadata, qsizetype(headerSize), layout);
            break;
        }
        at += size;
    }
    device.seek(start);
    return layout;
}
