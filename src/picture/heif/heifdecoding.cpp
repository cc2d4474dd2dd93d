#include "picture/heif/heifdecoding.h"

#include "core/failure.h"

#include <algorithm>
#include <climits>

namespace HeifReading {

namespace {

// AV1's superblocks; HEVC's coding tree units are at most half as wide.
constexpr int largestCodingBlock = 128;

Plane planeOf(const heif_image* image, heif_channel channel, const QSize& coded)
{
    Plane plane;
    plane.data = heif_image_get_plane_readonly(image, channel, &plane.stride);
    plane.bits = heif_image_get_bits_per_pixel_range(image, channel);
    if (!plane.data || plane.bits < 1 || plane.bits > 16)
        throw Failure(QStringLiteral("its decoded picture is damaged"));
    if (heif_image_get_width(image, channel) < coded.width()
        || heif_image_get_height(image, channel) < coded.height())
        throw Failure(QStringLiteral("its decoded picture is not the size its boxes give"));
    plane.top = float((1 << plane.bits) - 1);
    return plane;
}

} // namespace

void check(const heif_error& error, const char* what)
{
    if (error.code != heif_error_Ok)
        throw Failure(
            QStringLiteral("%1 (%2)").arg(QString::fromLatin1(what), QString::fromUtf8(error.message)));
}

void abandonIfCancelled(const std::atomic_bool* cancelled)
{
    if (cancelled && cancelled->load(std::memory_order_relaxed))
        throw Failure(QStringLiteral("the reading was abandoned"));
}

Owned<heif_context> contextOf(const uchar* data, qint64 length, int longestSide)
{
    Owned<heif_context> context(heif_context_alloc());
    if (!context)
        throw Failure(QStringLiteral("The HEIF reader cannot be made."));
    // Whatever a damaged file's boxes say besides, no picture much larger than the largest the
    // header checked: a picture may be padded to whole coding blocks past its edge.
    heif_context_set_maximum_image_size_limit(
        context.get(), int(std::min<qint64>(qint64(longestSide) + largestCodingBlock, INT_MAX)));
    check(heif_context_read_from_memory_without_copy(context.get(), data, size_t(length), nullptr),
        "its boxes are damaged");
    return context;
}

Owned<heif_image_handle> primaryOf(heif_context* context, const char* what)
{
    heif_image_handle* handle = nullptr;
    check(heif_context_get_primary_image_handle(context, &handle), what);
    return Owned<heif_image_handle>(handle);
}

Owned<heif_color_profile_nclx> nclxOf(const heif_image* image, const heif_image_handle* handle)
{
    // On an error libheif still hands over the profile it began, codes it does not know in it.
    if (image) {
        heif_color_profile_nclx* nclx = nullptr;
        const heif_error error = heif_image_get_nclx_color_profile(image, &nclx);
        Owned<heif_color_profile_nclx> owned(nclx);
        if (error.code == heif_error_Ok)
            return owned;
    }
    heif_color_profile_nclx* nclx = nullptr;
    const heif_error error = heif_image_handle_get_nclx_color_profile(handle, &nclx);
    Owned<heif_color_profile_nclx> owned(nclx);
    if (error.code != heif_error_Ok)
        owned.reset();
    return owned;
}

// Asked for no colour space, libheif 1.15 gives colours in RGB planes converted by the file's own
// matrix and range, and grey as coded, whose range its own conversion to RGB leaves as it is. An
// alpha picture is asked for in grey: its levels as coded, as libheif takes a picture's alpha.
Decoded decode(heif_image_handle* handle, const QSize& size, Wanted wanted)
{
    const Owned<heif_decoding_options> options(heif_decoding_options_alloc());
    // libheif's own crop, turn and mirror; a tile has none.
    options->ignore_transformations = 0;
    options->convert_hdr_to_8bit = 0;
    const bool alpha = wanted == Wanted::Alpha;
    heif_image* image = nullptr;
    check(heif_decode_image(handle, &image, alpha ? heif_colorspace_monochrome : heif_colorspace_undefined,
              alpha ? heif_chroma_monochrome : heif_chroma_undefined, options.get()),
        "its picture data is damaged");
    Decoded decoded;
    decoded.image.reset(image);
    decoded.size = QSize(heif_image_get_primary_width(image), heif_image_get_primary_height(image));
    // Cropped and turned, it is no larger than the picture its boxes give either way.
    const QSize coded = decoded.size;
    const QSize longer = size.expandedTo(size.transposed());
    if (coded.isEmpty() || coded.width() > longer.width() || coded.height() > longer.height()
        || qint64(coded.width()) * coded.height() > qint64(size.width()) * size.height())
        throw Failure(QStringLiteral("its decoded picture is not the size its boxes give"));
    const heif_colorspace colours = heif_image_get_colorspace(image);
    if (!alpha && colours == heif_colorspace_RGB && heif_image_get_chroma_format(image) == heif_chroma_444) {
        for (heif_channel channel : { heif_channel_R, heif_channel_G, heif_channel_B })
            decoded.planes.push_back(planeOf(image, channel, coded));
    } else if (colours == heif_colorspace_monochrome) {
        decoded.planes.push_back(planeOf(image, heif_channel_Y, coded));
    } else {
        throw Failure(QStringLiteral("its colours are coded in a way this program does not read"));
    }
    if (heif_image_has_channel(image, heif_channel_Alpha))
        decoded.alpha = planeOf(image, heif_channel_Alpha, coded);
    return decoded;
}

} // namespace HeifReading
