#include "picture/png/pngreader.h"

#include "core/failure.h"
#include "picture/areashrinker.h"
#include "picture/decodingcosts.h"

#include <QIODevice>
#include <QPointF>
#include <QSysInfo>
#include <QtEndian>

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace {

bool isCancelled(const std::atomic_bool* cancelled)
{
    return cancelled && cancelled->load(std::memory_order_relaxed);
}

// What libpng's callbacks share with the reading. libpng reports errors by a long jump, so the
// function that sets the jump holds no object with a destructor, and a message is kept as bytes.
struct PngReading {
    QIODevice* device = nullptr;
    AreaShrinker* shrinker = nullptr;
    png_bytep row = nullptr;
    // A pixel of 4 channels of 8 bits, or of 16 bits for a picture stored in 16.
    size_t width = 0;
    bool deep = false;
    const std::atomic_bool* cancelled = nullptr;
    bool wasCancelled = false;
    char message[256] = {};
};

void pngRead(png_structp png, png_bytep data, size_t length)
{
    auto* reading = static_cast<PngReading*>(png_get_io_ptr(png));
    if (reading->device->read(reinterpret_cast<char*>(data), qint64(length)) != qint64(length))
        png_error(png, "the file is cut off");
}

void pngError(png_structp png, png_const_charp message)
{
    auto* reading = static_cast<PngReading*>(png_get_error_ptr(png));
    std::strncpy(reading->message, message, sizeof reading->message - 1);
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp)
{
}

// The header, then every format of PNG set to come out as 8-bit ARGB32 pixels, or as RGBA64
// pixels when it has 16 bits a channel, whose precision a conversion of its colours needs where
// the values are linear.
bool readPngInfo(png_structp png, png_infop info, PngReading& reading)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    reading.deep = png_get_bit_depth(png, info) == 16;
    const bool littleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    if (reading.deep) {
        // Qt's RGBA64 holds red, green, blue and alpha in that order, each in the machine's order.
        if (littleEndian)
            png_set_swap(png);
        png_set_filler(png, 0xFFFF, PNG_FILLER_AFTER);
    } else if (littleEndian) {
        png_set_bgr(png);
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    } else {
        png_set_swap_alpha(png);
        png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
    }
    png_read_update_info(png, info);
    reading.width = png_get_image_width(png, info);
    if (png_get_rowbytes(png, info) != reading.width * (reading.deep ? 8 : 4)
        || png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
        png_error(png, "the rows are not as the header said");
    return true;
}

bool readPngRowsInto(png_structp png, png_infop info, PngReading& reading)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    const png_uint_32 height = png_get_image_height(png, info);
    for (png_uint_32 y = 0; y < height; ++y) {
        if (isCancelled(reading.cancelled)) {
            reading.wasCancelled = true;
            return false;
        }
        png_read_row(png, reading.row, nullptr);
        if (reading.deep)
            reading.shrinker->addRow(int(y), reinterpret_cast<const QRgba64*>(reading.row));
        else
            reading.shrinker->addRow(int(y), reinterpret_cast<const QRgb*>(reading.row));
    }
    // Up to the end chunk, so that a file cut off after its pixels is refused like any other.
    png_read_end(png, nullptr);
    return true;
}

// libpng gives chromaticities and gamma in hundred-thousandths. A gamma between these, without
// chromaticities, is 1 / 2.2 as most writers give it, standing for sRGB's own curve.
constexpr double pngUnitsPerOne = 100000;
constexpr png_fixed_point srgbLikeLowest = 45000;
constexpr png_fixed_point srgbLikeHighest = 46000;

