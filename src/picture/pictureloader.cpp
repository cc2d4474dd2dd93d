#include "picture/pictureloader.h"

#include "core/failure.h"
#include "picture/heif/heifmodule.h"
#include "picture/jpeg/jpegblockreader.h"
#include "picture/picturefile.h"
#include "picture/picturemetadata.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace {

// The pixels a GIF frame's codes may make beyond the frame: encoders end on a code or two more.
constexpr qint64 extraGifPixels = 64 * 1024;

// The name of Qt's handler for each format the loader hands to Qt's readers.
QByteArray handlerOf(const PictureHeader& header)
{
    switch (header.format()) {
    case PictureFormat::Jpeg:
        return "jpeg";
    case PictureFormat::Png:
        return "png";
    case PictureFormat::Webp:
        return "webp";
    case PictureFormat::Gif:
        return "gif";
    case PictureFormat::Bmp:
        return "bmp";
    case PictureFormat::OtherByQt:
        return std::get<QtFormatHeader>(header.details).handler;
    case PictureFormat::None:
    case PictureFormat::Heif:
        break;
    }
    return {};
}

// Whether decoding the picture for a box of the given size would take more memory or time than
// loading may, as its header tells.
bool beyondBounds(const PictureHeader& header, const QSize& size, qint64 fileSize)
{
    if (size.isValid() && readsFromBlockMeans(header, size, fileSize))
        return std::get<JpegHeader>(header.details).blocks > mostBlockMeans;
    const auto* heif = std::get_if<HeifHeader>(&header.details);
    const bool withinMemory = heif ? heifWithinRule(header.size, *heif, fileSize)
                                   : decodingBytes(header, size, fileSize) <= decodingBudget;
    return header.size.isEmpty() || !withinMemory
        || decodingCost(header, size, fileSize) > mostDecodingCost + readingCost(header, fileSize);
}

[[noreturn]] void cannotRead(const QString& fileName, const QString& why)
{
    throw Failure(QStringLiteral("The picture %1 cannot be read: %2").arg(fileName, why));
}

} // namespace

OpenedPicture::OpenedPicture(const QString& fileName)
    : m_fileName(fileName)
{
    if (fileName.isEmpty())
        return;
    const QFileInfo info(fileName);
    if (!info.exists()) {
        m_failure = QStringLiteral("The picture file %1 does not exist.").arg(fileName);
        return;
    }
    // A folder, a pipe or a device is no picture file; opening a pipe would also stop the clock.
    if (!info.isFile()) {
        m_failure = QStringLiteral("%1 is not a picture file.").arg(fileName);
        return;
    }
    m_source = std::make_unique<QFile>(fileName);
    m_file = std::make_unique<PictureFile>(*m_source, nullptr);
    // The picture file's own buffer reads it in large pieces.
    if (!m_source->open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !m_file->open()) {
        m_failure = QStringLiteral("The picture file %1 cannot be opened: %2")
                        .arg(fileName, m_source->errorString());
        return;
    }
    m_header = readPictureHeader(*m_file);
    m_file->rewind();
    if (m_header.format() == PictureFormat::None) {
        // Another format that one of Qt's handlers reads: its name and the size it gives.
        QImageReader reader(m_file.get());
        const QByteArray handler = reader.format();
        m_header.size = reader.size();
        m_file->rewind();
        if (handler.isEmpty()) {
            m_failure = QStringLiteral("%1 is no picture in a format this program reads.").arg(fileName);
            return;
        }
        m_header.details = QtFormatHeader { handler };
    }
    // Refused before any other reader walks it: Qt's JPEG handler would read all of a file of fill
    // bytes in search of a frame, 64 ms for 64 MiB.
    if (m_header.size.isEmpty())
        m_failure = QStringLiteral("The picture %1 cannot be read: its header gives no size.").arg(fileName);
}

OpenedPicture::~OpenedPicture() = default;

int OpenedPicture::handle() const
{
    return m_source && m_source->isOpen() ? m_source->handle() : -1;
}

bool OpenedPicture::loadsQuickly(const QSize& size) const
{
    // Refused without decoding, or refused from its header.
    if (m_fileName.isEmpty() || m_failure || beyondBounds(m_header, size, m_file->size()))
        return true;
    // HEVC and AV1 take seconds for a picture that other formats decode in a moment.
    if (m_header.format() == PictureFormat::Heif)
        return false;
    return decodingCost(m_header, size, m_file->size()) + readingCost(m_header, m_file->size()) <= quickCost;
}

