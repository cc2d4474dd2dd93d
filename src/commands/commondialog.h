#pragma once

#include "commands/dialogpresenter.h"
#include "core/dialogrecord.h"

// The window's one dialog object: the remembered dialog record and the three dialogs shown from it.
// On OK a dialog sets the record's properties; on Cancel it changes none of them and fails when
// CancelError is true.
class CommonDialog {
public:
    CommonDialog(DialogRecord& record, DialogPresenter& presenter);

    DialogRecord& record() { return m_record; }
    void setPresenter(DialogPresenter& presenter) { m_presenter = &presenter; }

    // Sets Color.
    void ShowColor();
    // Sets the font properties and Color.
    void ShowFont();
    // Sets FileName.
    void ShowOpen();

private:
    void cancelled() const;

    DialogRecord& m_record;
    DialogPresenter* m_presenter;
};
