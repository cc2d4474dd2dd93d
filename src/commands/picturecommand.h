#pragma once

#include <QString>

#include <functional>

class CommonDialog;
struct WindowState;

// The picture dialog's filter: four description and pattern pairs, joined by vertical bars.
QString pictureFilter();

// Starts loading a file into the photograph; the picture may come after it returns.
using PictureRequest = std::function<void(const QString& fileName)>;

// Double-click on the photograph: the file chosen in the open dialog replaces it. The photograph
// is emptied before the file is loaded, so a file that does not load leaves none. CancelError and
// Flags are left as the last command set them. Any failure ends it quietly.
void changePicture(WindowState& state, CommonDialog& dialog, const PictureRequest& loadPicture);
