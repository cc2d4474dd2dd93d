#include "window/partaccessible.h"

#include "window/partwidget.h"

#include <QApplication>
#include <QKeySequence>

PartAccessible::PartAccessible(PartWidget* part, QAccessible::Role role)
    : QAccessibleWidget(part, role)
{
}

PartWidget* PartAccessible::part() const
{
    return static_cast<PartWidget*>(widget());
}

std::optional<WindowPart> PartAccessible::command() const
{
    return part()->part();
}

QString PartAccessible::text(QAccessible::Text t) const
{
    // The tool tip, Japanese in every language, is for the eye; a screen reader says in the user's
    // language what the part does.
    if (t == QAccessible::Description && part()->part())
        return WindowPartWords::actionDescription(*part()->part());
    return QAccessibleWidget::text(t);
}

QStringList PartAccessible::actionNames() const
{
    QStringList names = QAccessibleWidget::actionNames();
    if (part()->part() && widget()->isEnabled())
        names.prepend(pressAction());
    return names;
}

void PartAccessible::doAction(const QString& actionName)
{
    if (actionName != pressAction() || !part()->part()) {
        QAccessibleWidget::doAction(actionName);
        return;
    }
    // As a double-click cannot reach the window while a dialog is open, neither can the action.
    if (!widget()->isEnabled() || QApplication::activeModalWidget())
        return;
    // Queued: the command's dialog is modal, and the screen reader's call must return first.
    QMetaObject::invokeMethod(part(), &PartWidget::commandRequested, Qt::QueuedConnection);
}

QString PartAccessible::localizedActionDescription(const QString& actionName) const
{
    if (part()->part() && actionName == pressAction())
        return WindowPartWords::actionDescription(*part()->part());
    return QAccessibleWidget::localizedActionDescription(actionName);
}

QStringList PartAccessible::keyBindingsForAction(const QString& actionName) const
{
    if (part()->part() && actionName == pressAction())
        return { QKeySequence(Qt::Key_Return).toString(QKeySequence::NativeText) };
    return QAccessibleWidget::keyBindingsForAction(actionName);
}
