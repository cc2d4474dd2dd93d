#pragma once

#include <QString>

#include <functional>
#include <memory>

class QImage;

// A photograph, already decoded at the size it is shown at. It is shared rather than copied,
// and only the window, which draws it, needs to know what an image is. Null is the empty picture.
using Picture = std::shared_ptr<const QImage>;

// Turns a file name into a picture: the empty picture for "", a Failure for a file that is
// missing or no picture it reads.
using PictureLoader = std::function<Picture(const QString& fileName)>;
