/*
 * Converts point sizes to fixed-point sizes and applies a wanted style to a caption in header
 * order. When a later attribute is refused, the caption keeps the ones already taken.
 */
#include "core/captionstyle.h"

#include "core/failure.h"

#include <cmath>

FontSize FontSize::fromPoints(double points)
{
    // Far beyond any size a caption takes, and still exact as a whole number of ten-thousandths.
    constexpr double largestHeld = 1e12;
    // NaN, infinity and magnitudes past 1e12 give size 0, which restyle refuses. Within range,
    // 14.25 rounds to 142500.
    if (!std::isfinite(points) || std::abs(points) > largestHeld)
        return FontSize();
    return fromTenThousandths(qint64(std::llround(points * 10000.0)));
}

void restyle(CaptionStyle& caption, const CaptionStyle& wanted)
{
    if (wanted.faceName.trimmed().isEmpty())
        throw Failure(QStringLiteral("A caption's font needs a face name."));
    if (wanted.size.tenThousandths() <= 0
        || wanted.size.tenThousandths() > CaptionStyle::largestSize.tenThousandths()) {
        // The face is taken before the throw, so a 0-point request leaves the new face with the
        // old size.
        caption.faceName = wanted.faceName;
        throw Failure(QStringLiteral("The font size %1 is outside 0 to %2 points.")
                          .arg(wanted.size.points())
                          .arg(CaptionStyle::largestSize.points()));
    }
    if (!isValidColorValue(wanted.foreColor)) {
        // Everything but the colour is taken, so the caption keeps its old colour.
        const ColorValue kept = caption.foreColor;
        caption = wanted;
        caption.foreColor = kept;
        throw Failure(QStringLiteral("%1 is not a colour value.").arg(wanted.foreColor));
    }
    caption = wanted;
}
