#pragma once

#include "core/captionstyle.h"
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
    explicit CaptionLabel(QWidget* parent, std::optional<WindowPart> part = std::nullopt);

    std::optional<WindowPart> part() const { return m_part; }

    // Repaints only when the text or the style differs from what is drawn, so a tick that leaves
    // the text as it was costs a comparison.
    void setText(const QString& text);
    void setStyle(const CaptionStyle& style);

    // The text as drawn.
    const QString& text() const { return m_text; }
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
    const std::optional<WindowPart> m_part;
    QString m_text;
    CaptionStyle m_style;
    // Made from the style.
    QFont m_font;
    QColor m_color;
    bool m_focusCueShown = false;
};
