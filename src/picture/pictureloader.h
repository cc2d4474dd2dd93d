#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>

// Reads a picture file, decoded straight at the size it is shown at (device pixels) and turned
// upright as its EXIF orientation says. The empty name gives the empty picture (a null image).
// A missing file, a folder or pipe, a cut-off file, one that is no picture it reads or one whose
// header claims more than can be decoded within the bounds of loading throws a Failure; so does
// a reading abandoned through cancelled, which stops it between rows or pieces of the file.
QImage loadPicture(const QString& fileName, const QSize& size, const std::atomic_bool* cancelled = nullptr);

// Whether the file's picture loads (or is refused) in a few milliseconds at the size shown, so
// that it can be shown before the picture command returns: told from what its header says decoding
// it costs, so that the same file always takes the same way.
bool loadsQuickly(const QString& fileName, const QSize& size);
