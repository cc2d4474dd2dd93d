#pragma once

#include "core/colorvalue.h"

#include <QColor>

class QPalette;

// The colour shown for a value; system colours are taken from the palette.
QColor toQColor(ColorValue value, const QPalette& palette);

// The RGB colour value of a colour; its alpha is dropped.
ColorValue fromQColor(const QColor& color);
