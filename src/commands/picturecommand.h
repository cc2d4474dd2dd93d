#pragma once

#include "picture.h"

#include <QString>

class CommonDialog;
struct WindowState;

// The picture dialog's filter: four description and pattern pairs, joined by vertical bars.
QString pictureFilter();

// Double-click on the photograph: the file chosen in the open dialog replaces it. The photograph
// is emptied before the file is loaded, so a file that does not load leaves none. CancelError and
// Flags are left as the last command set them. Any failure ends it quietly.
void changePicture(WindowState& state, CommonDialog& dialog, const PictureLoader& loadPicture);
