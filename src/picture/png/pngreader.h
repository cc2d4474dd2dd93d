#pragma once

#include "picture/decodingcosts.h"
#include "picture/picturemetadata.h"

#include <QImage>
#include <QSize>

#include <atomic>

class QIODevice;

// What a PNG's header and the heads of its chunks before the pixels say.
struct PngHeader {
    // Bits per pixel as stored.
    int bitsPerPixel = 0;
    // The rows of an interlaced picture only come together in a whole picture.
    bool interlaced = false;
    // A chunk before the pixels claims more bytes than the file holds after it. A decoder would
    // allocate what it claims before finding the file cut off.
    bool cutOff = false;
};

// Reads the IHDR chunk, which starts at the device's position, then only the heads of the chunks
// up to the pixels: libpng would read each chunk whole, whatever its length claims.
PngHeader readPngHeader(QIODevice& device, QSize& size);

DecodingCost decodingCostOf(const PngHeader& png, const QSize& stored, const QSize& box, qint64 fileSize);

// The colours and the turn libpng reads from the chunks before the pixels, for a PNG that Qt's
// reader decodes: it reads no eXIf chunk. Throws a Failure saying what is wrong with the file.
PictureMetadata readPngMetadata(QIODevice& device);

// Reads a PNG that is not interlaced row by row, shrinking it as the rows come to fit the box,
// given as the picture is seen upright (no larger than the picture), so that a picture of any size
// or depth is held a row at a time. Gives 16 bits a channel, so that the means keep their precision
// for a conversion of colours, as stored, with the colours and the turn libpng reads from its
// chunks. Stops between rows once cancelled is set. Throws a Failure saying what is wrong with the
// file.
QImage readPngRows(
    QIODevice& device, const QSize& uprightBox, const std::atomic_bool* cancelled, PictureMetadata& metadata);
