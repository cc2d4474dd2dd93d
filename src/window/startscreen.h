#pragma once

#include <QByteArray>
#include <QtGlobal>

// The screen's resolution as Qt will give it to the window, guessed before the application exists
// so that the picture can start decoding at the size the window will show it.
struct StartScreen {
    // The logical dots per inch the layout is sized by.
    int logicalDpi = 96;
    // Device pixels to each logical one.
    qreal pixelRatio = 1;
};

// What Qt sizes its screens by: its scaling variables, as set, and the platform's own dots per inch
// (on X11 the Xft.dpi resource; 0 when unset).
struct StartScreenEnvironment {
    QByteArray fontDpi; // QT_FONT_DPI
    QByteArray enableScaling; // QT_ENABLE_HIGHDPI_SCALING
    QByteArray roundingPolicy; // QT_SCALE_FACTOR_ROUNDING_POLICY
    QByteArray screenScaleFactors; // QT_SCREEN_SCALE_FACTORS
    QByteArray scaleFactor; // QT_SCALE_FACTOR
    int platformDpi = 0;

    // The process's variables, and the X server's resources when Qt will run on X11.
    static StartScreenEnvironment ofProcess();
};

// The screen as Qt 6 works it out from the environment. A screen scale factor named for one screen
// is left out, as which screen the window lands on is not known yet; a wrong guess costs only the
// early decoding, as the window then decodes at its own size.
StartScreen guessStartScreen(const StartScreenEnvironment& environment);
