#include "screen/screencolor.h"

#include <QPalette>

#include <array>

namespace {

struct SystemColor {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// System colour indices 0 to 24 as the desktop palette shows them.
constexpr std::array<SystemColor, systemColorCount> systemColors { {
    { QPalette::Active, QPalette::Dark }, // 0 scroll bars
    { QPalette::Active, QPalette::Window }, // 1 desktop
    { QPalette::Active, QPalette::Highlight }, // 2 active title bar
    { QPalette::Inactive, QPalette::Highlight }, // 3 inactive title bar
    { QPalette::Active, QPalette::Window }, // 4 menu bar
    { QPalette::Active, QPalette::Base }, // 5 window background
    { QPalette::Active, QPalette::Shadow }, // 6 window frame
    { QPalette::Active, QPalette::WindowText }, // 7 menu text
    { QPalette::Active, QPalette::Text }, // 8 window text
    { QPalette::Active, QPalette::HighlightedText }, // 9 active title bar text
    { QPalette::Active, QPalette::Mid }, // 10 active border
    { QPalette::Inactive, QPalette::Mid }, // 11 inactive border
    { QPalette::Active, QPalette::Dark }, // 12 application workspace
    { QPalette::Active, QPalette::Highlight }, // 13 highlight
    { QPalette::Active, QPalette::HighlightedText }, // 14 highlighted text
    { QPalette::Active, QPalette::Button }, // 15 button face (3-D face)
    { QPalette::Active, QPalette::Dark }, // 16 button shadow
    { QPalette::Disabled, QPalette::Text }, // 17 grey text
    { QPalette::Active, QPalette::ButtonText }, // 18 button text
    { QPalette::Inactive, QPalette::HighlightedText }, // 19 inactive title bar text
    { QPalette::Active, QPalette::Light }, // 20 3-D highlight
    { QPalette::Active, QPalette::Shadow }, // 21 3-D dark shadow
    { QPalette::Active, QPalette::Midlight }, // 22 3-D light
    { QPalette::Active, QPalette::ToolTipText }, // 23 tool tip text
    { QPalette::Active, QPalette::ToolTipBase }, // 24 tool tip background
} };

} // namespace

QColor toQColor(ColorValue value, const QPalette& palette)
{
    if (isSystemColor(value)) {
        const int index = systemColorIndex(value);
        if (index >= systemColorCount)
            return QColor(Qt::black);
        const SystemColor& entry = systemColors[size_t(index)];
        return palette.color(entry.group, entry.role);
    }
    const quint32 rgb = quint32(value);
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

ColorValue fromQColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return ColorValue(quint32(rgb.red()) | (quint32(rgb.green()) << 8) | (quint32(rgb.blue()) << 16));
}
