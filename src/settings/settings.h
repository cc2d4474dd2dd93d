#pragma once

#include "core/picture.h"
#include "core/windowstate.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// The settings file's bytes as read, or nothing when it could not be read. The start reads the file
// once and hands the reading on, so the picture started early and the window apply the same file.
using SettingsRead = std::optional<QByteArray>;

// Reads the settings file, opened and closed within the call; never throws.
SettingsRead readSettings(const QString& path) noexcept;

// Applies a reading of the settings file, in order, to the dialog record, Label1, Label2 and the
// picture. Stops quietly at the first failure, keeping what it applied; always returns.
void LoadSettings(WindowState& state, const SettingsRead& settings, const PictureLoader& loadPicture);

// Reads the settings file and applies it.
void LoadSettings(WindowState& state, const QString& path, const PictureLoader& loadPicture);

// Puts a settings file's bytes in place, or leaves the old file and throws saying why. The program
// writes with writeSettingsFile(); tests give one that fails their own way.
using SettingsWriter = std::function<void(const QString& path, const QByteArray& bytes)>;

// The eight-line settings file of Label1's style and the dialog record's FileName, as bytes.
QByteArray settingsBytes(const WindowState& state);

// Writes the settings file of the state. The old file is replaced only by a complete new one;
// throws a Failure saying why it could not.
void SaveSettings(const WindowState& state, const QString& path);
void SaveSettings(const WindowState& state, const QString& path, const SettingsWriter& write);

// Saves each choice as it is made, so that a session that ends without a close (the display
// gone, a crash, a power cut) loses nothing. Writes only when the file would change.
class ChoiceSaving {
public:
    // What the file holds from now on, as far as the program knows: the state just loaded.
    void remember(const WindowState& state) { m_fileBytes = settingsBytes(state); }

    // Writes the state's settings file when it differs from what the file holds. A failure says
    // nothing and keeps the old file: the close tries again and tells the user. Gives whether
    // the file now holds the state.
    bool save(const WindowState& state, const QString& path, const SettingsWriter& write) noexcept;

private:
    QByteArray m_fileBytes;
};
