#include "settings/settings.h"

#include "core/failure.h"
#include "settings/settingsfile.h"
#include "settings/settingslines.h"
#include "settings/settingstext.h"

#include <QLocale>

#include <exception>

namespace {

// A path may hold a line break on this platform, but a line of the file cannot: written as it
// is, it would make a ninth line and the next start would apply nothing. Losing that one path
// keeps the other seven settings.
QString pathLine(const QString& path)
{
    return path.contains(u'\n') || path.contains(u'\r') ? QString() : path;
}

} // namespace

SettingsRead readSettings(const QString& path) noexcept
{
    try {
        return readSettingsFile(path);
    } catch (...) {
        // A missing or damaged file is no error: the start goes on without it.
        return std::nullopt;
    }
}

void LoadSettings(WindowState& state, const QString& path, const PictureLoader& loadPicture)
{
    LoadSettings(state, readSettings(path), loadPicture);
}

void LoadSettings(WindowState& state, const SettingsRead& settings, const PictureLoader& loadPicture)
{
    if (!settings)
        return;
    try {
        const QLocale locale;
        const SettingsCells cells = readSettingsCells(*settings);

        DialogRecord& record = state.CommonDialog1;
        record.FontName = cellText(cells[FaceNameLine]);
        record.FontSize = cellSingle(cells[FontSizeLine], locale);
        record.FontBold = cellBoolean(cells[BoldLine]);
        record.FontItalic = cellBoolean(cells[ItalicLine]);
        record.FontUnderline = cellBoolean(cells[UnderlineLine]);
        record.FontStrikethru = cellBoolean(cells[StrikethroughLine]);
        record.Color = cellInt32(cells[ForeColorLine]);
        record.FileName = cellText(cells[PicturePathLine]);

        // The captions take the size as read, which keeps all four of its places.
        const CaptionStyle style
            = captionStyleOf(record, FontSize::fromPoints(cellNumber(cells[FontSizeLine], locale)));
        restyle(state.Label1.style, style);
        restyle(state.Label2.style, style);

        state.Image1Picture = loadPicture(cellText(cells[PicturePathLine]));
    } catch (const std::exception&) {
        // A missing or damaged file, or anything else that goes wrong, ends the load quietly;
        // what was applied stays, and the start goes on.
    }
}

QByteArray settingsBytes(const WindowState& state)
{
    const CaptionStyle& style = state.Label1.style;
    SettingsLines lines;
    lines[FaceNameLine] = style.faceName;
    lines[FontSizeLine] = sizeText(style.size, QLocale());
    lines[BoldLine] = booleanText(style.bold);
    lines[ItalicLine] = booleanText(style.italic);
    lines[UnderlineLine] = booleanText(style.underline);
    lines[StrikethroughLine] = booleanText(style.strikethrough);
    lines[ForeColorLine] = colorText(style.foreColor);
    lines[PicturePathLine] = pathLine(state.CommonDialog1.FileName);
    return settingsFileBytes(lines);
}

void SaveSettings(const WindowState& state, const QString& path)
{
    SaveSettings(state, path, writeSettingsFile);
}

void SaveSettings(const WindowState& state, const QString& path, const SettingsWriter& write)
{
    write(path, settingsBytes(state));
}

bool ChoiceSaving::save(const WindowState& state, const QString& path, const SettingsWriter& write) noexcept
{
    try {
        QByteArray bytes = settingsBytes(state);
        if (bytes == m_fileBytes)
            return true;
        write(path, bytes);
        m_fileBytes = std::move(bytes);
        return true;
    } catch (...) {
        return false;
    }
}
