#pragma once

#include <QByteArray>
#include <QColorSpace>
#include <QImage>
#include <QImageIOHandler>

// What a picture file says beside its pixels: the colours its numbers stand for, and how the
// stored picture is turned to be seen upright. Each format's reader finds them, from its library
// where that gives them; these are the pieces they share.
struct PictureMetadata {
    // Invalid when the file names no colours, or ones that cannot be converted: shown as stored.
    QColorSpace colourSpace;
    QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone;
};

// The colour space of an ICC profile of RGB colours; invalid for any other, damaged or not.
QColorSpace colourSpaceOfProfile(const QByteArray& profile);

// The turn an EXIF block (a TIFF header and its first directory) gives through its orientation.
QImageIOHandler::Transformations exifTransformation(const QByteArray& exif);

// Turns a picture upright as Qt's readers would: mirrored first, then a quarter turn clockwise.
QImage upright(const QImage& stored, QImageIOHandler::Transformations turn);

// The picture's colours converted from the given space to sRGB; as it is when the space is
// invalid or already sRGB. The picture keeps its size and whether it has alpha.
QImage inSrgb(QImage image, const QColorSpace& space);
