#pragma once

#include "picture/heif/heifcolours.h"

#include <QSize>

#include <libheif/heif.h>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace HeifReading {

// Throws a Failure saying what and libheif's own words, for an error.
void check(const heif_error& error, const char* what);
void abandonIfCancelled(const std::atomic_bool* cancelled);

struct Release {
    void operator()(heif_context* context) const { heif_context_free(context); }
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
    void operator()(heif_image* image) const { heif_image_release(image); }
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
    void operator()(heif_color_profile_nclx* nclx) const { heif_nclx_color_profile_free(nclx); }
};
template <typename T> using Owned = std::unique_ptr<T, Release>;

// A context reading the file's bytes without a copy; they outlive it. It refuses a picture whose
// side is much longer than the longest the boxes give.
Owned<heif_context> contextOf(const uchar* data, qint64 length, int longestSide);
// The main picture of the context.
Owned<heif_image_handle> primaryOf(heif_context* context, const char* what);

// The colour information of the decoded picture, else its item's; null when there is none.
Owned<heif_color_profile_nclx> nclxOf(const heif_image* image, const heif_image_handle* handle);

// One plane of the decoded picture: samples of 8 bits, or of up to 16 in two bytes.
struct Plane {
    const uint8_t* data = nullptr;
    int stride = 0;
    int bits = 8;
    float top = 255;

    // The sample as a level from 0 to 1.
    float at(int x, int y) const
    {
        const uint8_t* row = data + qsizetype(y) * stride;
        return (bits > 8 ? float(reinterpret_cast<const uint16_t*>(row)[x]) : float(row[x])) / top;
    }
};

// A decoded picture's planes, red, green and blue or grey alone, and its alpha plane if any.
struct Decoded {
    Owned<heif_image> image;
    QSize size;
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

// What is asked of the decoder: the colours, or the grey levels of an alpha picture as coded.
enum class Wanted { Colours, Alpha };

// Decodes the item, cropped and turned by libheif, no larger than the size either way.
Decoded decode(heif_image_handle* handle, const QSize& size, Wanted wanted);

} // namespace HeifReading
