#pragma once

#include "core/picture.h"
#include "window/partwidget.h"

#include <QString>

// The photograph: the window's picture, already decoded at the box's size, drawn without scaling.
class ImageBox : public PartWidget {
    Q_OBJECT
public:
    explicit ImageBox(QWidget* parent);

    // The picture to draw, and the name of the file it came from, which names the photograph to a
    // screen reader. Repaints only for another picture; the same one again keeps its name.
    void setPicture(const Picture& picture, const QString& fileName);

    // The size in device pixels that a picture should be decoded at.
    QSize pictureSize() const;
    // The same for a box of this size at this many device pixels to a logical one.
    static QSize pictureSize(const QSize& box, qreal pixelRatio);

protected:
    void paintContent(QPainter& painter) override;

private:
    // Held, not only compared: a new picture could otherwise take the old one's address.
    Picture m_drawn;
};
