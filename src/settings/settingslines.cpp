/*
 * Turns the settings lines into the file's bytes and back: writing ends each line with CR LF and
 * encodes the whole text once, while reading refuses NUL bytes, decodes and splits the text into
 * cells.
 */
#include "settings/settingslines.h"

#include "core/failure.h"
#include "settings/settingsencoding.h"

QByteArray settingsFileBytes(const SettingsLines& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return encodeSettingsText(text);
}

SettingsCells readSettingsCells(const QByteArray& bytes)
{
    if (bytes.contains('\0'))
        throw Failure(QStringLiteral("The settings file holds a NUL byte."));
    const QString text = decodeSettingsBytes(bytes);
    SettingsCells cells;
    size_t next = 0;
    qsizetype at = 0;
    while (at < text.size()) {
        // Checked only when another line starts, so eight lines with a final CR LF pass, and a
        // trailing break makes no empty cell.
        if (next == cells.size())
            throw Failure(QStringLiteral("The settings file has more than %1 lines.").arg(settingsLineCount));
        qsizetype end = at;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        cells[next++] = text.sliced(at, end - at);
        at = end;
        if (at < text.size()) {
            const bool carriageReturn = text[at] == u'\r';
            ++at;
            if (carriageReturn && at < text.size() && text[at] == u'\n')
                ++at;
        }
    }
    return cells;
}
