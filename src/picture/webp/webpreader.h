#pragma once

#include "picture/decodingcosts.h"
#include "picture/picturemetadata.h"

#include <QImage>
#include <QSize>

#include <atomic>

class QIODevice;

// What a WebP's first chunks say of its picture.
struct WebpHeader {
    bool lossless = false;
    bool alpha = false;
    bool animated = false;
};

// Reads the features libwebp finds in the first chunks, at the device's position.
WebpHeader readWebpHeader(QIODevice& device, QSize& size);

DecodingCost decodingCostOf(const WebpHeader& webp, const QSize& stored, const QSize& box, qint64 fileSize);

// The colour profile (ICCP) and the EXIF orientation of a whole WebP file, as libwebpdemux finds
// its chunks; none for a damaged file or a chunk of more than a few megabytes.
PictureMetadata readWebpMetadata(const uchar* data, qint64 length);

// Reads a WebP through the library's own scaling, so that only rows of the full picture are held.
// Feeds the file in pieces and stops between them once cancelled is set. Throws a Failure saying
// what is wrong with the file.
QImage readWebpScaled(const uchar* data, qint64 length, const QSize& size, const std::atomic_bool* cancelled);
