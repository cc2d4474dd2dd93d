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
};
