#include "picture/pictureloader.h"

#include "core/failure.h"
#include "picture/heifmodule.h"
#include "picture/jpegblockreader.h"
#include "picture/picturefile.h"
#include "picture/pictureheader.h"
#include "picture/picturemetadata.h"
#include "picture/scaledreaders.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace {

// The pixels a GIF frame's codes may make beyond the frame: encoders end on a code or two more.
constexpr qint64 extraGifPixels = 64 * 1024;

bool decoderPadsCutOffFiles(const QByteArray& format)
{
    return format == "jpeg" || format == "gif";
}

// The colours and the turn the file gives: a JPEG's EXIF orientation as Qt's reader reads it.
PictureMetadata metadataOf(PictureFile& file, const QByteArray& format)
{
    PictureMetadata metadata = readPictureMetadata(file, format);
    file.rewind();
    if (format == "jpeg") {
        {
            QImageReader header(&file, format);
            header.setAutoDetectImageFormat(false);
            metadata.turn = header.transformation();
        }
        file.rewind();
    }
    return metadata;
}

// The formats whose colours this program reads from the file itself; the HEIF reader and Qt's
// readers give those of the others with the picture.
bool hasOwnMetadata(const QByteArray& format)
{
    return format == "jpeg" || format == "png" || format == "webp";
}

// The picture's size by Qt's handler for a format this program does not check itself.
QSize sizeByQt(PictureFile& file, const QByteArray& format)
{
    QSize size;
    {
        QImageReader header(&file, format);
        header.setAutoDetectImageFormat(false);
        size = header.size();
    }
    file.rewind();
    return size;
}

// Whether decoding the picture for a box of the given size would take more memory or time than
// loading may, as its header tells.
bool beyondBounds(const PictureHeader& header, const QSize& size, qint64 fileSize)
{
    if (size.isValid() && readsFromBlockMeans(header, size, fileSize))
        return header.blocks > mostBlockMeans;
    const bool withinMemory = header.format == "heif"
        ? heifWithinRule(header, fileSize)
        : decodingBytes(header, size, fileSize) <= decodingBudget;
    return header.size.isEmpty() || !withinMemory
        || decodingCost(header, size, fileSize) > mostDecodingCost + readingCost(header, fileSize);
}

// Refuses, from its header alone, a picture whose decoding would take more memory or time than
// loading may: whatever a file claims, nothing is handed to a decoder beyond those bounds.
void checkBounds(const QString& fileName, const PictureHeader& header, const QSize& size, qint64 fileSize)
{
    if (header.cutOff)
        throw Failure(QStringLiteral("The picture file %1 is cut off.").arg(fileName));
    if (!beyondBounds(header, size, fileSize))
        return;
    const qint64 bytes = decodingBytes(header, size, fileSize);
    // Only the block means of a progressive JPEG can be read in less than the full decoder takes,
    // which keeps every coefficient.
    if (bytes > decodingBudget && header.format == "jpeg" && header.progressive)
        throw Failure(
            QStringLiteral("The picture %1 cannot be read: it is too large to decode in its kind of data")
                .arg(fileName));
    const QString tooLarge = QStringLiteral("The picture %1 is too large to show: %2 × %3 pixels would take ")
                                 .arg(fileName)
                                 .arg(header.size.width())
                                 .arg(header.size.height());
    if (header.format == "heif" && !heifWithinRule(header, fileSize)) {
        const qint64 pixels = qint64(header.size.width()) * header.size.height();
        if (pixels > mostHeifPixels || header.tilePixels > mostHeifPixels)
            throw Failure(tooLarge + QStringLiteral("%1 MB.").arg(bytes >> 20));
        throw Failure(tooLarge + QStringLiteral("more data than its file of %1 bytes holds.").arg(fileSize));
    }
    // Within the memory, it is the time: a picture read a row at a time needs little memory.
    if (bytes <= decodingBudget || header.format == "heif")
        throw Failure(tooLarge + QStringLiteral("too long to decode."));
    throw Failure(tooLarge + QStringLiteral("%1 MB.").arg(bytes >> 20));
}

// The file after the checks that need no decoder: there, a regular file, and open.
void openPictureFile(QFile& source, PictureFile& file, const QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        throw Failure(QStringLiteral("The picture file %1 does not exist.").arg(fileName));
    // A folder, a pipe or a device is no picture file; opening a pipe would also stop the clock.
    if (!info.isFile())
        throw Failure(QStringLiteral("%1 is not a picture file.").arg(fileName));
    // The picture file's own buffer reads it in large pieces.
    if (!source.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !file.open())
        throw Failure(
            QStringLiteral("The picture file %1 cannot be opened: %2").arg(fileName, source.errorString()));
}

// The header of the five formats this program checks itself; for another format that one of
// Qt's handlers reads, its name and the size that handler gives. Throws when it gives no size.
PictureHeader headerOf(PictureFile& file, const QString& fileName)
{
    PictureHeader header = readPictureHeader(file);
    file.rewind();
    if (header.format.isEmpty()) {
        header.format = QImageReader::imageFormat(&file);
        file.rewind();
        if (header.format.isEmpty())
            throw Failure(QStringLiteral("%1 is no picture in a format this program reads.").arg(fileName));
        header.size = sizeByQt(file, header.format);
    }
    // Refused before any other reader walks it: Qt's JPEG handler would read all of a file of fill
    // bytes in search of a frame, 64 ms for 64 MiB.
    if (header.size.isEmpty())
        throw Failure(
            QStringLiteral("The picture %1 cannot be read: its header gives no size.").arg(fileName));
    return header;
}

} // namespace

