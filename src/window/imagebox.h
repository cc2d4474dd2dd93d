#pragma once

#include "core/picture.h"

#include <QString>
#include <QWidget>

// The photograph: the window's picture, already decoded at the box's size, drawn without scaling.
class ImageBox : public QWidget {
    Q_OBJECT
public:
    // The picture's file name gives the photograph's accessible name.
    ImageBox(const Picture& picture, const QString& fileName, QWidget* parent);

    // Repaints when the picture is another one than was last drawn.
    void refresh();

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
    const Picture& m_picture;
    const QString& m_fileName;
    // Held, not only compared: a new picture could otherwise take the old one's address.
    Picture m_drawn;
    bool m_focusCueShown = false;
};
