#pragma once

#include "settings/settingstext.h"

#include <QByteArray>
#include <QString>

#include <array>

// The lines of the settings file, in file order.
enum SettingsLine : size_t {
    FaceNameLine,
    FontSizeLine,
    BoldLine,
    ItalicLine,
    UnderlineLine,
    StrikethroughLine,
    ForeColorLine,
    PicturePathLine,
    // The file holds exactly this many lines.
    settingsLineCount
};

using SettingsLines = std::array<QString, settingsLineCount>;
using SettingsCells = std::array<SettingsCell, settingsLineCount>;

// The whole file: each line followed by CR LF, encoded as one text.
QByteArray settingsFileBytes(const SettingsLines& lines);

// Splits the file into cells, line 1 into cell 0. A line ends at CR LF, a lone CR or a lone LF;
// cells past the last line stay unset. Throws a Failure on a ninth line, a NUL byte or bytes
// that are no text, before any cell is of use.
SettingsCells readSettingsCells(const QByteArray& bytes);
