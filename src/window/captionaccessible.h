#pragma once

#include "window/partaccessible.h"

class CaptionLabel;

// A caption as assistive technology reads it: named by the text it shows, which can be read
// letter by letter; a caption of the window is a status bar whose value is its digits.
class CaptionAccessible : public PartAccessible,
                          public QAccessibleTextInterface,
                          public QAccessibleValueInterface {
public:
    explicit CaptionAccessible(CaptionLabel* caption);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text t) const override;

    // The caption's letters; a caption has no cursor and no selection.
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // The digits shown, read as one number; the value cannot be set.
    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

    // Tells a listening screen reader that the caption shows another text in place of oldText:
    // its name changed, and its text was replaced; a part's value changed.
    static void textChanged(CaptionLabel* caption, const QString& oldText);

    // Takes the captions' change events instead of Qt's accessibility, which passes events on
    // only while a platform screen reader listens, and no test platform has one. Gives the
    // handler it replaces; nullptr puts Qt's back.
    static QAccessible::UpdateHandler installUpdateHandler(QAccessible::UpdateHandler handler);

private:
    const CaptionLabel* caption() const;
    const QString& shown() const;
};