// The colours libpng read from the iCCP chunk, or the sRGB, gAMA and cHRM chunks, in that order
// of precedence; invalid when none names them, or the profile is damaged.
QColorSpace coloursOf(png_structp png, png_infop info)
{
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileLength = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &profileLength))
        return colourSpaceOfProfile(
            QByteArray(reinterpret_cast<const char*>(profile), qsizetype(profileLength)));
    int intent = 0;
    if (png_get_sRGB(png, info, &intent))
        return QColorSpace::SRgb;
    png_fixed_point encoding = 0;
    const bool hasGamma = png_get_gAMA_fixed(png, info, &encoding) && encoding > 0;
    std::array<png_fixed_point, 8> points {};
    const bool hasPoints = png_get_cHRM_fixed(png, info, &points[0], &points[1], &points[2], &points[3],
        &points[4], &points[5], &points[6], &points[7]);
    if (!hasGamma && !hasPoints)
        return {};
    QColorSpace::TransferFunction transfer = QColorSpace::TransferFunction::SRgb;
    float gamma = 0;
    if (hasGamma && (hasPoints || encoding < srgbLikeLowest || encoding > srgbLikeHighest)) {
        transfer = QColorSpace::TransferFunction::Gamma;
        gamma = float(pngUnitsPerOne / encoding);
    }
    if (!hasPoints)
        return QColorSpace(QColorSpace::Primaries::SRgb, transfer, gamma);
    const auto point = [&points](size_t index) {
        return QPointF(points[2 * index] / pngUnitsPerOne, points[2 * index + 1] / pngUnitsPerOne);
    };
    return QColorSpace(point(0), point(1), point(2), point(3), transfer, gamma);
}

QImageIOHandler::Transformations turnOf(png_structp png, png_infop info)
{
    png_uint_32 length = 0;
    png_bytep exif = nullptr;
    if (!png_get_eXIf_1(png, info, &length, &exif))
        return QImageIOHandler::TransformationNone;
    return exifTransformation(QByteArray(reinterpret_cast<const char*>(exif), qsizetype(length)));
}

// The chunks libpng reads for this program, among the ancillary ones it keeps none of.
constexpr png_byte metadataChunks[] = "iCCP\0sRGB\0gAMA\0cHRM\0eXIf";
constexpr int metadataChunkCount = 5;
// No real profile or EXIF block comes near this; a larger one is left unread.
constexpr png_alloc_size_t largestChunk = png_alloc_size_t(4) << 20;

// The IHDR chunk's fields, counted from the end of the signature.
constexpr qint64 signatureSize = 8;
constexpr qint64 chunkHeadSize = 8;
constexpr qint64 chunkCheckSize = 4;
constexpr qint64 ihdrSize = chunkHeadSize + 13;
constexpr qsizetype widthAt = 8;
constexpr qsizetype heightAt = 12;
constexpr qsizetype depthAt = 16;
constexpr qsizetype colourTypeAt = 17;
constexpr qsizetype interlaceAt = 20;
constexpr int greyAlpha = 4;
constexpr int rgb = 2;
constexpr int rgbAlpha = 6;
// Bounds the walk through a file of nothing but empty chunks.
constexpr int mostChunks = 4096;

int channelsOf(int colourType)
{
    return colourType == rgb ? 3 : colourType == greyAlpha ? 2 : colourType == rgbAlpha ? 4 : 1;
}

// Whether a chunk before the pixels runs past the end of the file; the device is past the
// signature. Only the chunks' heads are read, up to a bound on how many.
bool chunkRunsPastEnd(QIODevice& device)
{
    const qint64 fileSize = device.size();
    qint64 at = device.pos();
    for (int chunk = 0; chunk < mostChunks && device.seek(at); ++chunk) {
        const QByteArray head = device.read(chunkHeadSize);
        if (head.size() < chunkHeadSize || head.mid(4) == "IDAT" || head.mid(4) == "IEND")
            return false;
        at += chunkHeadSize + qint64(qFromBigEndian<quint32>(head.constData())) + chunkCheckSize;
        if (at > fileSize)
            return true;
    }
    return false;
}

} // namespace

PngHeader readPngHeader(QIODevice& device, QSize& size)
{
    PngHeader png;
    device.skip(signatureSize);
    const QByteArray ihdr = device.peek(ihdrSize);
    png.cutOff = chunkRunsPastEnd(device);
    if (ihdr.size() < ihdrSize || ihdr.mid(4, 4) != "IHDR")
        return png;
    const auto width = qFromBigEndian<quint32>(ihdr.constData() + widthAt);
    const auto height = qFromBigEndian<quint32>(ihdr.constData() + heightAt);
    png.bitsPerPixel = quint8(ihdr[depthAt]) * channelsOf(quint8(ihdr[colourTypeAt]));
    png.interlaced = quint8(ihdr[interlaceAt]) != 0;
    if (width > 0 && height > 0 && width <= 0x7FFFFFFF && height <= 0x7FFFFFFF)
        size = QSize(int(width), int(height));
    return png;
}

