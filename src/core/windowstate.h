#pragma once

#include "core/captionstyle.h"
#include "core/dialogrecord.h"
#include "core/picture.h"

#include <QString>

// A caption: its text and its style.
struct Label {
    QString Caption;
    CaptionStyle style;
};

// Everything in the clock window that changes while it runs: the one copy, which the window
// draws and the handlers and commands change.
struct WindowState {
    Label Label1 { QStringLiteral("00:00:00"), {} };
    Label Label2 { QStringLiteral("Happy Day"), {} };
    Picture Image1Picture;
    DialogRecord CommonDialog1;
};
