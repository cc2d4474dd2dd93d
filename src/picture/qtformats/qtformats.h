#pragma once

#include "picture/decodingcosts.h"

#include <QByteArray>
#include <QSize>

class QIODevice;

// The formats Qt's own readers decode whole: GIF and BMP, whose headers this program checks
// before, and any other format one of Qt's handlers knows, which it takes as that handler gives it.

// GIF: the first frame's size, which a decoder holds beside the screen, and where its local colour
// table or its codes start.
struct GifHeader {
    QSize frameSize;
    qint64 frameStart = 0;
    bool frameColourTable = false;
    int frameColourTableBits = 0;
};

struct BmpHeader {
    // As stored.
    int bitsPerPixel = 0;
};

// Another format: the name of Qt's handler that reads it.
struct QtFormatHeader {
    QByteArray handler;
};

// The logical screen, then past the colour tables and extensions to the first frame's descriptor;
// the device is at the signature.
GifHeader readGifHeader(QIODevice& device, QSize& size);
// The file header and the picture's header, from the first bytes of the file.
BmpHeader readBmpHeader(const QByteArray& head, QSize& size);

// The pixels the codes of a GIF's first frame make, counted without making them, up to a little
// more than `most`: a few hundred kilobytes of codes can make billions of pixels, which a decoder
// makes one by one even past the frame's end. Leaves the device's position where it was.
qint64 gifFrameOutput(QIODevice& device, const GifHeader& gif, qint64 most);

DecodingCost decodingCostOf(const GifHeader& gif, const QSize& stored, const QSize& box, qint64 fileSize);
DecodingCost decodingCostOf(const BmpHeader& bmp, const QSize& stored, const QSize& box, qint64 fileSize);
DecodingCost decodingCostOf(
    const QtFormatHeader& other, const QSize& stored, const QSize& box, qint64 fileSize);