QImage OpenedPicture::load(const QSize& size, const std::atomic_bool* cancelled)
{
    if (m_fileName.isEmpty())
        return {};
    if (m_failure)
        throw Failure(*m_failure);
    m_file->setCancelled(cancelled);
    return decode(size, cancelled);
}

// Refuses, from its header alone, a picture whose decoding would take more memory or time than
// loading may: whatever a file claims, nothing is handed to a decoder beyond those bounds.
void OpenedPicture::checkBounds(const QSize& storedSize) const
{
    const qint64 fileSize = m_file->size();
    const auto* png = std::get_if<PngHeader>(&m_header.details);
    if (png && png->cutOff)
        throw Failure(QStringLiteral("The picture file %1 is cut off.").arg(m_fileName));
    if (!beyondBounds(m_header, storedSize, fileSize))
        return;
    const qint64 bytes = decodingBytes(m_header, storedSize, fileSize);
    // Only the block means of a progressive JPEG can be read in less than the full decoder takes,
    // which keeps every coefficient.
    const auto* jpeg = std::get_if<JpegHeader>(&m_header.details);
    if (bytes > decodingBudget && jpeg && jpeg->progressive)
        cannotRead(m_fileName, QStringLiteral("it is too large to decode in its kind of data"));
    const QString tooLarge = QStringLiteral("The picture %1 is too large to show: %2 × %3 pixels would take ")
                                 .arg(m_fileName)
                                 .arg(m_header.size.width())
                                 .arg(m_header.size.height());
    const auto* heif = std::get_if<HeifHeader>(&m_header.details);
    if (heif && !heifWithinRule(m_header.size, *heif, fileSize)) {
        if (claimedPixels(m_header.size) > mostHeifPixels || heif->tilePixels > mostHeifPixels)
            throw Failure(tooLarge + QStringLiteral("%1 MB.").arg(bytes >> 20));
        throw Failure(tooLarge + QStringLiteral("more data than its file of %1 bytes holds.").arg(fileSize));
    }
    // Within the memory, it is the time: a picture read a row at a time needs little memory.
    if (bytes <= decodingBudget || heif)
        throw Failure(tooLarge + QStringLiteral("too long to decode."));
    throw Failure(tooLarge + QStringLiteral("%1 MB.").arg(bytes >> 20));
}

const uchar* OpenedPicture::mapped()
{
    if (!m_mapped)
        m_mapped = m_source->map(0, m_source->size());
    if (!m_mapped)
        throw Failure(m_source->errorString());
    return m_mapped;
}

