#pragma once

#include "dialogpresenter.h"

#include <QColor>
#include <QFontDialog>

class QFrame;
class QLineEdit;

// Qt's font dialog, started from the dialog record, with the text colour among its effects.
class FontDialog : public QFontDialog {
    Q_OBJECT
public:
    explicit FontDialog(const DialogRecord& record, QWidget* parent = nullptr);

    const QColor& color() const { return m_color; }
    void setColor(const QColor& color);
    // The face, size, effects and colour that the user sees chosen.
    FontChoice choice() const;

private:
    void addColorTo(QWidget* effects);
    void pickColor();

    const DialogRecord m_record;
    const bool m_offersEffects;
    QColor m_color;
    QFrame* m_swatch = nullptr;
    QLineEdit* m_sample = nullptr;
};
