#pragma once

#include "captionstyle.h"
#include "dialogrecord.h"

#include <QImage>
#include <QString>

// A caption: its text and its style.
struct Label {
    QString Caption;
    CaptionStyle style;
};

// Everything in the clock window that changes while it runs. The window draws it;
// the handlers and commands change it.
struct WindowState {
    Label Label1 { QStringLiteral("00:00:00"), {} };
    Label Label2 { QStringLiteral("Happy Day"), {} };
    // Already decoded at the size shown; a null image is the empty picture.
    QImage Image1Picture;
    DialogRecord CommonDialog1;
};
