#include "window/windowaccessibility.h"

#include "window/captionaccessible.h"
#include "window/captionlabel.h"
#include "window/form1.h"
#include "window/imagebox.h"
#include "window/partaccessible.h"

#include <QAccessible>

namespace {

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
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

void installWindowAccessibility()
{
    QAccessible::installFactory(windowAccessible);
}
