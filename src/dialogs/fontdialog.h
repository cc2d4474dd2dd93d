#pragma once

#include "commands/dialogpresenter.h"

#include <QColor>
#include <QFontDialog>

class QCheckBox;
class QFrame;
class QLineEdit;

// Qt's font dialog, started from the dialog record, with the text colour among its effects.
class FontDialog : public QFontDialog {
    Q_OBJECT
public:
    explicit FontDialog(const DialogRecord& record, QWidget* parent = nullptr);

    const QColor& color() const { return m_color; }
    void setColor(const QColor& color);
    // The record with the face, size, effects and colour that the user sees chosen.
    DialogRecord choice() const;

private:
    void addStyleBoxesTo(QWidget* effects);
    void addColorTo(QWidget* effects);
    void pickColor();
    // The list's style sets the boxes; a box picks the family's matching style where it has one.
    void styleListChanged(const QFont& font);
    void styleBoxToggled();
    void showSample();

    const DialogRecord m_record;
    const bool m_offersEffects;
    QColor m_color;
    // What the dialog showed at start, which the record's own values stand for until changed.
    QString m_shownFamily;
    int m_shownSize = 0;
    QColor m_shownColor;
    // Whether the family list left the family it started on.
    bool m_familyPicked = false;
    QFrame* m_swatch = nullptr;
    QLineEdit* m_sample = nullptr;
    QCheckBox* m_bold = nullptr;
    QCheckBox* m_italic = nullptr;
    bool m_followingBoxes = false;
    // The family and style of the list that the boxes were last set from.
    QString m_listFamily;
    QString m_listStyle;
};
