#include "window/imagebox.h"

#include "window/windowpart.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

ImageBox::ImageBox(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(WindowPartWords::photographName(false, QString()));
}

QSize ImageBox::pictureSize() const
{
    const qreal ratio = devicePixelRatioF();
    return QSize(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
}

void ImageBox::setPicture(const Picture& picture, const QString& fileName)
{
    if (picture == m_drawn)
        return;
    m_drawn = picture;
    setAccessibleName(WindowPartWords::photographName(m_drawn != nullptr, fileName));
    update();
}

void ImageBox::setFocusCueShown(bool shown)
{
    if (shown == m_focusCueShown)
        return;
    m_focusCueShown = shown;
    if (hasFocus())
        update();
}

void ImageBox::paintEvent(QPaintEvent*)
{
    const bool cue = m_focusCueShown && hasFocus();
    if ((!m_drawn || m_drawn->isNull()) && !cue)
        return;
    QPainter painter(this);
    if (m_drawn && !m_drawn->isNull()) {
        // The picture matches the box pixel for pixel, unless the window moved to a screen of
        // another scale since it was decoded; then it is stretched smoothly until the next one.
        if (m_drawn->size() != pictureSize())
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(rect()), *m_drawn);
    }
    if (cue)
        drawFocusCue(painter, rect());
}

void ImageBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT doubleClicked();
}

void ImageBox::focusInEvent(QFocusEvent* event)
{
    if (m_focusCueShown)
        update();
    QWidget::focusInEvent(event);
}

void ImageBox::focusOutEvent(QFocusEvent* event)
{
    if (m_focusCueShown)
        update();
    QWidget::focusOutEvent(event);
}
