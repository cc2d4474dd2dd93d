#include "window/captionlabel.h"

#include "core/captiontext.h"
#include "dialogs/screencolor.h"
#include "window/captionaccessible.h"
#include "window/captionfont.h"
#include "window/windowpart.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <utility>

CaptionLabel::CaptionLabel(const Label& label, QWidget* parent, std::optional<WindowPart> part)
    : QWidget(parent)
    , m_label(label)
    , m_part(part)
    , m_drawnText(label.Caption)
    , m_drawnStyle(label.style)
    , m_font(captionFont(label.style))
    , m_color(toQColor(label.style.foreColor, palette()))
{
    setFocusPolicy(Qt::StrongFocus);
}

void CaptionLabel::refresh()
{
    if (m_label.style != m_drawnStyle) {
        m_drawnStyle = m_label.style;
        m_font = captionFont(m_drawnStyle);
        m_color = toQColor(m_drawnStyle.foreColor, palette());
        update();
    }
    if (m_label.Caption != m_drawnText) {
        const QString oldText = std::exchange(m_drawnText, m_label.Caption);
        update();
        CaptionAccessible::textChanged(this, oldText);
    }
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

void CaptionLabel::paintEvent(QPaintEvent*)
{
    const bool cue = m_focusCueShown && hasFocus();
    if (m_drawnText.isEmpty() && !cue)
        return;
    QPainter painter(this);
    painter.setFont(m_font);
    painter.setPen(m_color);
    painter.drawText(QRectF(rect()), m_drawnText, textOption(m_drawnText));
    if (cue)
        drawFocusCue(painter, rect());
}

QRect CaptionLabel::characterRect(int offset) const
{
    if (offset < 0 || offset >= m_drawnText.size())
        return QRect();
    // The same lines as the painter draws: the box's width, the caption's font and options.
    QTextLayout layout(m_drawnText, m_font, this);
    layout.setTextOption(textOption(m_drawnText));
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

void CaptionLabel::setFocusCueShown(bool shown)
{
    if (shown == m_focusCueShown)
        return;
    m_focusCueShown = shown;
    if (hasFocus())
        update();
}

void CaptionLabel::focusInEvent(QFocusEvent* event)
{
    if (m_focusCueShown)
        update();
    QWidget::focusInEvent(event);
}

void CaptionLabel::focusOutEvent(QFocusEvent* event)
{
    if (m_focusCueShown)
        update();
    QWidget::focusOutEvent(event);
}

void CaptionLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT doubleClicked();
}

void CaptionLabel::changeEvent(QEvent* event)
{
    // A system colour follows the desktop's palette.
    if (event->type() == QEvent::PaletteChange) {
        m_color = toQColor(m_drawnStyle.foreColor, palette());
        update();
    }
    QWidget::changeEvent(event);
}
