#pragma once

#include "picture/decodingcosts.h"
#include "picture/jpeg/jpegheader.h"
#include "picture/png/pngreader.h"
#include "picture/qtformats/qtformats.h"
#include "picture/webp/webpreader.h"

#include <QSize>

#include <variant>

class QIODevice;

// What a HEIF file's boxes say of its main picture (HEIC or AVIF), beside its size.
struct HeifHeader {
    // In the decoder's planes; 0 when not known.
    int bitsPerPixel = 0;
    // The picture is made of tiles, decoded a row of them at a time, each of tileSize; the largest
    // other picture in the file (a tile or a thumbnail) has tilePixels.
    bool tiled = false;
    QSize tileSize;
    qint64 tilePixels = 0;
    // Coded in AV1 (an AVIF), not HEVC.
    bool av1 = false;
};

// The formats the loader tells apart, in the order of PictureHeader::details.
enum class PictureFormat { None, Jpeg, Png, Webp, Heif, Gif, Bmp, OtherByQt };

// What a picture file's header says about the picture and what decoding it will cost, read in
// one walk before any decoder is given the file, with what that walk finds of its colours and turn.
struct PictureHeader {
    // The stored picture's size; empty when the header does not say or says nothing sensible.
    QSize size;
    // The colours and the turn where the header's walk finds them (a JPEG's segments, a HEIF's
    // boxes); a PNG's and a WebP's come from their libraries with the decoding.
    PictureMetadata metadata;
    // What each format's decoder needs known beforehand; none for a file of another kind.
    std::variant<std::monostate, JpegHeader, PngHeader, WebpHeader, HeifHeader, GifHeader, BmpHeader,
        QtFormatHeader>
        details;

    PictureFormat format() const { return PictureFormat(details.index()); }
};

// Reads the header of the picture at the device's position and leaves the position at the start.
// Gives PictureFormat::None for a file of another kind and an empty size for a header it cannot read.
PictureHeader readPictureHeader(QIODevice& device);

// The most memory, in bytes, that decoding a picture for a box of the given size (of the stored
// picture's shape; invalid for the whole picture) takes in the decoder this program hands it to.
qint64 decodingBytes(const PictureHeader& header, const QSize& size, qint64 fileSize);

// HEIC and AVIF are decoded whole by libheif, which needs some five times the decoded planes for
// it: heif-convert peaks at 89 MB for a one-piece 12-megapixel HEIC and at 96 MB for an AVIF, more
// than decodingBudget, and the load gives it back when it ends. So a HEIF has a rule of its own in
// place of that budget: it is shown when no picture its file holds has more than mostHeifPixels
// (50 megapixels: the largest phones' and most cameras' stills) and its file holds at least a byte
// for every 4,096 pixels its main picture claims in HEVC, or 32,768 in AV1. The least a picture
// can take is one of a single colour: heif-enc makes 7,824 bytes of a flat 4032 × 3024 HEIC at
// quality 50, a byte for every 1,560 pixels, and 481 of the AVIF, one for every 25,000; a file of
// less claims more than its data can hold. The decoding's time is bounded as every other format's.
constexpr qint64 mostHeifPixels = qint64(50) * 1000 * 1000;
constexpr qint64 hevcPixelsPerByte = 4096;
constexpr qint64 av1PixelsPerByte = 32768;

inline bool heifWithinRule(const QSize& size, const HeifHeader& heif, qint64 fileSize)
{
    const qint64 pixels = qint64(size.width()) * size.height();
    return pixels <= mostHeifPixels && heif.tilePixels <= mostHeifPixels
        && pixels / (heif.av1 ? av1PixelsPerByte : hevcPixelsPerByte) <= fileSize;
}

// What decoding a picture for a box of the given size costs the decoder this program hands it to,
// in nanoseconds of processor time on an ordinary machine: an estimate from the header, by the
// format, its bits per pixel, its palette, its compression and interlacing, never a measurement,
// so that the same file always takes the same way. decodingCost is what does not grow with the
// file's size; readingCost what does, as the entropy-coded or compressed data is read. The
// figures and where each was measured are in picture/decodingcosts.h.
qint64 decodingCost(const PictureHeader& header, const QSize& size, qint64 fileSize);
qint64 readingCost(const PictureHeader& header, qint64 fileSize);

// The most decoding a picture is given beyond what merely reading its file costs: about a second,
// as for a 48-megapixel PNG of 16 bits a channel with alpha.
constexpr qint64 mostDecodingCost = qint64(1000) * 1000 * 1000;

// Pictures that cost at most this decode in a few milliseconds, so the picture command shows them
// before it returns; others come later, off the window's thread.
constexpr qint64 quickCost = qint64(5) * 1000 * 1000;

// Whether a JPEG is read from its block means (readJpegBlockMeans) rather than by the full
// decoder: a Huffman-coded progressive picture of 8 bits and one or three colours, with at least as
// many blocks as pixels shown each way, or one the full decoder would take more than
// decodingBudget for, keeping every coefficient.
bool readsFromBlockMeans(const PictureHeader& header, const QSize& shown, qint64 fileSize);
