#include "window/imagebox.h"

#include <QImage>
#include <QPainter>

#include <cmath>

ImageBox::ImageBox(QWidget* parent)
    : PartWidget(parent, WindowPart::Photograph)
{
    setAccessibleName(WindowPartWords::photographName(false, QString()));
}

QSize ImageBox::pictureSize() const
{
    return pictureSize(size(), devicePixelRatioF());
}

QSize ImageBox::pictureSize(const QSize& box, qreal pixelRatio)
{
    return QSize(int(std::ceil(box.width() * pixelRatio)), int(std::ceil(box.height() * pixelRatio)));
}

void ImageBox::setPicture(const Picture& picture, const QString& fileName)
{
    if (picture == m_drawn)
        return;
    m_drawn = picture;
    setAccessibleName(WindowPartWords::photographName(m_drawn != nullptr, fileName));
    update();
}

void ImageBox::paintContent(QPainter& painter)
{
    if (!m_drawn || m_drawn->isNull())
        return;
    // The picture matches the box pixel for pixel, unless the window moved to a screen of another
    // scale since it was decoded; then it is stretched smoothly until the next one.
    if (m_drawn->size() != pictureSize())
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), *m_drawn);
}
