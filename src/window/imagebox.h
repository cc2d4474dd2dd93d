#pragma once

#include "core/picture.h"

#include <QWidget>

// The photograph: the window's picture, already decoded at the box's size, drawn without scaling.
class ImageBox : public QWidget {
    Q_OBJECT
public:
    ImageBox(const Picture& picture, QWidget* parent);

    // Repaints when the picture is another one than was last drawn.
    void refresh();

    // The size in device pixels that a picture should be decoded at.
    QSize pictureSize() const;

Q_SIGNALS:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    const Picture& m_picture;
    // Held, not only compared: a new picture could otherwise take the old one's address.
    Picture m_drawn;
};
