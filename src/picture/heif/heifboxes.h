#pragma once

#include <QByteArray>
#include <QImageIOHandler>
#include <QList>
#include <QRect>
#include <QSize>

class QIODevice;

// A coded picture item of a HEIF file as a decoder needs it alone: its data's pieces and its
// properties.
struct HeifItem {
    // "hvc1" or "av01".
    QByteArray type;
    // Where its data lie: from the file's start, or within the metadata's item data.
    struct Extent {
        qint64 offset = 0;
        qint64 length = 0;
    };
    QList<Extent> extents;
    bool inItemData = false;
    // Its properties, by their place among the file's, each with whether a reader must
    // understand it; no turns, crops or auxiliary types.
    QList<std::pair<int, bool>> properties;
};

// A picture made of coded pictures of one size, row by row, cut to its size at the right and
// bottom: a grid's tiles, or one coded picture alone as a grid of one.
struct HeifTiling {
    QList<HeifItem> tiles;
    QSize tileSize;
    // The size the tiles are cut to: the picture's, or as some writers give it, turned.
    QSize size;
    int columns = 0;
    int rows = 0;
};

// What the boxes of a HEIF file (HEIC or AVIF) say of its main picture, read before any decoder
// is given the file. libheif crops, turns and mirrors every picture but a grid, whose tiles are
// walked here and decoded a row of them at a time: libheif 1.15 decodes a grid whole, and
// heif-convert peaks at 694 MiB for a phone's 48 megapixels in tiles of 512 where this takes 41
// (bench/results/heif-photographs.md). libheif 1.19's decoding of one tile at a time
// (heif_image_handle_decode_image_tile) would let this walk go.
struct HeifLayout {
    // Whether the file begins with a HEIF file type box of a brand this program reads.
    bool isHeif = false;
    // The picture's size as its boxes give it: coded, or as some writers give it, turned; empty when
    // the boxes do not say.
    QSize size;
    // The bits a pixel takes in the decoder's planes at the coded depth and chroma sampling,
    // the alpha plane included: 12 for 8-bit 4:2:0.
    int bitsPerPixel = 0;
    // Whether its pictures are coded in AV1 (an AVIF), not HEVC.
    bool av1 = false;
    // Whether the picture is made of tiles, decoded one at a time into the whole, and the pixels
    // of the largest other picture in the file: a tile, or a thumbnail.
    bool grid = false;
    qint64 largestTile = 0;
    // The longest side of any picture in the file, the main one included: libheif refuses a file
    // with a longer one before it allocates for it.
    int longestSide = 0;
    // A grid's tiles (no tiles when they cannot be read) and their size; the metadata's item data.
    HeifTiling tiling;
    QSize tileSize;
    QByteArray itemData;
    // A grid's alpha, whether it has one, and its tiles when they can be read: another grid, or
    // one coded picture the grid's size.
    bool hasAlpha = false;
    HeifTiling alpha;
    // Whether the picture, or a tile or alpha of it, has a property marked essential of a type
    // no reader here knows: a reader must not show what it does not understand, though libheif 1.15
    // passes over such a property and decodes the rest.
    bool needsUnknownProperty = false;
    // The file's properties as whole boxes, when it is a grid.
    QList<QByteArray> properties;
    // For a grid whose tiles are read here, the part of it shown, as its crop box gives it, and
    // the turn of its rotation and mirror boxes, in their order; libheif turns and crops every
    // other picture itself. An empty crop when the crop box cannot be read.
    QRect crop;
    QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone;
};

// Reads the file type and metadata boxes from the device's start and leaves the position there.
// A grid's arrangement is read when the grid's description lies within the metadata or the file.
HeifLayout readHeifLayout(QIODevice& device);

// A file of the one picture item alone, which a decoder reads as its main picture; empty when
// its data lie outside the file's bytes.
QByteArray heifFileOf(const HeifItem& item, const uchar* data, qint64 length, const QByteArray& itemData,
    const QList<QByteArray>& properties);
