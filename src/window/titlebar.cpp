#include "window/titlebar.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <utility>

namespace {

constexpr int buttonSize = 18;
constexpr int buttonSpacing = 5;
constexpr int rightMargin = 8;
constexpr int iconSize = 22;

} // namespace

TitleBar::TitleBar(QWidget* window)
    : QWidget(window)
{
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(window->windowTitle());
    // A right-click on the bar is no request for the window's commands.
    setContextMenuPolicy(Qt::PreventContextMenu);
}

bool TitleBar::needed()
{
    // Qt on Wayland draws a bar with a maximise button whatever the window's flags say; a
    // compositor that draws its own bars is no worse off for the window's own.
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QRect TitleBar::buttonRect(Button button) const
{
    const int top = (height() - buttonSize) / 2;
    switch (button) {
    case Button::Close:
        return QRect(width() - rightMargin - buttonSize, top, buttonSize, buttonSize);
    case Button::Minimise:
        return QRect(width() - rightMargin - 2 * buttonSize - buttonSpacing, top, buttonSize, buttonSize);
    case Button::None:
        break;
    }
    return QRect();
}

TitleBar::Button TitleBar::buttonAt(const QPoint& point) const
{
    for (const Button button : { Button::Minimise, Button::Close })
        if (buttonRect(button).contains(point))
            return button;
    return Button::None;
}

void TitleBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    const bool active = window()->isActiveWindow();
    const QColor ink = palette().color(active ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);

    const QRect iconBox(buttonSpacing, (height() - iconSize) / 2, iconSize, iconSize);
    window()->windowIcon().paint(&painter, iconBox);
    QFont font = painter.font();
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(ink);
    const int titleLeft = iconBox.right() + 1 + buttonSpacing;
    const QRect titleBox(
        titleLeft, 0, buttonRect(Button::Minimise).left() - buttonSpacing - titleLeft, height());
    painter.drawText(titleBox, Qt::AlignCenter,
        QFontMetrics(font).elidedText(window()->windowTitle(), Qt::ElideRight, titleBox.width()));

    // Minimise: a line at the foot of its box; close: a cross.
    QPen pen(ink, 2);
    painter.setPen(pen);
    const QRectF minimise = QRectF(buttonRect(Button::Minimise)).adjusted(5, 5, -5, -5);
    painter.drawLine(minimise.bottomLeft(), minimise.bottomRight());
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF close = QRectF(buttonRect(Button::Close)).adjusted(5, 5, -5, -5);
    painter.drawLine(close.topLeft(), close.bottomRight());
    painter.drawLine(close.bottomLeft(), close.topRight());
}

void TitleBar::changeEvent(QEvent* event)
{
    // The title dims while another window is active.
    if (event->type() == QEvent::ActivationChange || event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

void TitleBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = buttonAt(event->position().toPoint());
    // The compositor moves the window; only it knows where the window is.
    if (m_pressed == Button::None && window()->windowHandle())
        window()->windowHandle()->startSystemMove();
}

void TitleBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const Button released = buttonAt(event->position().toPoint());
    const Button pressed = std::exchange(m_pressed, Button::None);
    if (released != pressed)
        return;
    if (released == Button::Close)
        window()->close();
    else if (released == Button::Minimise)
        window()->showMinimized();
}
