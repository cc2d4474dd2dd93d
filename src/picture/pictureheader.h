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
    int components = 0;
    int maxHorizontalSampling = 1;
    int maxVerticalSampling = 1;
    // The blocks of all components together, padded to whole units as the decoder holds them.
    qint64 blocks = 0;
    // PNG: the rows of an interlaced picture only come together in a whole picture.
    bool interlaced = false;
    // GIF: the first frame's size, which a decoder holds beside the screen.
    QSize frameSize;
    // BMP and PNG: bits per pixel as stored; HEIF: in the decoder's planes, 0 when not known.
    int bitsPerPixel = 0;
    // HEIF: the picture is made of tiles, decoded one at a time into the whole.
    bool tiled = false;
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

// The bytes of pixels a decoder makes at the picture's full size, before any scaling: its work.
qint64 decodingWork(const PictureHeader& header);

// The most work a decoder is given: about a second here, as for a 48-megapixel PNG of 16 bits a
// channel with alpha.
constexpr qint64 mostDecodingWork = qint64(400) * 1000 * 1000;

// Pictures of at most this many pixels decode in a few tens of milliseconds with every reader
// here, so the picture command shows them before it returns; larger ones come later.
constexpr qint64 quickPixels = qint64(4) * 1000 * 1000;
