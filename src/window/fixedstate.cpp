#include "window/fixedstate.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

constexpr Qt::WindowStates sizedStates = Qt::WindowMaximized | Qt::WindowFullScreen;

// A compositor may maximise a window on its own, and Qt agrees to the new state before the window
// hears of it. Most compositors take the window's request for the normal state back, and the
// window keeps its surface and its place. weston closes the connection at the next frame of a
// maximised window that keeps its size, and when it saw no frame since, finds nothing changed in
// the request and never releases the agreed state: there a new surface, which starts normal.
class NormalStateKeeper : public QObject {
public:
    NormalStateKeeper(QWidget& window, std::function<StateRefusal()> refusal)
        : QObject(&window)
        , m_window(window)
        , m_refusal(std::move(refusal))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_window && event->type() == QEvent::WindowStateChange
            && (m_window.windowState() & sizedStates)) {
            const bool newSurface = m_refusal() == StateRefusal::NewSurface;
            if (newSurface)
                m_window.hide();
            m_window.setWindowState(m_window.windowState() & ~sizedStates);
            if (newSurface)
                QMetaObject::invokeMethod(&m_window, &QWidget::show, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget& m_window;
    const std::function<StateRefusal()> m_refusal;
};

// A window manager may grant another program's resize request to a window whose size hints say
// it is fixed; Qt then gives the window the new size, and the window asks for its own back. The
// platform window's size is what the window manager granted, so that is the one watched.
class FixedSizeKeeper : public QObject {
public:
    explicit FixedSizeKeeper(QWidget& window)
        : QObject(&window)
        , m_window(window)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_window && event->type() == QEvent::Show && !m_platformWindow) {
            m_platformWindow = m_window.windowHandle();
            if (m_platformWindow)
                m_platformWindow->installEventFilter(this);
        } else if (watched == m_platformWindow && event->type() == QEvent::Resize) {
            const QSize granted = m_platformWindow->size();
            const auto restored
                = sizeToRestore(granted, m_window.minimumSize(), m_window.maximumSize(), m_refused);
            m_refused = restored ? granted : QSize();
            // Queued: the window takes the granted size only after this event.
            if (restored)
                QMetaObject::invokeMethod(
                    &m_window, [this, size = *restored] { m_window.resize(size); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget& m_window;
    QPointer<QWindow> m_platformWindow;
    // The size last given back, which a window manager that insists gives again.
    QSize m_refused;
};

} // namespace

std::optional<QSize> sizeToRestore(
    const QSize& size, const QSize& minimum, const QSize& maximum, const QSize& refused)
{
    if (minimum != maximum || size == minimum || size == refused)
        return std::nullopt;
    return minimum;
}

void keepFixedSize(QWidget& window)
{
    window.installEventFilter(new FixedSizeKeeper(window));
}

void keepNormalState(QWidget& window, std::function<StateRefusal()> refusal)
{
    window.installEventFilter(new NormalStateKeeper(window, std::move(refusal)));
}
