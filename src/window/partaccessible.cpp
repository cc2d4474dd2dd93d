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
