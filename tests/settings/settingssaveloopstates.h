#pragma once

#include "core/windowstate.h"
#include "settings/settings.h"

// The two states that settingssaveloop saves in turn: different in every line, and the second
// large enough that its file takes more than one write to the disk's pages.
inline WindowState savedStateA()
{
    return WindowState {};
}

inline WindowState savedStateB()
{
    WindowState state;
    state.Label1.style.faceName = QStringLiteral("DejaVu Sans");
    state.Label1.style.size = FontSize::fromPoints(9.75);
    state.Label1.style.bold = false;
    state.Label1.style.italic = true;
    state.Label1.style.underline = true;
    state.Label1.style.strikethrough = true;
    state.Label1.style.foreColor = 0x00FF00;
    state.CommonDialog1.FileName
        = QStringLiteral("/pictures/") + QString(9000, u'写') + QStringLiteral(".jpg");
    return state;
}
