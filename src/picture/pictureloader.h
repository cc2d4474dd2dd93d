#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Reads a picture file, decoded straight at the size it is shown at (device pixels) and turned
// upright as its EXIF orientation says. The empty name gives the empty picture (a null image).
// A missing file, a folder or pipe, a cut-off file, one that is no picture it reads or one too
// large to decode throws a Failure.
QImage loadPicture(const QString& fileName, const QSize& size);
