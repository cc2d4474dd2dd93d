#pragma once

#include "captionstyle.h"

#include <QFont>
#include <QWidget>

// A windowless caption: paints only its letters, word-wrapped inside its fixed box.
class CaptionLabel : public QWidget {
    Q_OBJECT
public:
    explicit CaptionLabel(QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    const CaptionStyle& captionStyle() const { return m_style; }

    // Both repaint only when what they show changes, so the tick costs nothing most of the time.
    void setText(const QString& text);
    void setCaptionStyle(const CaptionStyle& style);

Q_SIGNALS:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_text;
    CaptionStyle m_style;
    QFont m_font;
    QColor m_color;
};
