#include "window/captionlabel.h"

#include "core/captiontext.h"
#include "screen/screencolor.h"
#include "window/captionaccessible.h"
#include "window/captionfont.h"
#include "window/windowpart.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <utility>

CaptionLabel::CaptionLabel(QWidget* parent, std::optional<WindowPart> part)
    : PartWidget(parent, part)
    , m_font(captionFont(m_style))
    , m_color(toQColor(m_style.foreColor, palette()))
{
}

void CaptionLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    const QString oldText = std::exchange(m_text, text);
    update();
    CaptionAccessible::textChanged(this, oldText);
}

void CaptionLabel::setStyle(const CaptionStyle& style)
{
    if (style == m_style)
        return;
    m_style = style;
    m_font = captionFont(m_style);
    m_color = toQColor(m_style.foreColor, palette());
    update();
}

namespace {

// How a caption lays out its text.
QTextOption textOption(const QString& text)
{
    // The text reads in its own direction, not the desktop's layout direction, and starts at the
    // box's left edge either way: a right-to-left line has its visual left end there.
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignTop);
    option.setTextDirection(readingDirection(text));
    // Break between words where it can and inside a word that is wider than the box.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

} // namespace

void CaptionLabel::paintContent(QPainter& painter)
{
    painter.setFont(m_font);
    painter.setPen(m_color);
    painter.drawText(QRectF(rect()), m_text, textOption(m_text));
}

QRect CaptionLabel::characterRect(int offset) const
{
    if (offset < 0 || offset >= m_text.size())
        return QRect();
    // The same lines as the painter draws: the box's width, the caption's font and options.
    QTextLayout layout(m_text, m_font, this);
    layout.setTextOption(textOption(m_text));
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width());
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    const QTextLine line = layout.lineForTextPosition(offset);
    if (!line.isValid())
        return QRect();
    const qreal left = line.cursorToX(offset);
    const qreal right = line.cursorToX(offset + 1);
    return QRectF(
        QPointF(std::min(left, right), line.y()), QPointF(std::max(left, right), line.y() + line.height()))
        .toAlignedRect();
}

void CaptionLabel::changeEvent(QEvent* event)
{
    // A system colour follows the desktop's palette.
    if (event->type() == QEvent::PaletteChange) {
        m_color = toQColor(m_style.foreColor, palette());
        update();
    }
    PartWidget::changeEvent(event);
}
