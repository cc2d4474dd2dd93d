/*
 * Builds a caption's QFont from its style's face name, point size, bold, italic, underline and
 * strikethrough.
 */
#include "window/captionfont.h"

QFont captionFont(const CaptionStyle& style)
{
    QFont font(style.faceName);
    font.setPointSizeF(style.size.points());
    // Only two weights: bold gives Bold, anything else Normal.
    font.setWeight(style.bold ? QFont::Bold : QFont::Normal);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    font.setStrikeOut(style.strikethrough);
    return font;
}
