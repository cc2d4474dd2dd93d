#pragma once

#include "commands/dialogpresenter.h"
#include "core/failure.h"

#include <QList>
#include <QStringList>

// Answers the dialogs as the test tells it, OK with the set answer or Cancel without one, and
// notes which dialog was shown with which record.
class ScriptedDialogs : public DialogPresenter {
public:
    std::optional<ColorValue> color;
    // The font the user picks, written into the record's font properties and Color.
    std::optional<CaptionStyle> font;
    std::optional<QString> file;
    // The dialog cannot be shown at all.
    bool broken = false;

    QStringList shown;
    QList<DialogRecord> records;

    std::optional<ColorValue> chooseColor(const DialogRecord& record) override
    {
        return answer(QStringLiteral("color"), record, color);
    }
    std::optional<DialogRecord> chooseFont(const DialogRecord& record) override
    {
        const std::optional<CaptionStyle> picked = answer(QStringLiteral("font"), record, font);
        if (!picked)
            return std::nullopt;
        DialogRecord chosen = record;
        chosen.FontName = picked->faceName;
        chosen.FontSize = float(picked->size.points());
        chosen.FontBold = picked->bold;
        chosen.FontItalic = picked->italic;
        chosen.FontUnderline = picked->underline;
        chosen.FontStrikethru = picked->strikethrough;
        chosen.Color = picked->foreColor;
        return chosen;
    }
    std::optional<QString> chooseFile(const DialogRecord& record) override
    {
        return answer(QStringLiteral("file"), record, file);
    }

private:
    template <typename T>
    std::optional<T> answer(const QString& dialog, const DialogRecord& record, const std::optional<T>& value)
    {
        shown << dialog;
        records << record;
        if (broken)
            throw Failure(QStringLiteral("The dialog cannot be shown."));
        return value;
    }
};
