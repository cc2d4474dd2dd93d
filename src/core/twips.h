#pragma once

#include <QRect>

// Twips, 1/1440 inch: the unit the window's layout is written in, so that it keeps its size on
// paper whatever the screen's resolution; at 96 dots per inch a pixel is 15 twips.
constexpr int twipsPerInch = 1440;

// The length in pixels at dotsPerInch, rounded to the nearest pixel, a half pixel up.
int twipsToPixels(int twips, int dotsPerInch);

// The box in pixels. Its edges are rounded, not its size, so that boxes that meet or line up
// in twips do so in pixels too.
QRect twipsToPixels(const QRect& twips, int dotsPerInchX, int dotsPerInchY);