// Decoding at the size shown keeps a phone's large photograph small in memory and quick: a JPEG
// is then decoded at an eighth of its size at most, a large progressive one is read from its DC
// scans as block means, and a PNG or WebP is shrunk as its rows come. The picture is scaled before
// it is turned upright, so a picture stored on its side is asked for on its side. Its colours are
// converted to the screen's once it has the size shown, where that is cheap.
QImage OpenedPicture::decode(const QSize& size, const std::atomic_bool* cancelled)
{
    const qint64 fileSize = m_file->size();
    PictureMetadata metadata = m_header.metadata;
    try {
        if (m_header.format() == PictureFormat::Webp)
            metadata = readWebpMetadata(mapped(), fileSize);
        // A cut-off file is refused below, before libpng would read what its chunks claim.
        const auto* png = std::get_if<PngHeader>(&m_header.details);
        if (png && !png->cutOff && !readsPngByRows(size)) {
            metadata = readPngMetadata(*m_file);
            m_file->rewind();
        }
    } catch (const Failure& failure) {
        cannotRead(m_fileName, failure.description());
    }
    const QSize storedSize
        = metadata.turn & QImageIOHandler::TransformationRotate90 ? size.transposed() : size;
    if (size.isValid() && readsFromBlockMeans(m_header, storedSize, fileSize)) {
        if (std::get<JpegHeader>(m_header.details).blocks > mostBlockMeans)
            cannotRead(m_fileName, QStringLiteral("it has more blocks than can be read in a moment"));
        try {
            const QImage blocks = readJpegBlockMeans(*m_file, storedSize);
            if (!blocks.isNull())
                return inSrgb(upright(blocks, metadata.turn), metadata.colourSpace);
        } catch (const Failure& failure) {
            cannotRead(m_fileName, failure.description());
        }
        m_file->rewind();
    }
    checkBounds(storedSize);
    // The GIF decoder makes every pixel its codes stand for, even past the frame's end.
    if (const auto* gif = std::get_if<GifHeader>(&m_header.details)) {
        const qint64 framePixels = claimedPixels(gif->frameSize);
        if (gifFrameOutput(*m_file, *gif, framePixels + extraGifPixels) > framePixels + extraGifPixels)
            cannotRead(m_fileName,
                QStringLiteral("its first frame's codes make far more pixels than the frame holds."));
    }
    m_file->rewind();

    QImage image = readByOwnReader(size, storedSize, cancelled, metadata);
    if (image.isNull()) {
        // Qt's readers give the colours and the turn of the formats this program does not read itself.
        const bool ownMetadata = m_header.format() == PictureFormat::Jpeg
            || m_header.format() == PictureFormat::Webp || m_header.format() == PictureFormat::Png;
        image = readByQt(storedSize, !ownMetadata);
        if (!ownMetadata)
            metadata = PictureMetadata { image.colorSpace(), QImageIOHandler::TransformationNone };
    }
    image = upright(image, metadata.turn);
    if (cancelled && cancelled->load())
        throw Failure(QStringLiteral("The loading of %1 was abandoned.").arg(m_fileName));
    // Shrunk rows are no larger than the picture; a box larger than it is filled smoothly.
    if (size.isValid() && image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image = inSrgb(image, metadata.colourSpace);

    // Formats that paint without a conversion.
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return image;
}

// The PNG, WebP and HEIF readers of this program, for the pictures they read; a null image for the
// others. The PNG reader gives the colours and the turn its library read, the HEIF reader the colours.
QImage OpenedPicture::readByOwnReader(
    const QSize& size, const QSize& storedSize, const std::atomic_bool* cancelled, PictureMetadata& metadata)
{
    const qint64 fileSize = m_file->size();
    try {
        switch (m_header.format()) {
        case PictureFormat::Png:
            if (readsPngByRows(size))
                return readPngRows(*m_file, size, cancelled, metadata);
            break;
        case PictureFormat::Webp:
            if (!std::get<WebpHeader>(m_header.details).animated && size.isValid())
                return readWebpScaled(mapped(), fileSize, storedSize, cancelled);
            break;
        case PictureFormat::Heif: {
            QImage image = readHeifScaledFromModule(mapped(), fileSize, storedSize, cancelled);
            metadata.colourSpace = image.colorSpace();
            return image;
        }
        default:
            break;
        }
    } catch (const Failure& failure) {
        cannotRead(m_fileName, failure.description());
    }
    return {};
}

bool OpenedPicture::readsPngByRows(const QSize& size) const
{
    return m_header.format() == PictureFormat::Png && !std::get<PngHeader>(m_header.details).interlaced
        && size.isValid();
}

QImage OpenedPicture::readByQt(const QSize& storedSize, bool autoTransform)
{
    const PictureFormat format = m_header.format();
    QImageReader reader(m_file.get(), handlerOf(m_header));
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(autoTransform);
    // The checks above keep within this; it stands for a handler that allocates more than its
    // header let them see.
    reader.setAllocationLimit(int(loadingBudget >> 20));
    if (storedSize.isValid())
        reader.setScaledSize(storedSize);
    const QImage image = reader.read();
    if (image.isNull())
        cannotRead(m_fileName, reader.errorString());
    // The JPEG and GIF decoders fill a cut-off file with grey or the last row.
    if (m_file->readPastEnd() && (format == PictureFormat::Jpeg || format == PictureFormat::Gif))
        throw Failure(QStringLiteral("The picture file %1 is cut off.").arg(m_fileName));
    // The bitmap decoder asks for each row's bytes exactly and keeps the rows it got, leaving the
    // rest of the picture unwritten; a row it asked for and did not get is a cut-off file.
    if (m_file->readShort() && format == PictureFormat::Bmp)
        throw Failure(QStringLiteral("The picture file %1 is cut off.").arg(m_fileName));
    return image;
}

QImage loadPicture(const QString& fileName, const QSize& size, const std::atomic_bool* cancelled)
{
    return OpenedPicture(fileName).load(size, cancelled);
}

bool loadsQuickly(const QString& fileName, const QSize& size)
{
    return OpenedPicture(fileName).loadsQuickly(size);
}
