/*
 * Turns a HEIF picture's colour information into Qt colours and pixels. colourSpaceOf takes the
 * ICC profile if there is one, else builds a QColorSpace from the nclx primaries and transfer
 * code. For PQ and HLG pictures it names linear light, because toneMappingOf builds a ToneMapping
 * from the content light level and pixelOf passes each pixel through it before rounding to 16-bit
 * channels.
 */
#include "picture/heif/heifcolours.h"

#include "picture/picturemetadata.h"

#include <QPointF>

#include <algorithm>
#include <cmath>

namespace HeifReading {

namespace {

// The codes of ITU-T H.273 that the file's colour information uses.
enum Primaries { primariesBt709 = 1, primariesUnspecified = 2 };
enum Transfer {
    transferBt709 = 1,
    transferUnspecified = 2,
    transferGamma22 = 4,
    transferGamma28 = 5,
    transferBt601 = 6,
    transferLinear = 8,
    transferSrgb = 13,
    transferBt2020TenBits = 14,
    transferBt2020TwelveBits = 15,
    transferPq = 16,
    transferHlg = 18,
};

// BT.2408's reference white and the peak of BT.2100's reference HLG display, in cd/m².
constexpr double referenceWhite = 203;
constexpr double hlgPeak = 1000;
// SMPTE ST 2084's constants.
constexpr double m1 = 2610.0 / 16384;
constexpr double m2 = 2523.0 / 4096 * 128;
constexpr double c1 = 3424.0 / 4096;
constexpr double c2 = 2413.0 / 4096 * 32;
constexpr double c3 = 2392.0 / 4096 * 32;

double pqOf(double luminance)
{
    // Luminance is taken over 10,000 cd/m², so pqOf(10000) is (c1 + c2) / (1 + c3), which is
    // exactly 1.
    const double y = std::pow(std::clamp(luminance / 10000, 0.0, 1.0), m1);
    return std::pow((c1 + c2 * y) / (1 + c3 * y), m2);
}

double luminanceOf(double pq)
{
    const double e = std::pow(std::clamp(pq, 0.0, 1.0), 1 / m2);
    // The floor at zero keeps codes below c1 at black rather than raising a negative number to a
    // power.
    return 10000 * std::pow(std::max(e - c1, 0.0) / (c2 - c3 * e), 1 / m1);
}

double hlgScene(double value)
{
    constexpr double a = 0.17883277;
    constexpr double b = 0.28466892;
    constexpr double c = 0.55991073;
    value = std::clamp(value, 0.0, 1.0);
    // Both branches give 1/12 at 0.5, and the upper one gives 1 at 1, so scene light runs from 0
    // to 1.
    return value <= 0.5 ? value * value / 3 : (std::exp((value - c) / a) + b) / 12;
}

} // namespace

QColorSpace colourSpaceOf(heif_image_handle* handle, const heif_color_profile_nclx* nclx)
{
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
    if (type == heif_color_profile_type_rICC || type == heif_color_profile_type_prof) {
        // A reported size of 0 leaves the profile empty, and an invalid colour space is returned.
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
    case transferBt709:
    // These codes keep Qt's sRGB curve.
    case transferUnspecified:
    case transferBt601:
    case transferSrgb:
    case transferBt2020TenBits:
    case transferBt2020TwelveBits:
        break;
    case transferPq:
    case transferHlg:
        // Tone-mapped to linear light of the standard range as the planes are read.
        transfer = QColorSpace::TransferFunction::Linear;
        break;
    default:
        // An unknown curve gives an invalid space, and the picture is then shown as coded.
        return {};
    }
    // Primaries coded 1 or 2 use Qt's sRGB primaries; any other code uses the chromaticities the
    // profile carries.
    if (int(nclx->color_primaries) == primariesBt709 || int(nclx->color_primaries) == primariesUnspecified)
        return QColorSpace(QColorSpace::Primaries::SRgb, transfer, gamma);
    return QColorSpace(QPointF(nclx->color_primary_white_x, nclx->color_primary_white_y),
        QPointF(nclx->color_primary_red_x, nclx->color_primary_red_y),
        QPointF(nclx->color_primary_green_x, nclx->color_primary_green_y),
        QPointF(nclx->color_primary_blue_x, nclx->color_primary_blue_y), transfer, gamma);
}

ToneMapping::ToneMapping(int transfer, double brightest)
    : m_transfer(transfer)
{
    // With the brightest light at 1000 cd/m², the source top is about 0.752 and the target about
    // 0.772, so the knee starts near 0.658. With the brightest at 203 cd/m², target and knee are
    // both 1 and no spline runs.
    m_sourceTop = pqOf(brightest);
    const double target = pqOf(referenceWhite) / m_sourceTop;
    m_kneeStart = 1.5 * target - 0.5;
    m_target = target;
}

bool ToneMapping::isActive() const
{
    // Any other curve leaves pixels as coded.
    return m_transfer == transferPq || m_transfer == transferHlg;
}

void ToneMapping::apply(float& red, float& green, float& blue) const
{
    if (m_transfer == transferHlg) {
        // BT.2100's inverse OETF and its OOTF for a display of 1,000 cd/m², system gamma 1.2.
        const double r = hlgScene(red);
        const double g = hlgScene(green);
        const double b = hlgScene(blue);
        const double luminance = 0.2627 * r + 0.6780 * g + 0.0593 * b;
        // The floor keeps the gain above zero for black. Scaled to cd/m² and coded as PQ, HLG then
        // takes the same roll-off as PQ.
        const double gain = hlgPeak * std::pow(std::max(luminance, 1e-6), 0.2);
        red = float(rolledOff(pqOf(r * gain)));
        green = float(rolledOff(pqOf(g * gain)));
        blue = float(rolledOff(pqOf(b * gain)));
        return;
    }
    // PQ levels are already in the PQ domain and only need clamping.
    red = float(rolledOff(std::clamp<double>(red, 0, 1)));
    green = float(rolledOff(std::clamp<double>(green, 0, 1)));
    blue = float(rolledOff(std::clamp<double>(blue, 0, 1)));
}

double ToneMapping::rolledOff(double pq) const
{
    // Light above the brightest clips to 1.
    double e = std::min(pq / m_sourceTop, 1.0);
    if (e > m_kneeStart && m_kneeStart < 1) {
        const double t = (e - m_kneeStart) / (1 - m_kneeStart);
        const double t2 = t * t;
        const double t3 = t2 * t;
        // At t = 0 the spline gives the knee and at t = 1 the target, so the curve stays
        // continuous at the knee.
        e = (2 * t3 - 3 * t2 + 1) * m_kneeStart + (t3 - 2 * t2 + t) * (1 - m_kneeStart)
            + (-2 * t3 + 3 * t2) * m_target;
    }
    // The target maps back to 203 cd/m², which gives 1, the screen's white.
    return std::min(luminanceOf(e * m_sourceTop) / referenceWhite, 1.0);
}

ToneMapping toneMappingOf(const heif_image* image, const heif_color_profile_nclx* nclx)
{
    // The picture's brightest light when its file says, else that of the usual mastering display.
    double brightest = 1000;
    if (heif_image_has_content_light_level(image)) {
        heif_content_light_level level {};
        heif_image_get_content_light_level(image, &level);
        // A level of 0 keeps 1000; any other level is held between 400 and 10,000.
        if (level.max_content_light_level > 0)
            brightest = std::clamp<double>(level.max_content_light_level, 400, 10000);
    }
    // Without nclx the transfer is 0, and the mapping is inactive.
    return ToneMapping(nclx ? int(nclx->transfer_characteristics) : 0, brightest);
}

QRgba64 pixelOf(const ToneMapping& toneMapping, float red, float green, float blue)
{
    if (toneMapping.isActive())
        toneMapping.apply(red, green, blue);
    // A level of 0.5 rounds to 32768. Alpha is left opaque here for the caller to set.
    const auto level = [](float value) { return quint16(std::clamp(value, 0.0f, 1.0f) * 65535.0f + 0.5f); };
    return qRgba64(level(red), level(green), level(blue), 65535);
}

} // namespace HeifReading
