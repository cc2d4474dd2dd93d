#pragma once

#include "window/windowpart.h"

#include <QAccessibleWidget>

#include <optional>

class PartWidget;

// A part of the clock window as assistive technology acts on it: its press action runs the
// part's command, as a double-click on it does, and describes the part.
class PartAccessible : public QAccessibleWidget {
public:
    PartAccessible(PartWidget* part, QAccessible::Role role);

    // The command the part runs, if it is one of the window's parts.
    std::optional<WindowPart> command() const;

    QString text(QAccessible::Text t) const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QString localizedActionDescription(const QString& actionName) const override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    PartWidget* part() const;
};