// Row by row, only libpng's two rows of up to 8 bytes a pixel, the row of 32-bit pixels, and the
// shrinker's share of each column and row are held, and the sums for the box; an interlaced
// picture's rows come together only in Qt's whole picture of 4 or 8 bytes a pixel. The time is
// inflating the rows, expanding and shrinking each pixel, and each row's own work; beyond its
// compressed bytes' worth, the rows a PNG inflates to cost more than its file accounts for, as in
// a picture of zeros.
DecodingCost decodingCostOf(const PngHeader& png, const QSize& stored, const QSize& box, qint64 fileSize)
{
    using namespace decodingCosts;
    const qint64 rowBytes = (qint64(stored.width()) * std::max(png.bitsPerPixel, 1) + 7) / 8 + 1;
    const qint64 inflating
        = std::min(rowBytes, qint64(1) << 28) * stored.height() * pngInflatedBytesPerThree / 3;
    const bool byRows = !png.interlaced && box.isValid();
    return { byRows ? qint64(stored.width()) * (8 * 2 + 4 + 12) + qint64(stored.height()) * 12
                + claimedPixels(box) * 16
                    : claimedPixels(stored) * (png.bitsPerPixel > 32 ? 8 : 4) * 2,
        inflating + claimedPixels(stored) * (png.interlaced ? pngInterlacedPixel : pngPixel)
            + qint64(stored.height()) * pngRow,
        fileSize * pngByte };
}

namespace {

// libpng's two structures for one reading through a device, with this program's error handling
// and bounds.
class PngRead {
public:
    PngRead(QIODevice& device, const std::atomic_bool* cancelled)
    {
        if (!png || !info) {
            png_destroy_read_struct(&png, nullptr, nullptr);
            throw Failure(QStringLiteral("The PNG reader cannot be made."));
        }
        reading.device = &device;
        reading.cancelled = cancelled;
        png_set_read_fn(png, &reading, pngRead);
        png_set_error_fn(png, &reading, pngError, pngWarning);
        // The picture's own bounds stand in for libpng's default limit of a million pixels a side.
        png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
        // libpng keeps no ancillary chunk but those of the colours and the turn, and it reads them
        // only within a bound: it would allocate what a chunk's length claims, hundreds of megabytes
        // for a file of a few hundred bytes. It skips the others in small reads; transparency it keeps.
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, metadataChunks, metadataChunkCount);
        png_set_chunk_malloc_max(png, largestChunk);
    }
    PngRead(const PngRead&) = delete;
    PngRead& operator=(const PngRead&) = delete;
    ~PngRead() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }

    PictureMetadata metadata() const { return { coloursOf(png, info), turnOf(png, info) }; }

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    PngReading reading;
};

bool readChunksBeforePixels(png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    return true;
}

} // namespace

PictureMetadata readPngMetadata(QIODevice& device)
{
    PngRead read(device, nullptr);
    if (!readChunksBeforePixels(read.png, read.info))
        throw Failure(QString::fromUtf8(read.reading.message));
    return read.metadata();
}

QImage readPngRows(
    QIODevice& device, const QSize& uprightBox, const std::atomic_bool* cancelled, PictureMetadata& metadata)
{
    PngRead read(device, cancelled);
    png_structp png = read.png;
    png_infop info = read.info;
    PngReading& reading = read.reading;
    if (!readPngInfo(png, info, reading))
        throw Failure(QString::fromUtf8(reading.message));
    metadata = read.metadata();
    const QSize stored(int(reading.width), int(png_get_image_height(png, info)));
    const QSize box
        = metadata.turn & QImageIOHandler::TransformationRotate90 ? uprightBox.transposed() : uprightBox;
    AreaShrinker shrinker(stored, AreaShrinker::resultSize(stored, box));
    std::vector<QRgba64> row(reading.width);
    reading.shrinker = &shrinker;
    reading.row = reinterpret_cast<png_bytep>(row.data());
    if (!readPngRowsInto(png, info, reading)) {
        if (reading.wasCancelled)
            throw Failure(QStringLiteral("the reading was abandoned"));
        throw Failure(QString::fromUtf8(reading.message));
    }
    return shrinker.deepResult();
}
