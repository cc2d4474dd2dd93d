#pragma once

#include "core/dialogrecord.h"

#include <QDialog>
#include <QPalette>

class QCheckBox;
class QFrame;
class QLineEdit;
class QListView;
class QStringListModel;

// The font dialog: face, size, bold and italic, and where offered underline, strikethrough and
// the text colour, started from the dialog record. It holds one record, which its controls show.
class FontDialog : public QDialog {
    Q_OBJECT
public:
    explicit FontDialog(const DialogRecord& record, QWidget* parent = nullptr);

    // The record with what the dialog shows chosen, which OK gives.
    const DialogRecord& choice() const { return m_choice; }
    QFont currentFont() const;
    QColor color() const;
    // As if the user picked the font's face, size and style, and its effects where offered.
    void setCurrentFont(const QFont& font);

private:
    void buildControls();
    // Takes a changed record and has every control show it; an unchanged one is left alone, so
    // the signals of the controls that it sets end there.
    void choose(const DialogRecord& choice);
    void showChoice();
    void familyEdited(const QString& typed);
    void pickColor();

    DialogRecord m_choice;
    const QPalette m_screenPalette;
    const QStringList m_families;
    QStringListModel* m_familyModel = nullptr;
    QStringListModel* m_sizeModel = nullptr;
    QLineEdit* m_familyEdit = nullptr;
    QListView* m_familyList = nullptr;
    QLineEdit* m_sizeEdit = nullptr;
    QListView* m_sizeList = nullptr;
    QCheckBox* m_bold = nullptr;
    QCheckBox* m_italic = nullptr;
    QCheckBox* m_strikeout = nullptr;
    QCheckBox* m_underline = nullptr;
    QWidget* m_effects = nullptr;
    QFrame* m_swatch = nullptr;
    QLineEdit* m_sample = nullptr;
};
