#pragma once

#include "dialogrecord.h"

#include <QString>

#include <optional>

// What the user chose in the font dialog.
struct FontChoice {
    QString name;
    float size = 0.0f;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethru = false;
    ColorValue color = 0;

    friend bool operator==(const FontChoice&, const FontChoice&) = default;
};

// Shows the three dialogs to the user, each starting from the dialog record.
// Every one gives nothing when the user cancels, and may throw a Failure when it cannot be shown.
class DialogPresenter {
public:
    virtual ~DialogPresenter() = default;

    virtual std::optional<ColorValue> chooseColor(const DialogRecord& record) = 0;
    virtual std::optional<FontChoice> chooseFont(const DialogRecord& record) = 0;
    // The full path of the chosen file.
    virtual std::optional<QString> chooseFile(const DialogRecord& record) = 0;
};
