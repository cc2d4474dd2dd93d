#pragma once

#include "core/colorvalue.h"

#include <QString>

// A font size in points, held as a fixed-point decimal with four places (14.25 is exact).
class FontSize {
public:
    constexpr FontSize() = default;
    static constexpr FontSize fromTenThousandths(qint64 value)
    {
        FontSize size;
        size.m_tenThousandths = value;
        return size;
    }
    // Rounds to the nearest ten-thousandth of a point; a number too large to hold, or none, gives 0.
    static FontSize fromPoints(double points);

    constexpr qint64 tenThousandths() const { return m_tenThousandths; }
    double points() const { return double(m_tenThousandths) / 10000.0; }
    friend constexpr bool operator==(FontSize, FontSize) = default;

private:
    qint64 m_tenThousandths = 0;
};

// The font and colour that the two captions share, copied and compared as one value.
struct CaptionStyle {
    static constexpr FontSize largestSize = FontSize::fromTenThousandths(2048 * 10000);

    QString faceName = QStringLiteral("ＭＳ ゴシック");
    FontSize size = FontSize::fromTenThousandths(142500);
    bool bold = true;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
    ColorValue foreColor = windowTextColor;

    friend bool operator==(const CaptionStyle&, const CaptionStyle&) = default;
};

// Gives a caption a new style. Its font takes the attributes in the order above and refuses an
// empty face name, a size outside 0 to largestSize points and a colour that is none; a refusal
// ends the change with a Failure, and the caption keeps the attributes it took before it.
void restyle(CaptionStyle& caption, const CaptionStyle& wanted);
