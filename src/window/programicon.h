#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

// One of the program's icons compiled into it, read by libpng: Qt's own reader would first make
// its list of image plugins, some twelve milliseconds of the start's processor time. A null image
// when the resource is missing or no PNG.
QImage programIconImage(const QString& resource);

// The window's icon at 16, 32 and 48 pixels.
QIcon programIcon();
