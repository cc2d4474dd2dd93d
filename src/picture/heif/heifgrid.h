#pragma once

#include "picture/heif/heifboxes.h"

#include <QImage>

#include <atomic>

struct heif_image_handle;

namespace HeifReading {

// Throws a Failure when the grid's tiles, its alpha's or its crop cannot be read, or tiles share
// their data, before any decoder is given the file.
void checkGrid(const HeifLayout& layout);

// The part of a grid its crop box keeps, put together from its tiles (and its alpha from its
// alpha's) and shrunk to the given size (no larger than the part, of its shape) as they come:
// each tile is decoded from a file of its own, and only a row of tiles is held, however large the
// grid. Given as coded: HeifLayout::turn says how to turn it. Throws a Failure saying what is wrong.
QImage readGrid(const HeifLayout& layout, heif_image_handle* grid, const uchar* data, qint64 length,
    const QSize& size, const std::atomic_bool* cancelled);

} // namespace HeifReading
