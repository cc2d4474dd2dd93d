#pragma once

#include "core/picture.h"

#include <QString>
#include <QWidget>

// The photograph: the window's picture, already decoded at the box's size, drawn without scaling.
class ImageBox : public QWidget {
    Q_OBJECT
public:
    explicit ImageBox(QWidget* parent);

    // The picture to draw, and the name of the file it came from, which names the photograph to a
    // screen reader. Repaints only for another picture; the same one again keeps its name.
    void setPicture(const Picture& picture, const QString& fileName);

    // Draws a frame while the photograph has the keyboard, once the keyboard is in use.
    void setFocusCueShown(bool shown);

    // The size in device pixels that a picture should be decoded at.
    QSize pictureSize() const;

Q_SIGNALS:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Held, not only compared: a new picture could otherwise take the old one's address.
    Picture m_drawn;
    bool m_focusCueShown = false;
};
