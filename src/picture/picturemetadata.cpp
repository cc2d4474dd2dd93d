/*
 * Reads the colour space and the turn that a picture's metadata gives, and applies them to a
 * decoded image. An ICC profile becomes a colour space only when it describes RGB. An EXIF block's
 * first TIFF directory is searched for its orientation entry, which maps to one of Qt's
 * transformations. upright() applies such a turn by mirroring first and then rotating, and
 * inSrgb() converts the pixels to sRGB.
 */
#include "picture/picturemetadata.h"

#include <QTransform>
#include <QtEndian>

#include <array>

namespace {

constexpr qsizetype iccHeaderSize = 128;
// The profile's colour-space signature takes bytes 16 to 19 of its 128-byte header.
constexpr qsizetype iccColourSpaceAt = 16;

// A TIFF header: its byte order, 42, and where its first directory starts; then the directory's
// count of entries, each of a tag, a type, a count and a value.
constexpr qsizetype tiffHeaderSize = 8;
constexpr qsizetype tiffDirectoryAt = 4;
constexpr qsizetype tiffEntryCountSize = 2;
constexpr qsizetype tiffEntrySize = 12;
constexpr qsizetype tiffEntryTypeAt = 2;
constexpr qsizetype tiffEntryValueAt = 8;
constexpr quint16 exifOrientationTag = 0x0112;
constexpr quint16 exifShort = 3;
const QByteArray exifPrefix("Exif\0\0", 6);

// The turn each EXIF orientation from 1 to 8 stands for.
constexpr std::array<QImageIOHandler::Transformations::enum_type, 8> turnsOfOrientations {
    QImageIOHandler::TransformationNone, QImageIOHandler::TransformationMirror,
    QImageIOHandler::TransformationRotate180, QImageIOHandler::TransformationFlip,
    QImageIOHandler::TransformationFlipAndRotate90, QImageIOHandler::TransformationRotate90,
    QImageIOHandler::TransformationMirrorAndRotate90, QImageIOHandler::TransformationRotate270
};

} // namespace

QColorSpace colourSpaceOfProfile(const QByteArray& profile)
{
    // One of grey or print colours does not describe the pixels here.
    if (profile.size() < iccHeaderSize || profile.mid(iccColourSpaceAt, 4) != "RGB ")
        return {};
    return QColorSpace::fromIccProfile(profile);
}

QImageIOHandler::Transformations exifTransformation(const QByteArray& exif)
{
    // Some writers keep the prefix that the block has in a JPEG.
    const QByteArray tiff = exif.startsWith(exifPrefix) ? exif.mid(exifPrefix.size()) : exif;
    // Eight bytes are needed for the byte order, the 42 and the offset of the first directory.
    if (tiff.size() < tiffHeaderSize)
        return QImageIOHandler::TransformationNone;
    // "II" marks little-endian values and "MM" big-endian ones; anything else is no TIFF.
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
    const qint64 directory = read32(tiffDirectoryAt);
    // The offset is held in 64 bits, so an offset near 4 GiB cannot wrap past the size check.
    if (directory < tiffHeaderSize || directory + tiffEntryCountSize > tiff.size())
        return QImageIOHandler::TransformationNone;
    const int entries = read16(directory);
    for (int i = 0; i < entries; ++i) {
        const qint64 entry = directory + tiffEntryCountSize + tiffEntrySize * qint64(i);
        // The count may claim more entries than the data holds, so reading stops at the first
        // entry that does not fit; with the directory at 8, entry 3 starts at 8 + 2 + 36 = 46.
        if (entry + tiffEntrySize > tiff.size())
            break;
        if (read16(entry) == exifOrientationTag && read16(entry + tiffEntryTypeAt) == exifShort) {
            const int orientation = read16(entry + tiffEntryValueAt);
            // For example, orientation 6 takes index 5, which is Rotate90.
            return orientation >= 1 && orientation <= 8 ? turnsOfOrientations[size_t(orientation - 1)]
                                                        : QImageIOHandler::TransformationNone;
        }
    }
    return QImageIOHandler::TransformationNone;
}

QImage upright(const QImage& stored, QImageIOHandler::Transformations turn)
{
    // Rotate180 is Mirror with Flip and Rotate270 adds Rotate90, so mirroring before the 90°
    // clockwise turn gives every turn.
    QImage image = stored.mirrored(
        turn & QImageIOHandler::TransformationMirror, turn & QImageIOHandler::TransformationFlip);
    if (turn & QImageIOHandler::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
    return image;
}

QImage inSrgb(QImage image, const QColorSpace& space)
{
    // An unknown space is taken to be sRGB already.
    if (image.isNull() || !space.isValid() || space == QColorSpace(QColorSpace::SRgb))
        return image;
    image.setColorSpace(space);
    image.convertToColorSpace(QColorSpace::SRgb);
    return image;
}
