#pragma once

#include <QImage>
#include <QSize>

#include <atomic>

// readHeifScaled() (heifreader.h), from the HEIF module that this loads the first time a HEIF
// picture is read, so that libheif and its HEVC and AV1 codecs are mapped only when one is. Throws
// a Failure as it does, and one saying so when the module cannot be loaded.
QImage readHeifScaledFromModule(
    const uchar* data, qint64 length, const QSize& size, const std::atomic_bool* cancelled);
