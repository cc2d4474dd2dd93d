#pragma once

#include "core/dialogrecord.h"

#include <QString>

#include <optional>

// Shows the three dialogs to the user, each starting from the dialog record.
// Every one gives nothing when the user cancels, and may throw a Failure when it cannot be shown.
class DialogPresenter {
public:
    virtual ~DialogPresenter() = default;

    virtual std::optional<ColorValue> chooseColor(const DialogRecord& record) = 0;
    // The record with its font properties and Color as the user left them in the dialog.
    virtual std::optional<DialogRecord> chooseFont(const DialogRecord& record) = 0;
    // The full path of the chosen file.
    virtual std::optional<QString> chooseFile(const DialogRecord& record) = 0;
};
