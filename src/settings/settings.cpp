#include "settings.h"

#include "failure.h"
#include "settingsfile.h"
#include "settingslines.h"
#include "settingstext.h"

#include <QLocale>

#include <exception>

namespace {

// A caption takes the cells as they were read, converting each by the same rules as the record.
void restyle(CaptionStyle& style, const SettingsCells& cells)
{
    style.setFaceName(cellText(cells[0]));
    style.setSize(cellNumber(cells[1]));
    style.setBold(cellBoolean(cells[2]));
    style.setItalic(cellBoolean(cells[3]));
    style.setUnderline(cellBoolean(cells[4]));
    style.setStrikethrough(cellBoolean(cells[5]));
    style.setForeColor(cellInt32(cells[6]));
}

// A path may hold a line break on this platform, but a line of the file cannot: written as it
// is, it would make a ninth line and the next start would apply nothing. Losing that one path
// keeps the other seven settings.
QString pathLine(const QString& path)
{
    return path.contains(u'\n') || path.contains(u'\r') ? QString() : path;
}

} // namespace

void LoadSettings(WindowState& state, const QString& path, const PictureLoader& loadPicture)
{
    try {
        // The file is closed once read, before anything is applied.
        const SettingsCells cells = readSettingsCells(readSettingsFile(path));

        DialogRecord& record = state.CommonDialog1;
        record.FontName = cellText(cells[0]);
        record.FontSize = cellSingle(cells[1]);
        record.FontBold = cellBoolean(cells[2]);
        record.FontItalic = cellBoolean(cells[3]);
        record.FontUnderline = cellBoolean(cells[4]);
        record.FontStrikethru = cellBoolean(cells[5]);
        record.Color = cellInt32(cells[6]);
        record.FileName = cellText(cells[7]);

        restyle(state.Label1.style, cells);
        restyle(state.Label2.style, cells);

        state.Image1Picture = loadPicture(cellText(cells[7]));
    } catch (const Failure&) {
        // A missing or damaged file ends the load quietly; what was applied stays.
    } catch (const std::exception&) {
        // Whatever else goes wrong, the start goes on.
    }
}

void SaveSettings(const WindowState& state, const QString& path)
{
    const CaptionStyle& style = state.Label1.style;
    const SettingsLines lines {
        style.faceName(),
        sizeText(style.size(), QLocale()),
        booleanText(style.bold()),
        booleanText(style.italic()),
        booleanText(style.underline()),
        booleanText(style.strikethrough()),
        colorText(style.foreColor()),
        pathLine(state.CommonDialog1.FileName),
    };
    writeSettingsFile(path, settingsFileBytes(lines));
}
