#pragma once

#include "settings.h"
#include "windowstate.h"

// The two states that settingssaveloop saves in turn: different in every line, and the second
// large enough that its file takes more than one write to the disk's pages.
inline WindowState savedStateA()
{
    return WindowState {};
}

inline WindowState savedStateB()
{
    WindowState state;
    state.Label1.style.setFaceName(QStringLiteral("DejaVu Sans"));
    state.Label1.style.setSize(9.75);
    state.Label1.style.setBold(false);
    state.Label1.style.setItalic(true);
    state.Label1.style.setUnderline(true);
    state.Label1.style.setStrikethrough(true);
    state.Label1.style.setForeColor(0x00FF00);
    state.CommonDialog1.FileName
        = QStringLiteral("/pictures/") + QString(9000, u'写') + QStringLiteral(".jpg");
    return state;
}
