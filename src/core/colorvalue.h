#pragma once

#include <QColor>
#include <QtGlobal>

class QPalette;

// A colour as the settings file and the captions hold it: 0x00BBGGRR for an RGB colour,
// 0x80000000 + n for system colour n.
using ColorValue = qint32;

constexpr ColorValue systemColor(int index) { return ColorValue(0x80000000u | quint32(index)); }

constexpr ColorValue windowBackgroundColor = systemColor(5);
constexpr ColorValue windowTextColor = systemColor(8);
constexpr ColorValue buttonFaceColor = systemColor(15);

bool isSystemColor(ColorValue value);

// True for an RGB colour and for a system colour this platform can show.
bool isValidColorValue(ColorValue value);

// The colour shown for a value; system colours are taken from the palette.
QColor toQColor(ColorValue value, const QPalette& palette);

// The RGB colour value of a colour; its alpha is dropped.
ColorValue fromQColor(const QColor& color);
