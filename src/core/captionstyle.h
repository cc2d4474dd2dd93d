#pragma once

#include "colorvalue.h"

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
    // Rounds to the nearest ten-thousandth of a point.
    static FontSize fromPoints(double points);

    constexpr qint64 tenThousandths() const { return m_tenThousandths; }
    double points() const { return double(m_tenThousandths) / 10000.0; }
    friend constexpr bool operator==(FontSize, FontSize) = default;

private:
    qint64 m_tenThousandths = 0;
};

// The font and colour that the two captions share. Each setter refuses a value the
// caption cannot show by throwing a Failure, as a caption's font object does.
class CaptionStyle {
public:
    static constexpr double largestSize = 2048.0;

    const QString& faceName() const { return m_faceName; }
    FontSize size() const { return m_size; }
    bool bold() const { return m_bold; }
    bool italic() const { return m_italic; }
    bool underline() const { return m_underline; }
    bool strikethrough() const { return m_strikethrough; }
    ColorValue foreColor() const { return m_foreColor; }

    // A caption needs a face to draw with: an empty name is refused.
    void setFaceName(const QString& name);
    // Sizes from above 0 up to largestSize points are taken; others are refused.
    void setSize(double points);
    void setBold(bool on) { m_bold = on; }
    void setItalic(bool on) { m_italic = on; }
    void setUnderline(bool on) { m_underline = on; }
    void setStrikethrough(bool on) { m_strikethrough = on; }
    // RGB colours and the system colours of colorvalue.h are taken; others are refused.
    void setForeColor(ColorValue color);

    friend bool operator==(const CaptionStyle&, const CaptionStyle&) = default;

private:
    QString m_faceName = QStringLiteral("ＭＳ ゴシック");
    FontSize m_size = FontSize::fromTenThousandths(142500);
    bool m_bold = true;
    bool m_italic = false;
    bool m_underline = false;
    bool m_strikethrough = false;
    ColorValue m_foreColor = windowTextColor;
};
