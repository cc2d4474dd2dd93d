#include "picture/heifreader.h"

#include "core/failure.h"
#include "picture/areashrinker.h"
#include "picture/heifboxes.h"
#include "picture/picturemetadata.h"

#include <QBuffer>
#include <QColorSpace>
#include <QPointF>

#include <libheif/heif.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace {

// The codes of ITU-T H.273 that the file's colour information uses.
constexpr int matrixIdentity = 0;
constexpr int matrixBt709 = 1;
constexpr int matrixBt2020 = 9;
constexpr int matrixBt2020Constant = 10;
constexpr int transferGamma22 = 4;
constexpr int transferGamma28 = 5;
constexpr int transferLinear = 8;
constexpr int primariesBt709 = 1;
// AV1's superblocks; HEVC's coding tree units are at most half as wide.
constexpr int largestCodingBlock = 128;

bool isCancelled(const std::atomic_bool* cancelled)
{
    return cancelled && cancelled->load(std::memory_order_relaxed);
}

void check(const heif_error& error, const char* what)
{
    if (error.code != heif_error_Ok)
        throw Failure(
            QStringLiteral("%1 (%2)").arg(QString::fromLatin1(what), QString::fromUtf8(error.message)));
}

struct Release {
    void operator()(heif_context* context) const { heif_context_free(context); }
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
    void operator()(heif_image* image) const { heif_image_release(image); }
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
    void operator()(heif_color_profile_nclx* nclx) const { heif_nclx_color_profile_free(nclx); }
};
template <typename T> using Owned = std::unique_ptr<T, Release>;

// The colours the file names: its ICC profile, else the primaries and curve of its colour
// information. Invalid for what cannot be converted: shown as coded.
QColorSpace colourSpaceOf(heif_image_handle* handle, const heif_color_profile_nclx* nclx)
{
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
    if (type == heif_color_profile_type_rICC || type == heif_color_profile_type_prof) {
        QByteArray profile(qsizetype(heif_image_handle_get_raw_color_profile_size(handle)), '\0');
        if (profile.isEmpty()
            || heif_image_handle_get_raw_color_profile(handle, profile.data()).code != heif_error_Ok)
            return {};
        return colourSpaceOfProfile(profile);
    }
    if (!nclx)
        return QColorSpace::SRgb;
    QColorSpace::TransferFunction transfer = QColorSpace::TransferFunction::SRgb;
    float gamma = 0;
    switch (int(nclx->transfer_characteristics)) {
    case transferLinear:
        transfer = QColorSpace::TransferFunction::Linear;
        break;
    case transferGamma22:
        transfer = QColorSpace::TransferFunction::Gamma;
        gamma = 2.2f;
        break;
    case transferGamma28:
        transfer = QColorSpace::TransferFunction::Gamma;
        gamma = 2.8f;
        break;
    case 1: // BT.709
    case 2: // unspecified
    case 6: // BT.601
    case 13: // sRGB
    case 14: // BT.2020, 10 bits
    case 15: // BT.2020, 12 bits
        break;
    default:
        // High dynamic range curves have no place on an sRGB screen here.
        return {};
    }
    if (int(nclx->color_primaries) == primariesBt709 || int(nclx->color_primaries) == 2)
        return QColorSpace(QColorSpace::Primaries::SRgb, transfer, gamma);
    return QColorSpace(QPointF(nclx->color_primary_white_x, nclx->color_primary_white_y),
        QPointF(nclx->color_primary_red_x, nclx->color_primary_red_y),
        QPointF(nclx->color_primary_green_x, nclx->color_primary_green_y),
        QPointF(nclx->color_primary_blue_x, nclx->color_primary_blue_y), transfer, gamma);
}

// One plane of the decoded picture: samples of 8 bits, or of up to 16 in two bytes.
struct Plane {
    const uint8_t* data = nullptr;
    int stride = 0;
    int bits = 8;
    int shiftX = 0;
    int shiftY = 0;

    float at(int x, int y) const
    {
        const uint8_t* row = data + qsizetype(y >> shiftY) * stride;
        return bits > 8 ? float(reinterpret_cast<const uint16_t*>(row)[x >> shiftX])
                        : float(row[x >> shiftX]);
    }
};

