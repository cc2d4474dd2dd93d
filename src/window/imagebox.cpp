#include "window/imagebox.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

ImageBox::ImageBox(const Picture& picture, QWidget* parent)
    : QWidget(parent)
    , m_picture(picture)
    , m_drawn(picture)
{
    setFocusPolicy(Qt::NoFocus);
}

QSize ImageBox::pictureSize() const
{
    const qreal ratio = devicePixelRatioF();
    return QSize(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
}

void ImageBox::refresh()
{
    if (m_picture == m_drawn)
        return;
    m_drawn = m_picture;
    update();
}

void ImageBox::paintEvent(QPaintEvent*)
{
    if (!m_drawn || m_drawn->isNull())
        return;
    QPainter painter(this);
    // The picture matches the box pixel for pixel, unless the window moved to a screen of
    // another scale since it was decoded; then it is stretched smoothly until the next one.
    if (m_drawn->size() != pictureSize())
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), *m_drawn);
}

void ImageBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT doubleClicked();
}
