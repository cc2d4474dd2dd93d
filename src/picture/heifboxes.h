#pragma once

#include <QByteArray>
#include <QImageIOHandler>
#include <QSize>

class QIODevice;

// What the boxes of a HEIF file (HEIC or AVIF) say of its main picture, read before any decoder
// is given the file.
struct HeifLayout {
    // Whether the file begins with a HEIF file type box of a brand this program reads.
    bool isHeif = false;
    // The picture's size as its boxes give it: coded, or as some writers give it, turned; empty when
    // the boxes do not say.
    QSize size;
    // The bits a pixel takes in the decoder's planes at the coded depth and chroma sampling,
    // the alpha plane included: 12 for 8-bit 4:2:0.
    int bitsPerPixel = 0;
    // The chroma sampling of that coding: 0 for grey, 1 for 4:2:0, 2 for 4:2:2, 3 for 4:4:4; -1
    // when no decoder configuration is found.
    int chroma = -1;
    // Whether the picture is made of tiles, decoded one at a time into the whole, and the pixels
    // of the largest other picture in the file: a tile, or a thumbnail.
    bool grid = false;
    qint64 largestTile = 0;
    // The turn of its rotation and mirror boxes, in their order.
    QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone;
};

// Reads the file type and metadata boxes from the device's start and leaves the position there.
HeifLayout readHeifLayout(QIODevice& device);