Plane planeOf(const heif_image* image, heif_channel channel, const QSize& coded)
{
    Plane plane;
    plane.data = heif_image_get_plane_readonly(image, channel, &plane.stride);
    plane.bits = heif_image_get_bits_per_pixel_range(image, channel);
    const int width = heif_image_get_width(image, channel);
    const int height = heif_image_get_height(image, channel);
    if (!plane.data || plane.bits < 1 || plane.bits > 16 || width < 1 || height < 1)
        throw Failure(QStringLiteral("its decoded picture is damaged"));
    // Chroma planes of half the width or height, rounded up.
    plane.shiftX = width < coded.width() ? 1 : 0;
    plane.shiftY = height < coded.height() ? 1 : 0;
    if (((coded.width() + plane.shiftX) >> plane.shiftX) > width
        || ((coded.height() + plane.shiftY) >> plane.shiftY) > height)
        throw Failure(QStringLiteral("its decoded picture is not the size its boxes give"));
    return plane;
}

// Turns the coded samples into RGB: the luma and colour differences by the file's matrix and
// range, or the colours as they are.
class ColourMatrix {
public:
    ColourMatrix(const heif_color_profile_nclx* nclx, int bits)
    {
        const int matrix = nclx ? int(nclx->matrix_coefficients) : 6;
        const bool fullRange = !nclx || nclx->full_range_flag;
        m_identity = matrix == matrixIdentity;
        double red = 0.299;
        double blue = 0.114;
        if (matrix == matrixBt709) {
            red = 0.2126;
            blue = 0.0722;
        } else if (matrix == matrixBt2020 || matrix == matrixBt2020Constant) {
            red = 0.2627;
            blue = 0.0593;
        }
        m_redFromCr = float(2 * (1 - red));
        m_blueFromCb = float(2 * (1 - blue));
        m_greenFromCb = float(-2 * (1 - blue) * blue / (1 - red - blue));
        m_greenFromCr = float(-2 * (1 - red) * red / (1 - red - blue));
        const float scale = float(1 << (bits - 8));
        const float top = float((1 << bits) - 1);
        m_lumaOffset = fullRange ? 0 : 16 * scale;
        m_lumaRange = fullRange ? top : 219 * scale;
        m_chromaOffset = float(1 << (bits - 1));
        m_chromaRange = fullRange ? top : 224 * scale;
        m_colourRange = top;
    }

    QRgba64 rgb(float first, float second, float third) const
    {
        if (m_identity)
            return pixel(third / m_colourRange, first / m_colourRange, second / m_colourRange);
        const float luma = (first - m_lumaOffset) / m_lumaRange;
        const float cb = (second - m_chromaOffset) / m_chromaRange;
        const float cr = (third - m_chromaOffset) / m_chromaRange;
        return pixel(luma + m_redFromCr * cr, luma + m_greenFromCb * cb + m_greenFromCr * cr,
            luma + m_blueFromCb * cb);
    }

    QRgba64 grey(float luma) const
    {
        const float level = (luma - m_lumaOffset) / m_lumaRange;
        return pixel(level, level, level);
    }

private:
    static QRgba64 pixel(float red, float green, float blue)
    {
        const auto level
            = [](float value) { return quint16(std::clamp(value, 0.0f, 1.0f) * 65535.0f + 0.5f); };
        return qRgba64(level(red), level(green), level(blue), 65535);
    }

    bool m_identity = false;
    float m_redFromCr = 0;
    float m_blueFromCb = 0;
    float m_greenFromCb = 0;
    float m_greenFromCr = 0;
    float m_lumaOffset = 0;
    float m_lumaRange = 255;
    float m_chromaOffset = 128;
    float m_chromaRange = 255;
    float m_colourRange = 255;
};

} // namespace

