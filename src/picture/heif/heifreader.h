#pragma once

#include <QImage>
#include <QSize>

#include <atomic>

// Decodes the main picture of a HEIF file (HEIC or AVIF) through libheif and shrinks it to the
// given size (no larger than the coded picture, of its shape) row by row; an invalid size keeps
// the coded size. libheif crops, turns and mirrors the picture as its file says, except a grid of
// tiles, which is given as coded (HeifLayout::turn says how to turn it). It carries the colour
// space its file names; a high dynamic range picture comes tone-mapped to the standard range, in
// linear light. Stops before and after the decoding once cancelled is set. Throws a Failure
// saying what is wrong with the file.
QImage readHeifScaled(const uchar* data, qint64 length, const QSize& size, const std::atomic_bool* cancelled);
