#pragma once

#include <QColorSpace>
#include <QRgba64>

#include <libheif/heif.h>

namespace HeifReading {

// The colours the file names: its ICC profile, else the primaries and curve of its colour
// information. Invalid for what cannot be converted: shown as coded.
QColorSpace colourSpaceOf(heif_image_handle* handle, const heif_color_profile_nclx* nclx);

// Brings a high dynamic range picture's light to the standard range's, as its standard grade
// would: the reference white of BT.2408 (203 cd/m²) becomes the screen's white, and the light above
// it, up to the picture's brightest, is rolled off by the EETF of BT.2390 in the PQ domain.
class ToneMapping {
public:
    ToneMapping(int transfer, double brightest);

    bool isActive() const;
    // The coded values of a pixel (0 to 1) as linear light relative to the screen's white.
    void apply(float& red, float& green, float& blue) const;

private:
    // A PQ value through the EETF's Hermite spline, as linear light relative to the white.
    double rolledOff(double pq) const;

    int m_transfer = 0;
    double m_sourceTop = 1;
    double m_kneeStart = 1;
    double m_target = 1;
};

// The tone mapping of a decoded high dynamic range picture by its curve and brightest light,
// inactive for any other.
ToneMapping toneMappingOf(const heif_image* image, const heif_color_profile_nclx* nclx);

// The colours shown for a pixel's levels (0 to 1): as they are, or tone-mapped.
QRgba64 pixelOf(const ToneMapping& toneMapping, float red, float green, float blue);

} // namespace HeifReading
