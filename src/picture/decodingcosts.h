#pragma once

#include <QSize>

#include <algorithm>

// The processor time each decoder takes, in nanoseconds per unit, that decodingCost and
// readingCost (pictureheader.h) add up. Each line says what the figure stands for and where it
// comes from; "source unrecorded" marks a figure whose commit kept no measurement.
namespace decodingCosts {

// Reading the coded data, per byte of the file.
// JPEG's Huffman codes and GIF's LZW codes, tens of megabytes a second: fd62bc4, source unrecorded.
constexpr qint64 entropyCodedByte = 20;
// A PNG's compressed bytes, each worth a pixel or two of a photograph: fd62bc4, source unrecorded.
constexpr qint64 pngByte = 16;
// HEVC's and AV1's arithmetic-coded data: libheif 1.15 took 1.2 s for a 12-megapixel HEIC of
// 4.7 MB (33ffd95).
constexpr qint64 heifByte = 150;
// Any other format's file, read once: fd62bc4, source unrecorded.
constexpr qint64 otherByte = 1;

// JPEG, full decoder: a block whose coefficients are all kept until the last scan, one decoded
// in its scan, and a pixel made at the reduced size: fd62bc4, source unrecorded.
constexpr qint64 jpegKeptBlock = 150;
constexpr qint64 jpegBlock = 20;
constexpr qint64 jpegPixel = 8;
// JPEG, block means: a block's DC value, a pixel shown, and a byte of AC scans read: faaa210,
// source unrecorded.
constexpr qint64 blockMean = 10;
constexpr qint64 blockMeansPixel = 40;
constexpr qint64 blockMeansByte = 40;

// PNG: inflating, 4/3 of a nanosecond a byte of rows; expanding and shrinking a pixel row by row,
// or putting an interlaced picture together whole; a row of its own: 700212c, source unrecorded.
constexpr qint64 pngInflatedBytesPerThree = 4;
constexpr qint64 pngPixel = 6;
constexpr qint64 pngInterlacedPixel = 20;
constexpr qint64 pngRow = 100;

// WebP: a lossy, a lossless and an animated picture's pixel: fd62bc4, source unrecorded.
constexpr qint64 webpLossyPixel = 3;
constexpr qint64 webpLosslessPixel = 15;
constexpr qint64 webpAnimatedPixel = 20;

// GIF: a pixel of the screen or of the first frame: fd62bc4, source unrecorded.
constexpr qint64 gifPixel = 10;
// BMP: a palette's pixel looked up, and any other pixel converted: fd62bc4, source unrecorded.
constexpr qint64 bmpPalettePixel = 25;
constexpr qint64 bmpPixel = 12;

// HEVC and AV1 rebuild, filter and hand over every pixel, converted as the rows are shrunk:
// 33ffd95, source unrecorded.
constexpr qint64 heifPixel = 40;
// A pixel of any other format Qt reads: fd62bc4, source unrecorded.
constexpr qint64 otherPixel = 30;

} // namespace decodingCosts

// What decoding a picture for a box of a size takes in the decoder this program hands it to: the
// most memory in bytes, and processor time in nanoseconds for what does not grow with the file's
// size and for what does, as the entropy-coded or compressed data is read.
struct DecodingCost {
    qint64 bytes = 0;
    qint64 decoding = 0;
    qint64 reading = 0;
};

// What loading a picture may add to the program's memory at most, and what is left of it for the
// decoder once the pictures made after it (scaled, converted, turned) are counted.
constexpr qint64 loadingBudget = qint64(64) << 20;
constexpr qint64 decodingBudget = qint64(48) << 20;

// The pixels a header claims, no more than any sum of costs or bytes holds without overflowing:
// far past every bound either way.
inline qint64 claimedPixels(const QSize& size)
{
    return std::min(qint64(size.width()) * size.height(), qint64(1) << 48);
}
