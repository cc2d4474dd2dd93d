#include "window/captionaccessible.h"

#include "window/captionlabel.h"

#include <utility>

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

namespace {

QAccessible::UpdateHandler updateHandler = nullptr;

} // namespace

void CaptionAccessible::textChanged(CaptionLabel* caption)
{
    // Without a listener the time's change each minute costs nothing more.
    if (!updateHandler && !QAccessible::isActive())
        return;
    QAccessibleEvent event(caption, QAccessible::NameChanged);
    if (updateHandler)
        updateHandler(&event);
    else
        QAccessible::updateAccessibility(&event);
}

QAccessible::UpdateHandler CaptionAccessible::installUpdateHandler(QAccessible::UpdateHandler handler)
{
    return std::exchange(updateHandler, handler);
}
