#include "window/captionaccessible.h"

#include "window/captionlabel.h"

#include <algorithm>
#include <utility>

namespace {

// Screen readers speak the new name of the object that has the keyboard, but not of a label, whose
// name they take for noise, nor a label's new text that no key typed; and Orca 43 speaks no new
// name that Qt 6.4 sends, which carries the object and not the name, nor ever a label's
// description. What it speaks is the object again when the value of the object that has the
// keyboard changes. So a caption of the window is a status bar, which a reader speaks by its
// name and describes, with the digits it shows as its value; one outside it is a label.
bool isPart(const CaptionLabel* caption)
{
    return caption->part().has_value();
}

// The largest number a caption's digits make: the last day a date can show.
constexpr int largestValue = 99991231;

int digitsOf(const QString& text)
{
    int digits = 0;
    for (const QChar letter : text)
        if (letter.isDigit() && digits <= largestValue)
            digits = digits * 10 + letter.digitValue();
    return std::min(digits, largestValue);
}

} // namespace

CaptionAccessible::CaptionAccessible(CaptionLabel* caption)
    : PartAccessible(caption, isPart(caption) ? QAccessible::StatusBar : QAccessible::StaticText)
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
    if (type == QAccessible::ValueInterface && isPart(caption()))
        return static_cast<QAccessibleValueInterface*>(this);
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

QVariant CaptionAccessible::currentValue() const
{
    return digitsOf(shown());
}

void CaptionAccessible::setCurrentValue(const QVariant&)
{
}

QVariant CaptionAccessible::maximumValue() const
{
    return largestValue;
}

QVariant CaptionAccessible::minimumValue() const
{
    return 0;
}

QVariant CaptionAccessible::minimumStepSize() const
{
    return 1;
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
    // For readers that follow text: the whole text is replaced, so that one says the new time
    // rather than the one digit that changed.
    QAccessibleTextUpdateEvent replaced(caption, 0, oldText, caption->text());
    send(&replaced);
    if (isPart(caption)) {
        // What Orca speaks, for the caption that has the keyboard.
        QAccessibleValueChangeEvent value(caption, digitsOf(caption->text()));
        send(&value);
    }
}

QAccessible::UpdateHandler CaptionAccessible::installUpdateHandler(QAccessible::UpdateHandler handler)
{
    return std::exchange(updateHandler, handler);
}
