#pragma once

#include "picture/decodingcosts.h"
#include "picture/picturemetadata.h"

#include <QSize>

class QIODevice;

// What a JPEG's segments up to its first scan say that its decoders need known beforehand.
struct JpegHeader {
    // Every coefficient of the picture is kept until the last scan (progressive, or sequential
    // with a scan per colour), and the frame's components and their largest sampling.
    bool progressive = false;
    bool keepsAllCoefficients = false;
    // Huffman-coded progressive of 8 bits a sample, the kind the block means are read from.
    bool huffmanProgressive = false;
    int precision = 0;
    int components = 0;
    int maxHorizontalSampling = 1;
    int maxVerticalSampling = 1;
    // The blocks of all components together, padded to whole units as the decoder holds them.
    qint64 blocks = 0;
};

// Walks a JPEG's segments once, from just past its start marker to its first scan: the frame
// header gives the size, the sampling and the kind of coding, the first scan's header whether the
// colours come in one scan, the APP2 segments the colour profile and the first EXIF segment the
// turn. libjpeg gives the profile only to a decoder it has started, and the block reader starts none.
JpegHeader readJpegHeader(QIODevice& device, QSize& size, PictureMetadata& metadata);

DecodingCost decodingCostOf(const JpegHeader& jpeg, const QSize& stored, const QSize& box, qint64 fileSize);

// Whether the picture is read from its block means rather than by the full decoder: a
// Huffman-coded progressive picture of 8 bits and one or three colours, with at least as many
// blocks as pixels shown each way, or one the full decoder would take more than decodingBudget
// for, keeping every coefficient.
bool readsFromBlockMeans(const JpegHeader& jpeg, const QSize& stored, const QSize& shown, qint64 fileSize);

// The most blocks a picture read from its block means may have: every block's DC value is read,
// a few nanoseconds each, so a file crafted with a bit a block would keep the reader busy for
// seconds past this. A real photograph has a tenth of them.
constexpr qint64 mostBlockMeans = qint64(32) * 1024 * 1024;
