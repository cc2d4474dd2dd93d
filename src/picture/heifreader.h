#pragma once

#include <QImage>
#include <QSize>

#include <atomic>

// Decodes the main picture of a HEIF file (HEIC or AVIF) into the planes it is coded in, not
// into RGB, and shrinks them to the given size (no larger than the coded picture, of its shape)
// row by row; an invalid size keeps the coded size. The picture is given as coded, not turned,
// and carries the colour space its file names. Stops before and after the decoding once cancelled
// is set. Throws a Failure saying what is wrong with the file.
QImage readHeifScaled(const uchar* data, qint64 length, const QSize& size, const std::atomic_bool* cancelled);
