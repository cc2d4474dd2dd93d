#pragma once

#include <QtGlobal>

// A colour as the settings file and the captions hold it: 0x00BBGGRR for an RGB colour,
// 0x80000000 + n for system colour n.
using ColorValue = qint32;

// System colours 0 to 24 are the desktop's own; no others exist.
constexpr int systemColorCount = 25;

constexpr ColorValue systemColor(int index)
{
    return ColorValue(0x80000000u | quint32(index));
}

constexpr ColorValue windowTextColor = systemColor(8);
constexpr ColorValue buttonFaceColor = systemColor(15);

constexpr bool isSystemColor(ColorValue value)
{
    return value < 0;
}

// The n of system colour n.
constexpr int systemColorIndex(ColorValue value)
{
    return int(quint32(value) & 0x7FFFFFFFu);
}

// True for an RGB colour and for a system colour this platform can show.
constexpr bool isValidColorValue(ColorValue value)
{
    return isSystemColor(value) ? systemColorIndex(value) < systemColorCount : value <= 0x00FFFFFF;
}
