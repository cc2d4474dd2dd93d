#include "window/partaccessible.h"

#include <QApplication>
#include <QKeySequence>
#include <QWidget>

PartAccessible::PartAccessible(QWidget* part, QAccessible::Role role, std::optional<WindowPart> command)
    : QAccessibleWidget(part, role)
    , m_command(command)
{
}

QString PartAccessible::text(QAccessible::Text t) const
{
    // The tool tip, Japanese in every language, is for the eye; a screen reader says in the user's
    // language what the part does.
    if (t == QAccessible::Description && m_command)
        return WindowPartWords::actionDescription(*m_command);
    return QAccessibleWidget::text(t);
}

QStringList PartAccessible::actionNames() const
{
    QStringList names = QAccessibleWidget::actionNames();
    if (m_command && widget()->isEnabled())
        names.prepend(pressAction());
    return names;
}

void PartAccessible::doAction(const QString& actionName)
{
    if (actionName != pressAction() || !m_command) {
        QAccessibleWidget::doAction(actionName);
        return;
    }
    // As a double-click cannot reach the window while a dialog is open, neither can the action.
    if (!widget()->isEnabled() || QApplication::activeModalWidget())
        return;
    // Queued: the command's dialog is modal, and the screen reader's call must return first.
    if (!QMetaObject::invokeMethod(widget(), "doubleClicked", Qt::QueuedConnection))
        qFatal("%s has no doubleClicked signal for its press action", widget()->metaObject()->className());
}

QString PartAccessible::localizedActionDescription(const QString& actionName) const
{
    if (m_command && actionName == pressAction())
        return WindowPartWords::actionDescription(*m_command);
    return QAccessibleWidget::localizedActionDescription(actionName);
}

QStringList PartAccessible::keyBindingsForAction(const QString& actionName) const
{
    if (m_command && actionName == pressAction())
        return { QKeySequence(Qt::Key_Return).toString(QKeySequence::NativeText) };
    return QAccessibleWidget::keyBindingsForAction(actionName);
}
