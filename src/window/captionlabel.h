#pragma once

#include "core/windowstate.h"

#include <QFont>
#include <QWidget>

// A windowless caption: paints only the letters of the caption it is given, word-wrapped inside
// its fixed box.
class CaptionLabel : public QWidget {
    Q_OBJECT
public:
    CaptionLabel(const Label& label, QWidget* parent);

    // Repaints when the caption's text or style changed since it was last drawn, so a tick that
    // leaves the text as it was costs a comparison.
    void refresh();

    // The text as last drawn.
    const QString& text() const { return m_drawnText; }

Q_SIGNALS:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    const Label& m_label;
    // What was last drawn, and the font and colour made from it.
    QString m_drawnText;
    CaptionStyle m_drawnStyle;
    QFont m_font;
    QColor m_color;
};
