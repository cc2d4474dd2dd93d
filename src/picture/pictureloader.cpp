#include "picture/pictureloader.h"

#include "core/failure.h"
#include "picture/jpegblockreader.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTransform>

namespace {

// A picture file that notes when its reader asks for bytes past its end. The JPEG and GIF
// decoders fill a cut-off file with grey or the last row and only warn, so this is how a
// truncated file is told from a whole one.
class PictureFile : public QFile {
public:
    using QFile::QFile;
    bool readPastEnd() const { return m_readPastEnd; }
    bool readShort() const { return m_readShort; }
    // Back to the start for another decoder, as if nothing had been read.
    void rewind()
    {
        seek(0);
        m_readPastEnd = false;
        m_readShort = false;
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 count = QFile::readData(data, maxSize);
        if (count == 0 && maxSize > 0)
            m_readPastEnd = true;
        if (count >= 0 && count < maxSize)
            m_readShort = true;
        return count;
    }

private:
    bool m_readPastEnd = false;
    bool m_readShort = false;
};

bool decoderPadsCutOffFiles(const QByteArray& format)
{
    return format == "jpeg" || format == "gif";
}

// The format of the kinds of file photographs come in, by their first bytes. Naming it spares
// the reader asking every image plugin, which would load them all.
QByteArray formatByFirstBytes(QIODevice& file)
{
    const QByteArray head = file.peek(8);
    if (head.startsWith("\xFF\xD8\xFF"))
        return "jpeg";
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return "gif";
    if (head.startsWith("\x89PNG\r\n\x1A\n"))
        return "png";
    if (head.startsWith("BM"))
        return "bmp";
    return {};
}

// The JPEG's EXIF orientation, read from its header.
QImageIOHandler::Transformations transformationOf(PictureFile& file, const QByteArray& format)
{
    if (format != "jpeg")
        return QImageIOHandler::TransformationNone;
    QImageIOHandler::Transformations turn;
    {
        QImageReader header(&file, format);
        header.setAutoDetectImageFormat(false);
        turn = header.transformation();
    }
    file.rewind();
    return turn;
}

// Turns a picture upright as the reader would: mirrored first, then a quarter turn clockwise.
QImage upright(const QImage& stored, QImageIOHandler::Transformations turn)
{
    QImage image = stored.mirrored(
        turn & QImageIOHandler::TransformationMirror, turn & QImageIOHandler::TransformationFlip);
    if (turn & QImageIOHandler::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
    return image;
}

} // namespace

QImage loadPicture(const QString& fileName, const QSize& size)
{
    if (fileName.isEmpty())
        return {};
    const QFileInfo info(fileName);
    if (!info.exists())
        throw Failure(QStringLiteral("The picture file %1 does not exist.").arg(fileName));
    // A folder, a pipe or a device is no picture file; opening a pipe would also stop the clock.
    if (!info.isFile())
        throw Failure(QStringLiteral("%1 is not a picture file.").arg(fileName));

    PictureFile file(fileName);
    // Unbuffered, every read of the decoder reaches the file, so a read past its end shows.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw Failure(
            QStringLiteral("The picture file %1 cannot be opened: %2").arg(fileName, file.errorString()));
    QByteArray format = formatByFirstBytes(file);
    if (format.isEmpty())
        format = QImageReader::imageFormat(&file);
    if (format.isEmpty())
        throw Failure(QStringLiteral("%1 is no picture in a format this program reads.").arg(fileName));

    // Decoding at the size shown keeps a phone's large photograph small in memory and quick:
    // a JPEG is then decoded at an eighth of its size at most, and a large progressive one is
    // read from its first scans only. The picture is scaled before it is turned upright, so a
    // picture stored on its side is asked for on its side.
    const QImageIOHandler::Transformations turn = transformationOf(file, format);
    const QSize storedSize = turn & QImageIOHandler::TransformationRotate90 ? size.transposed() : size;
    if (format == "jpeg" && size.isValid()) {
        try {
            const QImage blocks = readJpegBlockMeans(file, storedSize);
            if (!blocks.isNull())
                return upright(blocks, turn);
        } catch (const Failure& failure) {
            throw Failure(
                QStringLiteral("The picture %1 cannot be read: %2").arg(fileName, failure.description()));
        }
        file.rewind();
    }

    QImageReader reader(&file, format);
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    if (size.isValid())
        reader.setScaledSize(storedSize);
    QImage image = reader.read();
    if (image.isNull())
        throw Failure(
            QStringLiteral("The picture %1 cannot be read: %2").arg(fileName, reader.errorString()));
    if (file.readPastEnd() && decoderPadsCutOffFiles(format))
        throw Failure(QStringLiteral("The picture file %1 is cut off.").arg(fileName));
    // The bitmap decoder asks for each row's bytes exactly and keeps the rows it got, leaving
    // the rest of the picture unwritten; a row it asked for and did not get is a cut-off file.
    if (file.readShort() && format == "bmp")
        throw Failure(QStringLiteral("The picture file %1 is cut off.").arg(fileName));

    // Formats that paint without a conversion.
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return image;
}
