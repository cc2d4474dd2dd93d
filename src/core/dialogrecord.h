#pragma once

#include "core/captionstyle.h"
#include "core/colorvalue.h"

#include <QString>

// The remembered properties of the shared dialog object; each keeps its value until set again.
struct DialogRecord {
    bool CancelError = false;
    qint32 Flags = 0;
    QString Filter;
    qint16 FilterIndex = 0;
    QString FileName;
    ColorValue Color = 0;
    QString FontName;
    float FontSize = 8.0f;
    bool FontBold = false;
    bool FontItalic = false;
    bool FontUnderline = false;
    bool FontStrikethru = false;

    friend bool operator==(const DialogRecord&, const DialogRecord&) = default;
};

// The caption style that the record's font properties and Color describe.
CaptionStyle captionStyleOf(const DialogRecord& record);

// The same at a size given apart: a size read as text keeps its four places exactly, which
// the record's single precision may not.
CaptionStyle captionStyleOf(const DialogRecord& record, FontSize size);
