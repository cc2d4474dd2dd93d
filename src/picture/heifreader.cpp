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
#include <array>
#include <cmath>
#include <malloc.h>
#include <memory>
#include <optional>
#include <vector>

namespace {

// The codes of ITU-T H.273 that the file's colour information uses.
constexpr int transferGamma22 = 4;
constexpr int transferGamma28 = 5;
constexpr int transferLinear = 8;
constexpr int transferPq = 16;
constexpr int transferHlg = 18;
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
    case transferPq:
    case transferHlg:
        // Tone-mapped to linear light of the standard range as the planes are read.
        transfer = QColorSpace::TransferFunction::Linear;
        break;
    default:
        return {};
    }
    if (int(nclx->color_primaries) == primariesBt709 || int(nclx->color_primaries) == 2)
        return QColorSpace(QColorSpace::Primaries::SRgb, transfer, gamma);
    return QColorSpace(QPointF(nclx->color_primary_white_x, nclx->color_primary_white_y),
        QPointF(nclx->color_primary_red_x, nclx->color_primary_red_y),
        QPointF(nclx->color_primary_green_x, nclx->color_primary_green_y),
        QPointF(nclx->color_primary_blue_x, nclx->color_primary_blue_y), transfer, gamma);
}

// One plane of the decoded picture: samples of 8 bits, or of up to 16 in two bytes, as a level
// from 0 to 1.
struct Plane {
    const uint8_t* data = nullptr;
    int stride = 0;
    int bits = 8;
    float top = 255;

    float at(int x, int y) const
    {
        const uint8_t* row = data + qsizetype(y) * stride;
        return (bits > 8 ? float(reinterpret_cast<const uint16_t*>(row)[x]) : float(row[x])) / top;
    }
};

Plane planeOf(const heif_image* image, heif_channel channel, const QSize& coded)
{
    Plane plane;
    plane.data = heif_image_get_plane_readonly(image, channel, &plane.stride);
    plane.bits = heif_image_get_bits_per_pixel_range(image, channel);
    const int width = heif_image_get_width(image, channel);
    const int height = heif_image_get_height(image, channel);
    if (!plane.data || plane.bits < 1 || plane.bits > 16)
        throw Failure(QStringLiteral("its decoded picture is damaged"));
    if (width < coded.width() || height < coded.height())
        throw Failure(QStringLiteral("its decoded picture is not the size its boxes give"));
    plane.top = float((1 << plane.bits) - 1);
    return plane;
}

// Brings a high dynamic range picture's light to the standard range's, as its standard grade
// would: the reference white of BT.2408 (203 cd/m²) becomes the screen's white, and the light above
// it, up to the picture's brightest, is rolled off by the EETF of BT.2390 in the PQ domain.
class ToneMapping {
public:
    ToneMapping(int transfer, double brightest)
        : m_transfer(transfer)
    {
        m_sourceTop = pqOf(brightest);
        const double target = pqOf(referenceWhite) / m_sourceTop;
        m_kneeStart = 1.5 * target - 0.5;
        m_target = target;
    }

    bool isActive() const { return m_transfer == transferPq || m_transfer == transferHlg; }

    // The coded values of a pixel (0 to 1) as linear light relative to the screen's white.
    void apply(float& red, float& green, float& blue) const
    {
        if (m_transfer == transferHlg) {
            // BT.2100's inverse OETF and its OOTF for a display of 1,000 cd/m², system gamma 1.2.
            const double r = hlgScene(red);
            const double g = hlgScene(green);
            const double b = hlgScene(blue);
            const double luminance = 0.2627 * r + 0.6780 * g + 0.0593 * b;
            const double gain = hlgPeak * std::pow(std::max(luminance, 1e-6), 0.2);
            red = float(rolledOff(pqOf(r * gain)));
            green = float(rolledOff(pqOf(g * gain)));
            blue = float(rolledOff(pqOf(b * gain)));
            return;
        }
        red = float(rolledOff(std::clamp<double>(red, 0, 1)));
        green = float(rolledOff(std::clamp<double>(green, 0, 1)));
        blue = float(rolledOff(std::clamp<double>(blue, 0, 1)));
    }

private:
    static constexpr double referenceWhite = 203;
    static constexpr double hlgPeak = 1000;
    // SMPTE ST 2084's constants.
    static constexpr double m1 = 2610.0 / 16384;
    static constexpr double m2 = 2523.0 / 4096 * 128;
    static constexpr double c1 = 3424.0 / 4096;
    static constexpr double c2 = 2413.0 / 4096 * 32;
    static constexpr double c3 = 2392.0 / 4096 * 32;

