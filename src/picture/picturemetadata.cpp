#include "picture/picturemetadata.h"

#include "picture/heifboxes.h"
#include "picture/jpegmarkers.h"
#include "picture/jpegmarkerwalk.h"

#include <QIODevice>
#include <QPointF>
#include <QTransform>
#include <QtEndian>

#include <zlib.h>

#include <map>

namespace {

// No real profile or EXIF block comes near this; a larger one is left unread.
constexpr qint64 largestBlock = qint64(4) << 20;
// Bounds the walk through a file of nothing but empty chunks or segments.
constexpr int mostChunks = 4096;

const QByteArray jpegIccSignature("ICC_PROFILE\0", 12);

const QByteArray pngSignature("\x89PNG\r\n\x1A\n", 8);
constexpr qint64 pngUnitsPerOne = 100000;
constexpr quint32 pngSrgbLikeLowest = 45000;
constexpr quint32 pngSrgbLikeHighest = 46000;

constexpr qsizetype iccHeaderSize = 128;
constexpr qsizetype iccColourSpaceAt = 16;

constexpr quint16 exifOrientationTag = 0x0112;
constexpr quint16 exifShort = 3;
const QByteArray exifPrefix("Exif\0\0", 6);

// A zlib stream inflated, or empty when it is damaged or inflates past the bound.
QByteArray inflated(const QByteArray& compressed)
{
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK)
        return {};
    QByteArray result;
    QByteArray piece(64 * 1024, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    stream.avail_in = uInt(compressed.size());
    int status = Z_OK;
    while (status == Z_OK && result.size() <= largestBlock) {
        stream.next_out = reinterpret_cast<Bytef*>(piece.data());
        stream.avail_out = uInt(piece.size());
        status = inflate(&stream, Z_NO_FLUSH);
        result.append(piece.constData(), piece.size() - qsizetype(stream.avail_out));
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END ? result : QByteArray();
}

QColorSpace readJpeg(QIODevice& device)
{
    std::map<int, QByteArray> pieces;
    int pieceCount = 0;
    JpegMarkerWalk markers(device);
    for (int code = markers.next(); code >= 0; code = markers.next()) {
        if (code == jpegMarker::startOfScan || code == jpegMarker::endOfImage)
            break;
        if (jpegMarker::standsAlone(code))
            continue;
        const QByteArray lengthBytes = device.read(2);
        if (lengthBytes.size() < 2)
            break;
        const int length = qFromBigEndian<quint16>(lengthBytes.constData()) - 2;
        if (length < 0)
            break;
        if (code == jpegMarker::iccProfile && length > jpegIccSignature.size() + 2) {
            const QByteArray payload = device.read(length);
            if (payload.size() < length)
                break;
            if (payload.startsWith(jpegIccSignature)) {
                const int sequence = quint8(payload[12]);
                pieceCount = quint8(payload[13]);
                pieces[sequence] = payload.mid(14);
            }
        } else if (!device.seek(device.pos() + length)) {
            break;
        }
    }
    // The pieces are numbered from 1; a profile with one missing is damaged.
    QByteArray profile;
    for (int sequence = 1; sequence <= pieceCount; ++sequence) {
        const auto piece = pieces.find(sequence);
        if (piece == pieces.end())
            return {};
        profile += piece->second;
    }
    return colourSpaceOfProfile(profile);
}

QColorSpace fromPngChunks(const QByteArray& iccp, bool srgb, const QByteArray& gama, const QByteArray& chrm)
{
    if (!iccp.isEmpty()) {
        // A name of 1 to 79 bytes, its end, the compression method (0), then the profile.
        const qsizetype nameEnd = iccp.indexOf('\0');
        if (nameEnd < 1 || nameEnd + 2 > iccp.size() || iccp[nameEnd + 1] != 0)
            return {};
        return colourSpaceOfProfile(inflated(iccp.mid(nameEnd + 2)));
    }
    if (srgb)
        return QColorSpace::SRgb;
    if (gama.size() != 4 && chrm.size() != 32)
        return {};
    QColorSpace::TransferFunction transfer = QColorSpace::TransferFunction::SRgb;
    float gamma = 0;
    if (gama.size() == 4) {
        // The chunk gives the exponent that encoded the values, times 100000.
        const quint32 encoding = qFromBigEndian<quint32>(gama.constData());
        if (encoding == 0)
            return {};
        // 1 / 2.2 without primaries, as most writers give it, stands for sRGB's own curve, which
        // it approximates.
        if (chrm.size() == 32 || encoding < pngSrgbLikeLowest || encoding > pngSrgbLikeHighest) {
            transfer = QColorSpace::TransferFunction::Gamma;
            gamma = float(double(pngUnitsPerOne) / encoding);
        }
    }
    if (chrm.size() != 32)
        return QColorSpace(QColorSpace::Primaries::SRgb, transfer, gamma);
    const auto point = [&chrm](int index) {
        return QPointF(double(qFromBigEndian<quint32>(chrm.constData() + 8 * index)) / pngUnitsPerOne,
            double(qFromBigEndian<quint32>(chrm.constData() + 8 * index + 4)) / pngUnitsPerOne);
    };
    return QColorSpace(point(0), point(1), point(2), point(3), transfer, gamma);
}

PictureMetadata readPng(QIODevice& device)
{
    PictureMetadata metadata;
    if (device.read(8) != pngSignature)
        return metadata;
    QByteArray iccp;
    QByteArray gama;
    QByteArray chrm;
    bool srgb = false;
    for (int chunk = 0; chunk < mostChunks; ++chunk) {
        const QByteArray head = device.read(8);
        if (head.size() < 8)
            break;
        const quint32 length = qFromBigEndian<quint32>(head.constData());
        const QByteArray type = head.mid(4);
        if (type == "IDAT" || type == "IEND")
            break;
        const bool wanted
            = type == "iCCP" || type == "sRGB" || type == "gAMA" || type == "cHRM" || type == "eXIf";
        if (wanted && length <= largestBlock) {
            const QByteArray data = device.read(length);
            if (data.size() < qsizetype(length))
                break;
            if (type == "iCCP")
                iccp = data;
            else if (type == "sRGB")
                srgb = true;
            else if (type == "gAMA")
                gama = data;
            else if (type == "cHRM")
                chrm = data;
            else
                metadata.turn = exifTransformation(data);
            device.skip(4);
        } else if (!device.seek(device.pos() + qint64(length) + 4)) {
            break;
        }
    }
    metadata.colourSpace = fromPngChunks(iccp, srgb, gama, chrm);
    return metadata;
}

PictureMetadata readWebp(QIODevice& device)
{
    PictureMetadata metadata;
    const QByteArray head = device.read(12);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8) != "WEBP")
        return metadata;
    for (int chunk = 0; chunk < mostChunks; ++chunk) {
        const QByteArray chunkHead = device.read(8);
        if (chunkHead.size() < 8)
            break;
        const quint32 length = qFromLittleEndian<quint32>(chunkHead.constData() + 4);
        const QByteArray type = chunkHead.left(4);
        // Chunks are padded to an even length.
        const qint64 padded = qint64(length) + (length & 1);
        if ((type == "ICCP" || type == "EXIF") && length <= largestBlock) {
            const QByteArray data = device.read(length);
            if (data.size() < qsizetype(length))
                break;
            if (type == "ICCP")
                metadata.colourSpace = colourSpaceOfProfile(data);
            else
                metadata.turn = exifTransformation(data);
            device.skip(padded - length);
        } else if (!device.seek(device.pos() + padded)) {
            break;
        }
    }
    return metadata;
}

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

PictureMetadata readPictureMetadata(QIODevice& device, const QByteArray& format)
{
    const qint64 start = device.pos();
    PictureMetadata metadata;
    if (format == "jpeg")
        metadata.colourSpace = readJpeg(device);
    else if (format == "png")
        metadata = readPng(device);
    else if (format == "webp")
        metadata = readWebp(device);
    else if (format == "heif")
        metadata.turn = readHeifLayout(device).turn;
    device.seek(start);
    return metadata;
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
