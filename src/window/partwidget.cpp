#include "window/partwidget.h"

#include "window/heldkeys.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

PartWidget::PartWidget(QWidget* parent, std::optional<WindowPart> part)
    : QWidget(parent)
    , m_part(part)
{
    setFocusPolicy(Qt::StrongFocus);
    HeldKeys::install();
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
    const KeyRequest request = keyRequest(event->key(), event->modifiers());
    if (!m_part || request == KeyRequest::None) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A repeat is no new press, even one of a press the part did not take, as with a modifier
    // let go while the key stays down.
    if (event->isAutoRepeat())
        return;
    // Before the command, whose dialog may take the repeats while it is open.
    HeldKeys::pressUsed(event->key());
    if (request == KeyRequest::Command)
        Q_EMIT commandRequested();
    else
        Q_EMIT menuRequested();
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