    static double pqOf(double luminance)
    {
        const double y = std::pow(std::clamp(luminance / 10000, 0.0, 1.0), m1);
        return std::pow((c1 + c2 * y) / (1 + c3 * y), m2);
    }
    static double luminanceOf(double pq)
    {
        const double e = std::pow(std::clamp(pq, 0.0, 1.0), 1 / m2);
        return 10000 * std::pow(std::max(e - c1, 0.0) / (c2 - c3 * e), 1 / m1);
    }
    static double hlgScene(double value)
    {
        constexpr double a = 0.17883277;
        constexpr double b = 0.28466892;
        constexpr double c = 0.55991073;
        value = std::clamp(value, 0.0, 1.0);
        return value <= 0.5 ? value * value / 3 : (std::exp((value - c) / a) + b) / 12;
    }

    // A PQ value through the EETF's Hermite spline, as linear light relative to the white.
    double rolledOff(double pq) const
    {
        double e = std::min(pq / m_sourceTop, 1.0);
        if (e > m_kneeStart && m_kneeStart < 1) {
            const double t = (e - m_kneeStart) / (1 - m_kneeStart);
            const double t2 = t * t;
            const double t3 = t2 * t;
            e = (2 * t3 - 3 * t2 + 1) * m_kneeStart + (t3 - 2 * t2 + t) * (1 - m_kneeStart)
                + (-2 * t3 + 3 * t2) * m_target;
        }
        return std::min(luminanceOf(e * m_sourceTop) / referenceWhite, 1.0);
    }

    int m_transfer = 0;
    double m_sourceTop = 1;
    double m_kneeStart = 1;
    double m_target = 1;
};

// The colours shown for a pixel's levels: as they are, or tone-mapped from a high dynamic range.
QRgba64 pixelOf(const ToneMapping& toneMapping, float red, float green, float blue)
{
    if (toneMapping.isActive())
        toneMapping.apply(red, green, blue);
    const auto level = [](float value) { return quint16(std::clamp(value, 0.0f, 1.0f) * 65535.0f + 0.5f); };
    return qRgba64(level(red), level(green), level(blue), 65535);
}

void abandonIfCancelled(const std::atomic_bool* cancelled)
{
    if (isCancelled(cancelled))
        throw Failure(QStringLiteral("the reading was abandoned"));
}

// A decoded picture's planes, red, green and blue or grey alone, and its alpha plane if any.
struct Decoded {
    Owned<heif_image> image;
    std::vector<Plane> planes;
    std::optional<Plane> alpha;

    QRgba64 pixel(const ToneMapping& toneMapping, int x, int y) const
    {
        const float first = planes[0].at(x, y);
        QRgba64 pixel = planes.size() == 1
            ? pixelOf(toneMapping, first, first, first)
            : pixelOf(toneMapping, first, planes[1].at(x, y), planes[2].at(x, y));
        if (alpha)
            pixel.setAlpha(quint16(alpha->at(x, y) * 65535.0f + 0.5f));
        return pixel;
    }
};

