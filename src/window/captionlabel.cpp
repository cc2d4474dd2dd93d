#include "window/captionlabel.h"

#include "core/captiontext.h"
#include "dialogs/screencolor.h"
#include "window/captionaccessible.h"
#include "window/captionfont.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextOption>

CaptionLabel::CaptionLabel(const Label& label, QWidget* parent)
    : QWidget(parent)
    , m_label(label)
    , m_drawnText(label.Caption)
    , m_drawnStyle(label.style)
    , m_font(captionFont(label.style))
    , m_color(toQColor(label.style.foreColor, palette()))
{
    setFocusPolicy(Qt::NoFocus);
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
        m_drawnText = m_label.Caption;
        update();
        CaptionAccessible::textChanged(this);
    }
}

void CaptionLabel::paintEvent(QPaintEvent*)
{
    if (m_drawnText.isEmpty())
        return;
    QPainter painter(this);
    painter.setFont(m_font);
    painter.setPen(m_color);
    // The text reads in its own direction, not the desktop's layout direction, and starts at the
    // box's left edge either way: a right-to-left line has its visual left end there.
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignTop);
    option.setTextDirection(readingDirection(m_drawnText));
    // Break between words where it can and inside a word that is wider than the box.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    painter.drawText(QRectF(rect()), m_drawnText, option);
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
