#pragma once

#include "core/captionstyle.h"
#include "window/partwidget.h"

#include <QFont>

// A windowless caption: paints only the letters of the caption it is given, word-wrapped inside
// its fixed box.
class CaptionLabel : public PartWidget {
    Q_OBJECT
public:
    // A caption of the clock window is one of its parts, whose command it offers.
    explicit CaptionLabel(QWidget* parent, std::optional<WindowPart> part = std::nullopt);

    // Repaints only when the text or the style differs from what is drawn, so a tick that leaves
    // the text as it was costs a comparison.
    void setText(const QString& text);
    void setStyle(const CaptionStyle& style);

    // The text as drawn.
    const QString& text() const { return m_text; }
    // Where the letter at an offset of the text is drawn, in the caption's coordinates.
    QRect characterRect(int offset) const;

protected:
    void paintContent(QPainter& painter) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_text;
    CaptionStyle m_style;
    // Made from the style.
    QFont m_font;
    QColor m_color;
};
