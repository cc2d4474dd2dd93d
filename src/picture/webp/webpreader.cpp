/*
 * Learns a WebP's kind and size from the first bytes of a device and prices its decoding from
 * those. From the whole file in memory, it reads the colour profile and orientation, or decodes
 * the picture straight into a QImage at the shown size. The functions share no state, and each
 * libwebp object is held by a unique_ptr with its delete function, so it is freed on every return
 * and on each thrown Failure.
 */
#include "picture/webp/webpreader.h"

#include "core/failure.h"
#include "picture/areashrinker.h"
#include "picture/decodingcosts.h"

#include <QIODevice>
#include <QSysInfo>

#include <webp/decode.h>
#include <webp/demux.h>

#include <memory>

namespace {

// WebPBitstreamFeatures::format of a lossless picture; 1 is lossy, 0 a mix of both.
constexpr int losslessFormat = 2;
// The features are in the first chunks; a colour profile or metadata before the picture's chunk
// can push them further in, so more is read while the library asks for more, up to this.
constexpr qint64 firstFeaturesRead = 4096;
// The reads ask for 4096, 16384, 65536, 262144, 1048576 and 4194304 bytes in all, so there are at
// most six reads and 4 MiB.
constexpr qint64 mostFeaturesRead = qint64(1) << 22;
// No real profile or EXIF block comes near this; a larger one is left unread.
constexpr size_t largestMetadataChunk = size_t(4) << 20;

bool isAbandoned(const std::atomic_bool* cancelled)
{
    return cancelled && cancelled->load(std::memory_order_relaxed);
}

QByteArray chunkOf(WebPDemuxer* demuxer, const char* fourcc)
{
    WebPChunkIterator chunk;
    // Index 1 asks for the first chunk with this tag; the iterator is released only after a chunk
    // was found, and the bytes are copied before that.
    if (!WebPDemuxGetChunk(demuxer, fourcc, 1, &chunk))
        return {};
    QByteArray bytes;
    if (chunk.chunk.size <= largestMetadataChunk)
        bytes = QByteArray(reinterpret_cast<const char*>(chunk.chunk.bytes), qsizetype(chunk.chunk.size));
    WebPDemuxReleaseChunkIterator(&chunk);
    return bytes;
}

} // namespace

WebpHeader readWebpHeader(QIODevice& device, QSize& size)
{
    WebpHeader webp;
    QByteArray head;
    WebPBitstreamFeatures features;
    for (qint64 wanted = firstFeaturesRead; wanted <= mostFeaturesRead; wanted *= 4) {
        // Only the missing part is read, so head grows to wanted bytes unless the device runs
        // short.
        head += device.read(wanted - head.size());
        const VP8StatusCode status = WebPGetFeatures(
            reinterpret_cast<const uint8_t*>(head.constData()), size_t(head.size()), &features);
        if (status == VP8_STATUS_OK) {
            webp.lossless = features.format == losslessFormat;
            webp.alpha = features.has_alpha;
            webp.animated = features.has_animation;
            if (features.width > 0 && features.height > 0)
                size = QSize(features.width, features.height);
            return webp;
        }
        // A status other than wanting more data, or a device that ran out before wanted, ends the
        // search with every flag false and size as the caller set it.
        if (status != VP8_STATUS_NOT_ENOUGH_DATA || head.size() < wanted)
            return webp;
    }
    return webp;
}

// The file is read whole. A lossy picture is decoded and scaled row by row, its alpha plane
// whole; a lossless or animated one is decoded whole.
DecodingCost decodingCostOf(const WebpHeader& webp, const QSize& stored, const QSize& box, qint64 fileSize)
{
    using namespace decodingCosts;
    const qint64 pixels = claimedPixels(stored);
    DecodingCost cost { 0, pixels * webpLossyPixel, fileSize * otherByte };
    // The reading cost stays fileSize times otherByte in every case. For a lossless 1000 by 1000
    // picture, bytes are fileSize plus 4,000,000 plus 128,000 for 32 rows of 4 bytes a pixel.
    if (webp.animated)
        cost = { fileSize + pixels * 4 * 3, pixels * webpAnimatedPixel, cost.reading };
    else if (webp.lossless)
        cost = { fileSize + pixels * 4 + qint64(stored.width()) * 4 * 32, pixels * webpLosslessPixel,
            cost.reading };
    else
        cost.bytes = fileSize + (webp.alpha ? pixels : 0) + qint64(stored.width()) * 64
            + (box.isValid() ? claimedPixels(box) : pixels) * 4;
    return cost;
}

PictureMetadata readWebpMetadata(const uchar* data, qint64 length)
{
    PictureMetadata metadata;
    const WebPData whole { data, size_t(length) };
    // WebPDemux gives null for data it cannot parse, and the metadata then stays as default
    // constructed.
    const std::unique_ptr<WebPDemuxer, void (*)(WebPDemuxer*)> demuxer(WebPDemux(&whole), WebPDemuxDelete);
    if (!demuxer)
        return metadata;
    metadata.colourSpace = colourSpaceOfProfile(chunkOf(demuxer.get(), "ICCP"));
    metadata.turn = exifTransformation(chunkOf(demuxer.get(), "EXIF"));
    return metadata;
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
    // When no shrinking is needed, the library's scaling stays off and the picture is decoded at
    // its stored size.
    if (shown != stored) {
        config.options.use_scaling = 1;
        config.options.scaled_width = shown.width();
        config.options.scaled_height = shown.height();
    }
    const bool littleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    // Qt keeps each pixel as one native-endian 0xAARRGGBB word, so its bytes are B, G, R, A on a
    // little-endian machine; the lowercase modes write premultiplied values to match
    // Format_ARGB32_Premultiplied.
    config.output.colorspace = config.input.has_alpha ? (littleEndian ? MODE_bgrA : MODE_Argb)
                                                      : (littleEndian ? MODE_BGRA : MODE_ARGB);
    // The decoder writes straight into the image's bits, so the image, declared first, outlives
    // the decoder.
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
        if (isAbandoned(cancelled))
            throw Failure(QStringLiteral("the reading was abandoned"));
        // WebPIUpdate takes the whole buffer so far, not just the new piece; a 600 KiB file is
        // given 256, 512 and then 600 KiB.
        given = std::min(length, given + piece);
        const VP8StatusCode status = WebPIUpdate(decoder.get(), data, size_t(given));
        if (status == VP8_STATUS_OK)
            break;
        if (status != VP8_STATUS_SUSPENDED)
            throw Failure(QStringLiteral("the picture data is damaged (WebP status %1)").arg(int(status)));
        // Suspended with every byte given means the file ends before the picture does.
        if (given == length)
            throw Failure(QStringLiteral("the file is cut off"));
    }
    return image;
}
