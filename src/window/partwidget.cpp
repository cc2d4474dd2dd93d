#include "window/partwidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

PartWidget::PartWidget(QWidget* parent, std::optional<WindowPart> part)
    : QWidget(parent)
    , m_part(part)
{
    setFocusPolicy(Qt::StrongFocus);
}

void PartWidget::setFocusCueShown(bool shown)
{
    if (shown == m_focusCueShown)
        return;
    m_focusCueShown = shown;
    if (hasFocus())
        update();
}

bool PartWidget::event(QEvent* event)
{
    // Before QWidget's own handling, which takes Tab for itself.
    if (event->type() == QEvent::KeyPress)
        Q_EMIT keyPressed();
    return QWidget::event(event);
}

void PartWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintContent(painter);
    if (m_focusCueShown && hasFocus())
        drawFocusCue(painter, rect());
}

void PartWidget::keyPressEvent(QKeyEvent* event)
{
    if (!m_part) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (keyRequest(event->key(), event->modifiers())) {
    case KeyRequest::Command:
        // Held down, a key repeats; the command runs once for each press.
        if (!event->isAutoRepeat())
            Q_EMIT commandRequested();
        return;
    case KeyRequest::Menu:
        Q_EMIT menuRequested();
        return;
    case KeyRequest::None:
        break;
    }
    QWidget::keyPressEvent(event);
}

void PartWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT commandRequested();
}

void PartWidget::focusInEvent(QFocusEvent* event)
{
    if (m_focusCueShown)
        update();
    QWidget::focusInEvent(event);
}

void PartWidget::focusOutEvent(QFocusEvent* event)
{
    if (m_focusCueShown)
        update();
    QWidget::focusOutEvent(event);
}