QImage readHeifScaled(const uchar* data, qint64 length, const QSize& size, const std::atomic_bool* cancelled)
{
    HeifLayout layout;
    {
        QBuffer file;
        file.setData(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(length)));
        file.open(QIODevice::ReadOnly);
        layout = readHeifLayout(file);
    }
    if (layout.size.isEmpty())
        throw Failure(QStringLiteral("its boxes give no size"));
    const Owned<heif_context> context(heif_context_alloc());
    if (!context)
        throw Failure(QStringLiteral("The HEIF reader cannot be made."));
    // Whatever a damaged file's boxes say besides, no picture much larger than the one checked: a
    // tile may be padded to whole coding blocks past the picture's edge.
    heif_context_set_maximum_image_size_limit(
        context.get(), std::max(layout.size.width(), layout.size.height()) + largestCodingBlock);
    check(heif_context_read_from_memory_without_copy(context.get(), data, size_t(length), nullptr),
        "its boxes are damaged");
    heif_image_handle* handleData = nullptr;
    check(heif_context_get_primary_image_handle(context.get(), &handleData), "it has no main picture");
    const Owned<heif_image_handle> handle(handleData);
    if (QSize(heif_image_handle_get_ispe_width(handle.get()), heif_image_handle_get_ispe_height(handle.get()))
        != layout.size)
        throw Failure(QStringLiteral("its boxes do not agree on its size"));
    if (isCancelled(cancelled))
        throw Failure(QStringLiteral("the reading was abandoned"));

    // In the planes it is coded in: RGB would take twice the memory of 4:2:0. The turn is made
    // at the size shown. A coding of unknown planes is left to the library.
    const Owned<heif_decoding_options> options(heif_decoding_options_alloc());
    options->ignore_transformations = 1;
    options->convert_hdr_to_8bit = 0;
    heif_image* imageData = nullptr;
    const heif_colorspace codedColours = layout.chroma < 0 ? heif_colorspace_undefined
        : layout.chroma == 0                               ? heif_colorspace_monochrome
                                                           : heif_colorspace_YCbCr;
    const heif_chroma codedChroma = layout.chroma < 0 ? heif_chroma_undefined : heif_chroma(layout.chroma);
    check(heif_decode_image(handle.get(), &imageData, codedColours, codedChroma, options.get()),
        "its picture data is damaged");
    const Owned<heif_image> image(imageData);
    if (isCancelled(cancelled))
        throw Failure(QStringLiteral("the reading was abandoned"));
    // Some writers give the size turned.
    const QSize coded(heif_image_get_primary_width(image.get()), heif_image_get_primary_height(image.get()));
    if (coded != layout.size && coded != layout.size.transposed())
        throw Failure(QStringLiteral("its decoded picture is not the size its boxes give"));

    heif_color_profile_nclx* nclxData = nullptr;
    if (heif_image_get_nclx_color_profile(image.get(), &nclxData).code != heif_error_Ok)
        heif_image_handle_get_nclx_color_profile(handle.get(), &nclxData);
    const Owned<heif_color_profile_nclx> nclx(nclxData);

    const heif_colorspace colours = heif_image_get_colorspace(image.get());
    const heif_chroma chroma = heif_image_get_chroma_format(image.get());
    std::vector<Plane> planes;
    if (colours == heif_colorspace_YCbCr
        && (chroma == heif_chroma_420 || chroma == heif_chroma_422 || chroma == heif_chroma_444)) {
        for (heif_channel channel : { heif_channel_Y, heif_channel_Cb, heif_channel_Cr })
            planes.push_back(planeOf(image.get(), channel, coded));
    } else if (colours == heif_colorspace_RGB && chroma == heif_chroma_444) {
        // Green first, as the identity matrix stores them.
        for (heif_channel channel : { heif_channel_G, heif_channel_B, heif_channel_R })
            planes.push_back(planeOf(image.get(), channel, coded));
    } else if (colours == heif_colorspace_monochrome) {
        planes.push_back(planeOf(image.get(), heif_channel_Y, coded));
    } else {
        throw Failure(QStringLiteral("its colours are coded in a way this program does not read"));
    }
    heif_color_profile_nclx identity {};
    identity.matrix_coefficients = heif_matrix_coefficients(matrixIdentity);
    identity.full_range_flag = 1;
    const ColourMatrix matrix(colours == heif_colorspace_RGB ? &identity : nclx.get(), planes[0].bits);
    std::optional<Plane> alpha;
    if (heif_image_has_channel(image.get(), heif_channel_Alpha))
        alpha = planeOf(image.get(), heif_channel_Alpha, coded);
    const float alphaTop = alpha ? float((1 << alpha->bits) - 1) : 1.0f;

    AreaShrinker shrinker(coded, AreaShrinker::resultSize(coded, size.isValid() ? size : coded));
    std::vector<QRgba64> row(size_t(coded.width()));
    for (int y = 0; y < coded.height(); ++y) {
        if (isCancelled(cancelled))
            throw Failure(QStringLiteral("the reading was abandoned"));
        for (int x = 0; x < coded.width(); ++x) {
            QRgba64 pixel = planes.size() == 1
                ? matrix.grey(planes[0].at(x, y))
                : matrix.rgb(planes[0].at(x, y), planes[1].at(x, y), planes[2].at(x, y));
            if (alpha)
                pixel.setAlpha(quint16(alpha->at(x, y) / alphaTop * 65535.0f + 0.5f));
            row[size_t(x)] = pixel;
        }
        shrinker.addRow(y, row.data());
    }
    QImage shrunk = shrinker.deepResult();
    shrunk.setColorSpace(colourSpaceOf(handle.get(), nclx.get()));
    return shrunk;
}
