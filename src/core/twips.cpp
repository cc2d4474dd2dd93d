#include "core/twips.h"

int twipsToPixels(int twips, int dotsPerInch)
{
    // Integer arithmetic, so that the half pixel is exact; the floor keeps negative places
    // rounding the same way.
    const qint64 doubled = 2 * qint64(twips) * dotsPerInch + twipsPerInch;
    const qint64 divisor = 2 * qint64(twipsPerInch);
    return int(doubled >= 0 ? doubled / divisor : -((-doubled + divisor - 1) / divisor));
}

QRect twipsToPixels(const QRect& twips, int dotsPerInchX, int dotsPerInchY)
{
    const int left = twipsToPixels(twips.x(), dotsPerInchX);
    const int top = twipsToPixels(twips.y(), dotsPerInchY);
    const int right = twipsToPixels(twips.x() + twips.width(), dotsPerInchX);
    const int bottom = twipsToPixels(twips.y() + twips.height(), dotsPerInchY);
    return QRect(left, top, right - left, bottom - top);
}