// Decodes the item, cropped and turned by libheif. Asked for no colour space, libheif 1.15 gives
// colours in RGB planes converted by the file's own matrix and range, and grey as coded, whose
// range its own conversion to RGB leaves as it is. The picture may be of its size or, as some
// writers give it, turned.
Decoded decode(heif_image_handle* handle, const QSize& size)
{
    const Owned<heif_decoding_options> options(heif_decoding_options_alloc());
    // libheif's own crop, turn and mirror; a tile has none.
    options->ignore_transformations = 0;
    options->convert_hdr_to_8bit = 0;
    heif_image* imageData = nullptr;
    check(heif_decode_image(
              handle, &imageData, heif_colorspace_undefined, heif_chroma_undefined, options.get()),
        "its picture data is damaged");
    Decoded decoded;
    decoded.image.reset(imageData);
    const heif_image* image = imageData;
    const QSize coded(heif_image_get_primary_width(image), heif_image_get_primary_height(image));
    // Cropped and turned, it is no larger than the picture its boxes give either way.
    const QSize longer = size.expandedTo(size.transposed());
    if (coded.isEmpty() || coded.width() > longer.width() || coded.height() > longer.height()
        || qint64(coded.width()) * coded.height() > qint64(size.width()) * size.height())
        throw Failure(QStringLiteral("its decoded picture is not the size its boxes give"));
    const heif_colorspace colours = heif_image_get_colorspace(image);
    if (colours == heif_colorspace_RGB && heif_image_get_chroma_format(image) == heif_chroma_444) {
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

// The tone mapping of a high dynamic range picture, inactive for any other.
ToneMapping toneMappingOf(const Decoded& decoded, const heif_color_profile_nclx* nclx)
{
    // The picture's brightest light when its file says, else that of the usual mastering display.
    double brightest = 1000;
    if (heif_image_has_content_light_level(decoded.image.get())) {
        heif_content_light_level level {};
        heif_image_get_content_light_level(decoded.image.get(), &level);
        if (level.max_content_light_level > 0)
            brightest = std::clamp<double>(level.max_content_light_level, 400, 10000);
    }
    return ToneMapping(nclx ? int(nclx->transfer_characteristics) : 0, brightest);
}

Owned<heif_color_profile_nclx> nclxOf(const heif_image* image, const heif_image_handle* handle)
{
    // The image's own first, then its item's. On an error libheif still hands over the profile it
    // began, codes it does not know in it.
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

// Reads the file's bytes without a copy; they outlive the context.
Owned<heif_context> contextOf(const uchar* data, qint64 length, int longestSide)
{
    Owned<heif_context> context(heif_context_alloc());
    if (!context)
        throw Failure(QStringLiteral("The HEIF reader cannot be made."));
    // Whatever a damaged file's boxes say besides, no picture much larger than the largest the
    // header checked: a picture may be padded to whole coding blocks past its edge.
    heif_context_set_maximum_image_size_limit(context.get(), longestSide + largestCodingBlock);
    check(heif_context_read_from_memory_without_copy(context.get(), data, size_t(length), nullptr),
        "its boxes are damaged");
    return context;
}

// Whether any two of the tiles' data overlap: each tile is coded apart, and a file whose tiles
// all point at the same data would have its decoder work on far more than the file holds.
bool tilesShareData(const HeifLayout& layout)
{
    std::vector<std::pair<qint64, qint64>> extents;
    for (const HeifItem& tile : layout.tiles)
        for (const HeifItem::Extent& extent : tile.extents)
            // Offsets and lengths are below 2^60; the item data's come before the file's.
            extents.push_back({ extent.offset - (tile.inItemData ? qint64(1) << 61 : 0),
                extent.length < 0 ? qint64(1) << 60 : extent.length });
    std::sort(extents.begin(), extents.end());
    for (size_t i = 1; i < extents.size(); ++i)
        if (extents[i].first - extents[i - 1].first < extents[i - 1].second)
            return true;
    return false;
}

// A grid's tiles, decoded a row of them at a time, each from a file of its own, and the rows
// they make shrunk at once: only a row of tiles is held, however large the grid.
QImage readGrid(const HeifLayout& layout, heif_image_handle* grid, const uchar* data, qint64 length,
    AreaShrinker& shrinker, const std::atomic_bool* cancelled)
{
    const QSize whole = layout.gridSize;
    const QSize tileSize = layout.tileSize;
    // libheif gives the grid the first tile's colours when it names none of its own.
    Owned<heif_color_profile_nclx> nclx = nclxOf(nullptr, grid);
    const QColorSpace colours = colourSpaceOf(grid, nclx.get());
    std::optional<ToneMapping> toneMapping;
    std::array<int, 2> firstCoding {};
    std::vector<QRgba64> row(size_t(whole.width()));
    for (int tileRow = 0; tileRow < layout.rows; ++tileRow) {
        std::vector<Decoded> band;
        for (int column = 0; column < layout.columns; ++column) {
            abandonIfCancelled(cancelled);
            const QByteArray file = heifFileOf(layout.tiles[qsizetype(tileRow) * layout.columns + column],
                data, length, layout.itemData, layout.properties);
            if (file.isEmpty())
                throw Failure(QStringLiteral("its tiles' data lie outside the file"));
            const Owned<heif_context> context = contextOf(reinterpret_cast<const uchar*>(file.constData()),
                file.size(), std::max(tileSize.width(), tileSize.height()));
            heif_image_handle* handleData = nullptr;
            check(heif_context_get_primary_image_handle(context.get(), &handleData), "a tile is damaged");
            const Owned<heif_image_handle> handle(handleData);
            Decoded decoded = decode(handle.get(), tileSize);
            if (QSize(heif_image_get_primary_width(decoded.image.get()),
                    heif_image_get_primary_height(decoded.image.get()))
                != tileSize)
                throw Failure(QStringLiteral("its tiles are not the size their boxes give"));
            const std::array<int, 2> coding { int(decoded.planes.size()), decoded.planes[0].bits };
            if (toneMapping) {
                // Every tile in the planes of the first.
                if (coding != firstCoding)
                    throw Failure(QStringLiteral("its tiles are coded in different ways"));
            } else {
                firstCoding = coding;
                // The curve as the tiles' coding gives it, when the grid names none.
                if (!nclx)
                    nclx = nclxOf(decoded.image.get(), handle.get());
                toneMapping = toneMappingOf(decoded, nclx.get());
            }
            // Tiles have no alpha here; the grid's own alpha would be another grid.
            decoded.alpha.reset();
            band.push_back(std::move(decoded));
        }
        const int top = tileRow * tileSize.height();
        for (int y = top; y < std::min(top + tileSize.height(), whole.height()); ++y) {
            abandonIfCancelled(cancelled);
            for (size_t column = 0; column < band.size(); ++column) {
                const int left = int(column) * tileSize.width();
                const int right = std::min(left + tileSize.width(), whole.width());
                for (int x = left; x < right; ++x)
                    row[size_t(x)] = band[column].pixel(*toneMapping, x - left, y - top);
            }
            shrinker.addRow(y, row.data());
        }
    }
    QImage shrunk = shrinker.deepResult();
    shrunk.setColorSpace(colours);
    return shrunk;
}

} // namespace

QImage readHeifScaled(const uchar* data, qint64 length, const QSize& size, const std::atomic_bool* cancelled)
{
    // libheif's buffers, tens of megabytes for a photograph, go back to the system when the load
    // ends however it ends; glibc would keep them for the process.
    struct GiveMemoryBack {
        ~GiveMemoryBack() { malloc_trim(0); }
    } giveMemoryBack;
    HeifLayout layout;
    {
        QBuffer file;
        file.setData(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(length)));
        file.open(QIODevice::ReadOnly);
        layout = readHeifLayout(file);
    }
    if (layout.size.isEmpty())
        throw Failure(QStringLiteral("its boxes give no size"));
    if (layout.grid && layout.tiles.isEmpty())
        throw Failure(QStringLiteral("its grid of tiles is damaged"));
    if (layout.grid && tilesShareData(layout))
        throw Failure(QStringLiteral("its tiles share their data"));
    const Owned<heif_context> context = contextOf(data, length, layout.longestSide);
    heif_image_handle* handleData = nullptr;
    check(heif_context_get_primary_image_handle(context.get(), &handleData), "it has no main picture");
    const Owned<heif_image_handle> handle(handleData);
    if (QSize(heif_image_handle_get_ispe_width(handle.get()), heif_image_handle_get_ispe_height(handle.get()))
        != layout.size)
        throw Failure(QStringLiteral("its boxes do not agree on its size"));
    abandonIfCancelled(cancelled);
    if (layout.grid) {
        const QSize whole = layout.gridSize;
        AreaShrinker shrinker(whole, AreaShrinker::resultSize(whole, size.isValid() ? size : whole));
        return readGrid(layout, handle.get(), data, length, shrinker, cancelled);
    }

    const Decoded decoded = decode(handle.get(), layout.size);
    abandonIfCancelled(cancelled);
    const QSize coded(heif_image_get_primary_width(decoded.image.get()),
        heif_image_get_primary_height(decoded.image.get()));
    const Owned<heif_color_profile_nclx> nclx = nclxOf(decoded.image.get(), handle.get());
    const ToneMapping toneMapping = toneMappingOf(decoded, nclx.get());

    AreaShrinker shrinker(coded, AreaShrinker::resultSize(coded, size.isValid() ? size : coded));
    std::vector<QRgba64> row(size_t(coded.width()));
    quint16 mostAlpha = 0;
    for (int y = 0; y < coded.height(); ++y) {
        abandonIfCancelled(cancelled);
        for (int x = 0; x < coded.width(); ++x) {
            row[size_t(x)] = decoded.pixel(toneMapping, x, y);
            mostAlpha = std::max(mostAlpha, row[size_t(x)].alpha());
        }
        shrinker.addRow(y, row.data());
    }
    // What libheif could not decode may come out wholly transparent: a picture of nothing.
    if (mostAlpha == 0)
        throw Failure(QStringLiteral("its picture decodes to nothing that shows"));
    QImage shrunk = shrinker.deepResult();
    shrunk.setColorSpace(colourSpaceOf(handle.get(), nclx.get()));
    return shrunk;
}
