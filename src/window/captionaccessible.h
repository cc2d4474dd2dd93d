#pragma once

#include <QAccessibleWidget>

class CaptionLabel;

// A caption as assistive technology reads it: a label named by the text it shows.
class CaptionAccessible : public QAccessibleWidget {
public:
    explicit CaptionAccessible(CaptionLabel* caption);

    QString text(QAccessible::Text t) const override;

    // Tells a listening screen reader that the caption shows another text.
    static void textChanged(CaptionLabel* caption);

    // Takes the captions' change events instead of Qt's accessibility, which passes events on
    // only while a platform screen reader listens, and no test platform has one. Gives the
    // handler it replaces; nullptr puts Qt's back.
    static QAccessible::UpdateHandler installUpdateHandler(QAccessible::UpdateHandler handler);
};
