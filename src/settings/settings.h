#pragma once

#include "core/picture.h"
#include "core/windowstate.h"

#include <QString>

// Reads the settings file and applies it, in order, to the dialog record, Label1, Label2
// and the picture. Stops quietly at the first failure, keeping what it applied; always returns.
void LoadSettings(WindowState& state, const QString& path, const PictureLoader& loadPicture);

// Writes the eight-line settings file from Label1's style and the dialog record's FileName.
// The old file is replaced only by a complete new one; throws a Failure saying why it could not.
void SaveSettings(const WindowState& state, const QString& path);
