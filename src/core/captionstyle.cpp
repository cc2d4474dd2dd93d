#include "captionstyle.h"

#include "failure.h"

#include <cmath>

FontSize FontSize::fromPoints(double points)
{
    return fromTenThousandths(qint64(std::llround(points * 10000.0)));
}

void CaptionStyle::setFaceName(const QString& name)
{
    if (name.trimmed().isEmpty())
        throw Failure(QStringLiteral("A caption's font needs a face name."));
    m_faceName = name;
}

void CaptionStyle::setSize(double points)
{
    if (!std::isfinite(points) || points <= 0.0 || points > largestSize)
        throw Failure(QStringLiteral("The font size %1 is outside 0 to %2 points.").arg(points).arg(largestSize));
    const FontSize size = FontSize::fromPoints(points);
    if (size.tenThousandths() == 0)
        throw Failure(QStringLiteral("The font size %1 is too small to show.").arg(points));
    m_size = size;
}

void CaptionStyle::setForeColor(ColorValue color)
{
    if (!isValidColorValue(color))
        throw Failure(QStringLiteral("%1 is not a colour value.").arg(color));
    m_foreColor = color;
}
