#pragma once

#include "commands/dialogpresenter.h"

class QWidget;

// The three dialogs as Qt draws them, the same on every desktop, modal over the window.
class QtDialogPresenter : public DialogPresenter {
public:
    explicit QtDialogPresenter(QWidget* window);

    std::optional<ColorValue> chooseColor(const DialogRecord& record) override;
    std::optional<DialogRecord> chooseFont(const DialogRecord& record) override;
    std::optional<QString> chooseFile(const DialogRecord& record) override;

private:
    QWidget* m_window;
};
