#include "picture/picturemetadata.h"

#include <QTransform>
#include <QtEndian>

namespace {

constexpr qsizetype iccHeaderSize = 128;
constexpr qsizetype iccColourSpaceAt = 16;

constexpr quint16 exifOrientationTag = 0x0112;
constexpr quint16 exifShort = 3;
const QByteArray exifPrefix("Exif\0\0", 6);

} // namespace

QColorSpace colourSpaceOfProfile(const QByteArray& profile)
{
    // One of grey or print colours does not describe the pixels here.
    if (profile.size() < iccHeaderSize || profile.mid(iccColourSpaceAt, 4) != "RGB ")
        return {};
    return QColorSpace::fromIccProfile(profile);
}

QImageIOHandler::Transformations transformationOfOrientation(int orientation)
{
    switch (orientation) {
    case 2:
        return QImageIOHandler::TransformationMirror;
    case 3:
        return QImageIOHandler::TransformationRotate180;
    case 4:
        return QImageIOHandler::TransformationFlip;
    case 5:
        return QImageIOHandler::TransformationFlipAndRotate90;
    case 6:
        return QImageIOHandler::TransformationRotate90;
    case 7:
        return QImageIOHandler::TransformationMirrorAndRotate90;
    case 8:
        return QImageIOHandler::TransformationRotate270;
    default:
        return QImageIOHandler::TransformationNone;
    }
}

QImageIOHandler::Transformations exifTransformation(const QByteArray& exif)
{
    // Some writers keep the prefix that the block has in a JPEG.
    const QByteArray tiff = exif.startsWith(exifPrefix) ? exif.mid(exifPrefix.size()) : exif;
    if (tiff.size() < 8)
        return QImageIOHandler::TransformationNone;
    const bool little = tiff.startsWith("II");
    if (!little && !tiff.startsWith("MM"))
        return QImageIOHandler::TransformationNone;
    const auto read16 = [&](qsizetype at) {
        return little ? qFromLittleEndian<quint16>(tiff.constData() + at)
                      : qFromBigEndian<quint16>(tiff.constData() + at);
    };
    const auto read32 = [&](qsizetype at) {
        return little ? qFromLittleEndian<quint32>(tiff.constData() + at)
                      : qFromBigEndian<quint32>(tiff.constData() + at);
    };
    const qint64 directory = read32(4);
    if (directory < 8 || directory + 2 > tiff.size())
        return QImageIOHandler::TransformationNone;
    const int entries = read16(directory);
    for (int i = 0; i < entries; ++i) {
        const qint64 entry = directory + 2 + 12 * qint64(i);
        if (entry + 12 > tiff.size())
            break;
        if (read16(entry) == exifOrientationTag && read16(entry + 2) == exifShort)
            return transformationOfOrientation(read16(entry + 8));
    }
    return QImageIOHandler::TransformationNone;
}

QImage upright(const QImage& stored, QImageIOHandler::Transformations turn)
{
    QImage image = stored.mirrored(
        turn & QImageIOHandler::TransformationMirror, turn & QImageIOHandler::TransformationFlip);
    if (turn & QImageIOHandler::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
    return image;
}

QImage inSrgb(QImage image, const QColorSpace& space)
{
    if (image.isNull() || !space.isValid() || space == QColorSpace(QColorSpace::SRgb))
        return image;
    image.setColorSpace(space);
    image.convertToColorSpace(QColorSpace::SRgb);
    return image;
}
