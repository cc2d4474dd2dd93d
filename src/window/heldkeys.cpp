#include "window/heldkeys.h"

#include <QApplication>
#include <QKeyEvent>

QPointer<HeldKeys> HeldKeys::s_filter;

namespace {

// The keys that press a part, a menu entry or a dialog's button.
bool repeatsIntoCommands(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Menu:
    case Qt::Key_F10:
        return true;
    default:
        return false;
    }
}

} // namespace

HeldKeys::HeldKeys(QObject* parent)
    : QObject(parent)
{
    qApp->installEventFilter(this);
}

void HeldKeys::install()
{
    if (!s_filter)
        s_filter = new HeldKeys(qApp);
}

void HeldKeys::pressUsed(int key)
{
    if (!s_filter)
        return;
    // A press the filter did not see, as one sent to the part alone, counts from now.
    auto found = s_filter->m_down.find(key);
    if (found == s_filter->m_down.end())
        found = s_filter->m_down.insert(key, Down { windowsNow() });
    found->held = true;
}

HeldKeys::Windows HeldKeys::windowsNow()
{
    return { QApplication::activeModalWidget(), QApplication::activePopupWidget() };
}

bool HeldKeys::eventFilter(QObject*, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (!repeatsIntoCommands(key.key()) || !take(type, key))
        return false;
    // Taken here, so that no shortcut acts on it either.
    event->accept();
    return true;
}

bool HeldKeys::take(QEvent::Type type, const QKeyEvent& key)
{
    // The same event reaches the filter once for the window and again for each widget it is
    // passed to: what is decided for it must come out the same each time.
    const auto found = m_down.find(key.key());
    if (type == QEvent::KeyRelease) {
        if (found == m_down.end())
            return false;
        // A dialog or a menu that opened or closed since the press: the press did something.
        found->held = found->held || windowsNow() != found->atPress;
        const bool held = found->held;
        if (!key.isAutoRepeat()) {
            found->releasedAt = key.timestamp();
            // A release without a moment cannot be told from a repeat's: the key is up.
            if (!found->releasedAt)
                m_down.erase(found);
        }
        return held;
    }
    const bool repeat = key.isAutoRepeat()
        || (found != m_down.end() && found->releasedAt && key.timestamp() == found->releasedAt);
    if (!repeat) {
        if (type == QEvent::KeyPress)
            m_down.insert(key.key(), Down { windowsNow() });
        return false;
    }
    // The repeat of a press the program never saw: the key went down in another program, or
    // before the window that now has the keyboard was there.
    if (found == m_down.end())
        return true;
    found->held = found->held || windowsNow() != found->atPress;
    return found->held;
}
