#include "window/captionaccessible.h"

#include "window/captionlabel.h"

#include <algorithm>
#include <utility>

CaptionAccessible::CaptionAccessible(CaptionLabel* caption)
    : PartAccessible(caption, QAccessible::StaticText)
{
}

const CaptionLabel* CaptionAccessible::caption() const
{
    return static_cast<const CaptionLabel*>(widget());
}

const QString& CaptionAccessible::shown() const
{
    return caption()->text();
}

void* CaptionAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return PartAccessible::interface_cast(type);
}

QString CaptionAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name)
        return shown();
    return PartAccessible::text(t);
}

QString CaptionAccessible::text(int startOffset, int endOffset) const
{
    const int start = std::clamp(startOffset, 0, int(shown().size()));
    const int end = endOffset < 0 ? int(shown().size()) : std::clamp(endOffset, start, int(shown().size()));
    return shown().mid(start, end - start);
}

int CaptionAccessible::characterCount() const
{
    return int(shown().size());
}

QRect CaptionAccessible::characterRect(int offset) const
{
    const QRect box = caption()->characterRect(offset);
    return box.isNull() ? QRect() : QRect(caption()->mapToGlobal(box.topLeft()), box.size());
}

int CaptionAccessible::offsetAtPoint(const QPoint& point) const
{
    const QPoint local = caption()->mapFromGlobal(point);
    for (int offset = 0; offset < characterCount(); ++offset)
        if (caption()->characterRect(offset).contains(local))
            return offset;
    return -1;
}

void CaptionAccessible::selection(int, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
}

int CaptionAccessible::selectionCount() const
{
    return 0;
}

// The caption's text cannot be selected, nor has it a cursor to move: these requests change nothing.
void CaptionAccessible::addSelection(int, int)
{
}
void CaptionAccessible::removeSelection(int)
{
}
void CaptionAccessible::setSelection(int, int, int)
{
}

int CaptionAccessible::cursorPosition() const
{
    return 0;
}

void CaptionAccessible::setCursorPosition(int)
{
}

// The whole caption is always in view.
void CaptionAccessible::scrollToSubstring(int, int)
{
}

QString CaptionAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    // One run of the caption's one style.
    *startOffset = offset < 0 || offset > characterCount() ? -1 : 0;
    *endOffset = *startOffset < 0 ? -1 : characterCount();
    return QString();
}

namespace {

QAccessible::UpdateHandler updateHandler = nullptr;

} // namespace

void CaptionAccessible::textChanged(CaptionLabel* caption, const QString& oldText)
{
    // Without a listener the time's change each minute costs nothing more.
    if (!updateHandler && !QAccessible::isActive())
        return;
    const auto send = [](QAccessibleEvent* event) {
        if (updateHandler)
            updateHandler(event);
        else
            QAccessible::updateAccessibility(event);
    };
    QAccessibleEvent named(caption, QAccessible::NameChanged);
    send(&named);
    // A screen reader speaks a text's change, not a name's: the whole text is replaced, so that it
    // says the new time rather than the one digit that changed.
    QAccessibleTextUpdateEvent replaced(caption, 0, oldText, caption->text());
    send(&replaced);
}

QAccessible::UpdateHandler CaptionAccessible::installUpdateHandler(QAccessible::UpdateHandler handler)
{
    return std::exchange(updateHandler, handler);
}
