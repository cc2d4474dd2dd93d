#include "window/windowaccessibility.h"

#include "window/captionaccessible.h"
#include "window/captionlabel.h"
#include "window/form1.h"
#include "window/imagebox.h"
#include "window/partaccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <algorithm>
#include <limits>

namespace {

// The clock window, whose objects a screen reader walks in the order the keyboard visits them:
// they lie in the window in another order, the photograph first, as they are painted.
class WindowAccessible : public QAccessibleWidget {
public:
    explicit WindowAccessible(QWidget* window)
        : QAccessibleWidget(window, QAccessible::Window)
    {
    }

    QAccessibleInterface* child(int index) const override
    {
        const QList<QAccessibleInterface*> children = inTabOrder();
        return index >= 0 && index < children.size() ? children.at(index) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return int(inTabOrder().indexOf(const_cast<QAccessibleInterface*>(child)));
    }

private:
    // The children Qt lists: the parts in their order, then any others as Qt lists them.
    QList<QAccessibleInterface*> inTabOrder() const
    {
        QList<QAccessibleInterface*> children;
        for (int index = 0; index < QAccessibleWidget::childCount(); ++index)
            children << QAccessibleWidget::child(index);
        const auto place = [](const QAccessibleInterface* child) {
            const auto* part = dynamic_cast<const PartAccessible*>(child);
            return part && part->command() ? int(*part->command()) : std::numeric_limits<int>::max();
        };
        std::stable_sort(children.begin(), children.end(),
            [&place](const QAccessibleInterface* a, const QAccessibleInterface* b) {
                return place(a) < place(b);
            });
        return children;
    }
};

bool isClass(const QString& className, const QMetaObject& metaObject)
{
    return className == QLatin1String(metaObject.className());
}

QAccessibleInterface* windowAccessible(const QString& className, QObject* object)
{
    if (isClass(className, CaptionLabel::staticMetaObject))
        return new CaptionAccessible(static_cast<CaptionLabel*>(object));
    if (isClass(className, ImageBox::staticMetaObject))
        return new PartAccessible(static_cast<ImageBox*>(object), QAccessible::Graphic);
    if (isClass(className, Form1::staticMetaObject))
        return new WindowAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

void installWindowAccessibility()
{
    QAccessible::installFactory(windowAccessible);
}
