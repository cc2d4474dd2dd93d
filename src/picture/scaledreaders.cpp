#include "picture/scaledreaders.h"

#include "core/failure.h"
#include "picture/areashrinker.h"

#include <QIODevice>
#include <QSysInfo>
#include <QtEndian>

#include <png.h>
#include <webp/decode.h>

#include <csetjmp>
#include <cstring>
#include <memory>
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

// Every format of PNG comes out as 8-bit ARGB32 pixels, or as RGBA64 pixels when it has 16 bits
// a channel, whose precision a conversion of its colours needs where the values are linear.
bool readPngRowsInto(png_structp png, png_infop info, PngReading& reading)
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
    if (png_get_rowbytes(png, info) != reading.width * (reading.deep ? 8 : 4)
        || png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
        png_error(png, "the rows are not as the header said");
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

} // namespace

QImage readPngRows(QIODevice& device, const QSize& size, const std::atomic_bool* cancelled)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        throw Failure(QStringLiteral("The PNG reader cannot be made."));
    png_infop info = nullptr;
    struct Destroy {
        png_structp& png;
        png_infop& info;
        ~Destroy() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    } destroy { png, info };
    info = png_create_info_struct(png);
    if (!info)
        throw Failure(QStringLiteral("The PNG reader cannot be made."));

    // The size comes from the header as read by the caller, so the buffers are made beforehand.
    const QByteArray head = device.peek(24);
    if (head.size() < 24)
        throw Failure(QStringLiteral("the file is cut off"));
    const auto width = qFromBigEndian<quint32>(head.constData() + 16);
    const auto height = qFromBigEndian<quint32>(head.constData() + 20);
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        throw Failure(QStringLiteral("the header gives no size"));
    const QSize stored { static_cast<int>(width), static_cast<int>(height) };
    AreaShrinker shrinker(stored, AreaShrinker::resultSize(stored, size));
    std::vector<QRgba64> row(width);

    PngReading reading;
    reading.device = &device;
    reading.shrinker = &shrinker;
    reading.row = reinterpret_cast<png_bytep>(row.data());
    reading.width = width;
    reading.cancelled = cancelled;
    png_set_read_fn(png, &reading, pngRead);
    png_set_error_fn(png, &reading, pngError, pngWarning);
    // The picture's own bounds stand in for libpng's default limit of a million pixels a side.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    // The colour profile and the orientation are read from the file apart, so libpng keeps no
    // ancillary chunk: it would allocate what a chunk's length claims, hundreds of megabytes for a
    // file of a few hundred bytes. It skips them in small reads instead; transparency it keeps.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    if (!readPngRowsInto(png, info, reading)) {
        if (reading.wasCancelled)
            throw Failure(QStringLiteral("the reading was abandoned"));
        throw Failure(QString::fromUtf8(reading.message));
    }
    return shrinker.deepResult();
}

QImage readWebpScaled(const uchar* data, qint64 length, const QSize& size, const std::atomic_bool* cancelled)
{
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        throw Failure(QStringLiteral("The WebP reader cannot be made."));
    if (WebPGetFeatures(data, size_t(length), &config.input) != VP8_STATUS_OK)
        throw Failure(QStringLiteral("the header cannot be read"));
    const QSize stored(config.input.width, config.input.height);
    const QSize shown = AreaShrinker::resultSize(stored, size);
    QImage image(shown, config.input.has_alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull())
        throw Failure(QStringLiteral("there is no memory for the picture"));
    if (shown != stored) {
        config.options.use_scaling = 1;
        config.options.scaled_width = shown.width();
        config.options.scaled_height = shown.height();
    }
    const bool littleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    config.output.colorspace = config.input.has_alpha ? (littleEndian ? MODE_bgrA : MODE_Argb)
                                                      : (littleEndian ? MODE_BGRA : MODE_ARGB);
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image.bits();
    config.output.u.RGBA.stride = int(image.bytesPerLine());
    config.output.u.RGBA.size = size_t(image.sizeInBytes());

    const std::unique_ptr<WebPIDecoder, void (*)(WebPIDecoder*)> decoder(
        WebPIDecode(nullptr, 0, &config), WebPIDelete);
    if (!decoder)
        throw Failure(QStringLiteral("The WebP reader cannot be made."));
    // Pieces small enough that an abandoned reading ends within a few milliseconds.
    constexpr qint64 piece = 256 * 1024;
    qint64 given = 0;
    for (;;) {
        if (isCancelled(cancelled))
            throw Failure(QStringLiteral("the reading was abandoned"));
        given = std::min(length, given + piece);
        const VP8StatusCode status = WebPIUpdate(decoder.get(), data, size_t(given));
        if (status == VP8_STATUS_OK)
            break;
        if (status != VP8_STATUS_SUSPENDED)
            throw Failure(QStringLiteral("the picture data is damaged (WebP status %1)").arg(int(status)));
        if (given == length)
            throw Failure(QStringLiteral("the file is cut off"));
    }
    return image;
}
