/*
 * Builds a caption style from the record's font fields and Color; the one-argument form first
 * rounds the float FontSize to ten-thousandths.
 */
#include "core/dialogrecord.h"

CaptionStyle captionStyleOf(const DialogRecord& record)
{
    return captionStyleOf(record, FontSize::fromPoints(double(record.FontSize)));
}

CaptionStyle captionStyleOf(const DialogRecord& record, FontSize size)
{
    return CaptionStyle { record.FontName, size, record.FontBold, record.FontItalic, record.FontUnderline,
        record.FontStrikethru, record.Color };
}
