#include "window/captionaccessible.h"

#include "window/captionlabel.h"

CaptionAccessible::CaptionAccessible(CaptionLabel* caption)
    : QAccessibleWidget(caption, QAccessible::StaticText)
{
}

QString CaptionAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name)
        return static_cast<const CaptionLabel*>(widget())->text();
    return QAccessibleWidget::text(t);
}

void CaptionAccessible::textChanged(CaptionLabel* caption)
{
    // Without a listener the time's change each minute costs nothing more.
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(caption, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}
