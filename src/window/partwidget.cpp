#include "window/partwidget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Holds a pressed key's repeats and its release back from the whole program until the key is
// pressed afresh: the press ran a command or opened the menu, and what it opened sees no repeat.
class KeyHold : public QObject {
public:
    KeyHold(int key, QObject* parent)
        : QObject(parent)
        , m_key(key)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != m_key)
            return false;
        // X sends a repeat as a release and a press of the same moment, which Qt marks as a
        // repeat only when it has read both at once; the moment tells them all the same.
        const bool repeat = key->isAutoRepeat()
            || (type != QEvent::KeyRelease && m_releasedAt && key->timestamp() == m_releasedAt);
        if (repeat) {
            // Taken here, so that no shortcut acts on it either.
            event->accept();
            return true;
        }
        if (type == QEvent::ShortcutOverride)
            return false;
        if (type == QEvent::KeyRelease) {
            // The key let go, or a repeat's release not marked: the next press tells which,
            // unless the release has no moment to compare.
            m_releasedAt = key->timestamp();
            if (!m_releasedAt)
                end();
            return true;
        }
        end();
        return false;
    }

private:
    void end()
    {
        qApp->removeEventFilter(this);
        deleteLater();
    }

    const int m_key;
    quint64 m_releasedAt = 0;
};

} // namespace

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
    const KeyRequest request = keyRequest(event->key(), event->modifiers());
    if (!m_part || request == KeyRequest::None) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Held down, a key repeats: its press runs the command or opens the menu once, and the dialog
    // or the menu that opens sees none of its repeats.
    if (event->isAutoRepeat())
        return;
    new KeyHold(event->key(), this);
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
