#pragma once

#include <QByteArray>
#include <QSize>

#include <cstdint>

class QIODevice;

// What a picture file's header says about the picture and what decoding it will cost, read
// before any decoder is given the file.
struct PictureHeader {
    // "jpeg", "png", "gif", "bmp", "webp" or "heif" (HEIC and AVIF); empty for a file of another kind.
    QByteArray format;
    // The stored picture's size; empty when the header does not say or says nothing sensible.
    QSize size;
    // JPEG: every coefficient of the picture is kept until the last scan (progressive, or
    // sequential with a scan per colour), and the frame's components and their largest sampling.
    bool progressive = false;
    bool keepsAllCoefficients = false;
    // JPEG: Huffman-coded progressive of 8 bits a sample, the kind the block means are read from.
    bool huffmanProgressive = false;
    int precision = 0;
    int components = 0;
    int maxHorizontalSampling = 1;
    int maxVerticalSampling = 1;
    // The blocks of all components together, padded to whole units as the decoder holds them.
    qint64 blocks = 0;
    // PNG: the rows of an interlaced picture only come together in a whole picture.
    bool interlaced = false;
    // PNG: a chunk before the pixels claims more bytes than the file holds after it. A decoder
    // would allocate what it claims before finding the file cut off.
    bool cutOff = false;
    // GIF: the first frame's size, which a decoder holds beside the screen, and where its local
    // colour table or its codes start.
    QSize frameSize;
    qint64 frameStart = 0;
    bool frameColourTable = false;
    int frameColourTableBits = 0;
    // BMP and PNG: bits per pixel as stored; HEIF: in the decoder's planes, 0 when not known.
    int bitsPerPixel = 0;
    // HEIF: the picture is made of tiles, decoded a row of them at a time, each of tileSize; the
    // largest other picture in the file (a tile or a thumbnail) has tilePixels.
    bool tiled = false;
    QSize tileSize;
    qint64 tilePixels = 0;
    // HEIF: coded in AV1 (an AVIF), not HEVC.
    bool av1 = false;
    // WebP.
    bool lossless = false;
    bool alpha = false;
    bool animated = false;
};

// Reads the header of the picture at the device's position and leaves the position at the start.
// Gives an empty format for a file of another kind and an empty size for a header it cannot read.
PictureHeader readPictureHeader(QIODevice& device);

// The most memory, in bytes, that decoding a picture for a box of the given size (of the stored
// picture's shape; invalid for the whole picture) takes in the decoder this program hands it to.
qint64 decodingBytes(const PictureHeader& header, const QSize& size, qint64 fileSize);

// What loading a picture may add to the program's memory at most, and what is left of it for the
// decoder once the pictures made after it (scaled, converted, turned) are counted.
constexpr qint64 loadingBudget = qint64(64) << 20;
constexpr qint64 decodingBudget = qint64(48) << 20;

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

inline bool heifWithinRule(const PictureHeader& header, qint64 fileSize)
{
    const qint64 pixels = qint64(header.size.width()) * header.size.height();
    return pixels <= mostHeifPixels && header.tilePixels <= mostHeifPixels
        && pixels / (header.av1 ? av1PixelsPerByte : hevcPixelsPerByte) <= fileSize;
}

// The pixels the codes of a GIF's first frame make, counted without making them, up to a little
// more than `most`: a few hundred kilobytes of codes can make billions of pixels, which a decoder
// makes one by one even past the frame's end. Leaves the device's position where it was.
qint64 gifFrameOutput(QIODevice& device, const PictureHeader& header, qint64 most);

// What decoding a picture for a box of the given size costs the decoder this program hands it to,
// in nanoseconds of processor time on an ordinary machine: an estimate from the header, by the
// format, its bits per pixel, its palette, its compression and interlacing, never a measurement,
// so that the same file always takes the same way. decodingCost is what does not grow with the
// file's size; readingCost what does, as the entropy-coded or compressed data is read.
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

// The most blocks a picture read from its block means may have: every block's DC value is read,
// a few nanoseconds each, so a file crafted with a bit a block would keep the reader busy for
// seconds past this. A real photograph has a tenth of them.
constexpr qint64 mostBlockMeans = qint64(32) * 1024 * 1024;
