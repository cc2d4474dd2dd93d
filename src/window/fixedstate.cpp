#include "window/fixedstate.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

constexpr Qt::WindowStates sizedStates = Qt::WindowMaximized | Qt::WindowFullScreen;

// A compositor may maximise a window on its own, and under Wayland the title bar Qt would draw
// offers maximise whatever the window's flags say. Qt agrees to the new state before the window hears of it,
// and a compositor closes the connection at the next frame of a maximised window that keeps its
// size. Asking for the normal state again is not enough: a compositor that saw no frame since
// may find nothing changed and never release the agreed state. A new surface starts normal.
class NormalStateKeeper : public QObject {
public:
    explicit NormalStateKeeper(QWidget& window)
        : QObject(&window)
        , m_window(window)
        , m_onWayland(QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_window && event->type() == QEvent::WindowStateChange
            && (m_window.windowState() & sizedStates)) {
            if (m_onWayland)
                m_window.hide();
            m_window.setWindowState(m_window.windowState() & ~sizedStates);
            if (m_onWayland)
                QMetaObject::invokeMethod(&m_window, &QWidget::show, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget& m_window;
    const bool m_onWayland;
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

void keepNormalState(QWidget& window)
{
    window.installEventFilter(new NormalStateKeeper(window));
}
