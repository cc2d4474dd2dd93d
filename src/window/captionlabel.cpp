#include "captionlabel.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextOption>

namespace {

QFont fontOf(const CaptionStyle& style)
{
    QFont font(style.faceName());
    font.setPointSizeF(style.size().points());
    font.setWeight(style.bold() ? QFont::Bold : QFont::Normal);
    font.setItalic(style.italic());
    font.setUnderline(style.underline());
    font.setStrikeOut(style.strikethrough());
    return font;
}

} // namespace

CaptionLabel::CaptionLabel(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCaptionStyle(m_style);
}

void CaptionLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

void CaptionLabel::setCaptionStyle(const CaptionStyle& style)
{
    const QColor color = toQColor(style.foreColor(), palette());
    if (style == m_style && color == m_color)
        return;
    m_style = style;
    m_font = fontOf(style);
    m_color = color;
    update();
}

void CaptionLabel::paintEvent(QPaintEvent*)
{
    if (m_text.isEmpty())
        return;
    QPainter painter(this);
    painter.setFont(m_font);
    painter.setPen(m_color);
    // Break between words where it can and inside a word that is wider than the box.
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    painter.drawText(QRectF(rect()), m_text, option);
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
        m_color = toQColor(m_style.foreColor(), palette());
        update();
    }
    QWidget::changeEvent(event);
}
