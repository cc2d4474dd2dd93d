#pragma once

#include "window/windowpart.h"

#include <QWidget>

#include <optional>

class QPainter;

// A part of the clock window that offers a command: it takes the keyboard, frames itself while it
// has it once the keyboard is in use, and asks for its command on a double-click, a key or a
// screen reader's press. What it shows is its subclass's to draw.
class PartWidget : public QWidget {
    Q_OBJECT
public:
    // Without a part, as outside the clock window, the widget offers no command.
    PartWidget(QWidget* parent, std::optional<WindowPart> part);

    std::optional<WindowPart> part() const { return m_part; }

    // Draws a frame while the part has the keyboard, once the keyboard is in use.
    void setFocusCueShown(bool shown);

Q_SIGNALS:
    // A double-click, Return, Enter or Space, or a screen reader's press.
    void commandRequested();
    // The menu key or Shift+F10.
    void menuRequested();
    // Any key pressed while the part has the keyboard, Tab included.
    void keyPressed();

protected:
    // What the part shows, under its focus cue.
    virtual void paintContent(QPainter& painter) = 0;

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) final;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    const std::optional<WindowPart> m_part;
    bool m_focusCueShown = false;
};
