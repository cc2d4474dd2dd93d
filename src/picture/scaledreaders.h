#pragma once

#include <QImage>
#include <QSize>

#include <atomic>

class QIODevice;

// Reads a PNG that is not interlaced row by row, shrinking it to the given size (no larger than
// the picture) as the rows come, so that a picture of any size or depth is held a row at a time.
// Gives 16 bits a channel, so that the means keep their precision for a conversion of colours.
// Stops between rows once cancelled is set. Throws a Failure saying what is wrong with the file.
QImage readPngRows(QIODevice& device, const QSize& size, const std::atomic_bool* cancelled);

// Reads a WebP through the library's own scaling, so that only rows of the full picture are held.
// Feeds the file in pieces and stops between them once cancelled is set. Throws a Failure saying
// what is wrong with the file.
QImage readWebpScaled(const uchar* data, qint64 length, const QSize& size, const std::atomic_bool* cancelled);
