#pragma once

#include "core/windowstate.h"
#include "window/windowpart.h"

#include <QFont>
#include <QWidget>

#include <optional>

// A windowless caption: paints only the letters of the caption it is given, word-wrapped inside
// its fixed box.
class CaptionLabel : public QWidget {
    Q_OBJECT
public:
    // A caption of the clock window is one of its parts, whose command it offers.
    CaptionLabel(const Label& label, QWidget* parent, std::optional<WindowPart> part = std::nullopt);

    std::optional<WindowPart> part() const { return m_part; }

    // Repaints when the caption's text or style changed since it was last drawn, so a tick that
    // leaves the text as it was costs a comparison.
    void refresh();

    // The text as last drawn.
    const QString& text() const { return m_drawnText; }
    // Where the letter at an offset of the text is drawn, in the caption's coordinates.
    QRect characterRect(int offset) const;

    // Draws a frame while the caption has the keyboard, once the keyboard is in use.
    void setFocusCueShown(bool shown);

Q_SIGNALS:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    const Label& m_label;
    const std::optional<WindowPart> m_part;
    // What was last drawn, and the font and colour made from it.
    QString m_drawnText;
    CaptionStyle m_drawnStyle;
    QFont m_font;
    QColor m_color;
    bool m_focusCueShown = false;
};