QImage loadPicture(const QString& fileName, const QSize& size, const std::atomic_bool* cancelled)
{
    if (fileName.isEmpty())
        return {};
    QFile source(fileName);
    PictureFile file(source, cancelled);
    openPictureFile(source, file, fileName);
    const PictureHeader header = headerOf(file, fileName);
    const QByteArray& format = header.format;

    // Decoding at the size shown keeps a phone's large photograph small in memory and quick:
    // a JPEG is then decoded at an eighth of its size at most, a large progressive one is read
    // from its DC scans as block means, and a PNG or WebP is shrunk as its rows come. The picture is
    // scaled before it is turned upright, so a picture stored on its side is asked for on its side.
    // Its colours are converted to the screen's once it has the size shown, where that is cheap.
    const PictureMetadata metadata = metadataOf(file, format);
    const QImageIOHandler::Transformations turn = metadata.turn;
    const QSize storedSize = turn & QImageIOHandler::TransformationRotate90 ? size.transposed() : size;
    if (size.isValid() && readsFromBlockMeans(header, storedSize, file.size())) {
        if (header.blocks > mostBlockMeans)
            throw Failure(QStringLiteral(
                "The picture %1 cannot be read: it has more blocks than can be read in a moment")
                              .arg(fileName));
        try {
            const QImage blocks = readJpegBlockMeans(file, storedSize);
            if (!blocks.isNull())
                return inSrgb(upright(blocks, turn), metadata.colourSpace);
        } catch (const Failure& failure) {
            throw Failure(
                QStringLiteral("The picture %1 cannot be read: %2").arg(fileName, failure.description()));
        }
        file.rewind();
    }
    checkBounds(fileName, header, storedSize, file.size());
    // The GIF decoder makes every pixel its codes stand for, even past the frame's end.
    const qint64 framePixels = qint64(header.frameSize.width()) * header.frameSize.height();
    if (format == "gif"
        && gifFrameOutput(file, header, framePixels + extraGifPixels) > framePixels + extraGifPixels)
        throw Failure(QStringLiteral("The picture %1 cannot be read: its first frame's codes make far more "
                                     "pixels than the frame holds.")
                          .arg(fileName));
    file.rewind();

    QImage image;
    try {
        if (format == "png" && !header.interlaced && size.isValid()) {
            image = readPngRows(file, storedSize, cancelled);
        } else if (format == "webp" && !header.animated && size.isValid()) {
            const uchar* data = source.map(0, source.size());
            if (!data)
                throw Failure(source.errorString());
            image = readWebpScaled(data, file.size(), storedSize, cancelled);
        } else if (format == "heif") {
            const uchar* data = source.map(0, source.size());
            if (!data)
                throw Failure(source.errorString());
            image = readHeifScaledFromModule(data, file.size(), storedSize, cancelled);
        }
    } catch (const Failure& failure) {
        throw Failure(
            QStringLiteral("The picture %1 cannot be read: %2").arg(fileName, failure.description()));
    }
    if (image.isNull()) {
        QImageReader reader(&file, format);
        reader.setAutoDetectImageFormat(false);
        reader.setAutoTransform(!hasOwnMetadata(format));
        // The checks above keep within this; it stands for a handler that allocates more than its
        // header let them see.
        reader.setAllocationLimit(int(loadingBudget >> 20));
        if (size.isValid())
            reader.setScaledSize(storedSize);
        image = reader.read();
        if (image.isNull())
            throw Failure(
                QStringLiteral("The picture %1 cannot be read: %2").arg(fileName, reader.errorString()));
        if (file.readPastEnd() && decoderPadsCutOffFiles(format))
            throw Failure(QStringLiteral("The picture file %1 is cut off.").arg(fileName));
        // The bitmap decoder asks for each row's bytes exactly and keeps the rows it got, leaving
        // the rest of the picture unwritten; a row it asked for and did not get is a cut-off file.
        if (file.readShort() && format == "bmp")
            throw Failure(QStringLiteral("The picture file %1 is cut off.").arg(fileName));
    }
    // Qt's readers give the colours of the formats this program does not read itself.
    const QColorSpace colours = hasOwnMetadata(format) ? metadata.colourSpace : image.colorSpace();
    image = upright(image, turn);
    if (cancelled && cancelled->load())
        throw Failure(QStringLiteral("The loading of %1 was abandoned.").arg(fileName));
    // Shrunk rows are no larger than the picture; a box larger than it is filled smoothly.
    if (size.isValid() && image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image = inSrgb(image, colours);

    // Formats that paint without a conversion.
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return image;
}

bool loadsQuickly(const QString& fileName, const QSize& size)
{
    if (fileName.isEmpty())
        return true;
    try {
        QFile source(fileName);
        PictureFile file(source, nullptr);
        openPictureFile(source, file, fileName);
        const PictureHeader header = headerOf(file, fileName);
        // Refused from its header, without decoding.
        if (beyondBounds(header, size, file.size()))
            return true;
        // HEVC and AV1 take seconds for a picture that other formats decode in a moment.
        if (header.format == "heif")
            return false;
        return decodingCost(header, size, file.size()) + readingCost(header, file.size()) <= quickCost;
    } catch (const Failure&) {
        // Refused without decoding.
        return true;
    }
}
