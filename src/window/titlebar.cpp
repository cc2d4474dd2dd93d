#include "window/titlebar.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QWindow>

#include <cmath>

namespace {

constexpr int buttonSize = 18;
constexpr int buttonSpacing = 5;
constexpr int endMargin = 8;
constexpr int iconSize = 22;
// What the desktop asks of text against its background.
constexpr double readableContrast = 4.5;

double luminance(const QColor& colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF())
        + 0.0722 * linear(colour.blueF());
}

double contrast(const QColor& one, const QColor& other)
{
    const double a = luminance(one), b = luminance(other);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor mix(const QColor& from, const QColor& to, double share)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * share),
        float(from.greenF() + (to.greenF() - from.greenF()) * share),
        float(from.blueF() + (to.blueF() - from.blueF()) * share));
}

// The theme's text colour, or black or white where a theme gives one too faint on its background.
QColor activeInkOn(const QColor& background, const QColor& text)
{
    if (contrast(text, background) >= readableContrast)
        return text;
    return contrast(Qt::black, background) >= contrast(Qt::white, background) ? QColor(Qt::black)
                                                                              : QColor(Qt::white);
}

// Inactive text fades toward the background as far as it stays readable.
QColor inactiveInkOn(const QColor& background, const QColor& active)
{
    QColor ink = active;
    for (int step = 1; step <= 12; ++step) {
        const QColor faded = mix(active, background, step * 0.05);
        if (contrast(faded.toRgb(), background) < readableContrast)
            break;
        ink = faded.toRgb();
    }
    return ink;
}

// A button of the bar: its glyph in the bar's ink, a shade behind it under the pointer and a
// deeper one while pressed, a frame while it has the keyboard. Its text is its name for a screen
// reader; the glyph stands for it on screen.
class TitleButton : public QAbstractButton {
public:
    enum class Glyph { Minimise, Close };

    TitleButton(Glyph glyph, const QString& name, QWidget* bar)
        : QAbstractButton(bar)
        , m_glyph(glyph)
    {
        setText(name);
        setToolTip(name);
        setFocusPolicy(Qt::TabFocus);
    }

    void setInk(const QColor& ink)
    {
        if (ink == m_ink)
            return;
        m_ink = ink;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QColor background = palette().color(QPalette::Active, QPalette::Window);
        if (isDown())
            painter.fillRect(rect(), mix(background, m_ink, 0.25));
        else if (underMouse())
            painter.fillRect(rect(), mix(background, m_ink, 0.12));
        if (hasFocus()) {
            painter.setPen(QPen(m_ink, 1, Qt::DotLine));
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
        // Minimise: a line at the foot of its box; close: a cross.
        painter.setPen(QPen(m_ink, 2));
        const QRectF glyph = QRectF(rect()).adjusted(5, 5, -5, -5);
        if (m_glyph == Glyph::Minimise) {
            painter.drawLine(glyph.bottomLeft(), glyph.bottomRight());
            return;
        }
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawLine(glyph.topLeft(), glyph.bottomRight());
        painter.drawLine(glyph.bottomLeft(), glyph.topRight());
    }

private:
    const Glyph m_glyph;
    QColor m_ink;
};

// Waits for the window's platform window to be exposed with Qt's bar around it.
class QtTitleBarWatcher : public QObject {
public:
    QtTitleBarWatcher(QWidget& window, std::function<void()> wearOwn)
        : QObject(&window)
        , m_window(window)
        , m_wearOwn(std::move(wearOwn))
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The platform window exists from the show on, and is made anew if the window is re-created.
        if (watched == &m_window && event->type() == QEvent::Show
            && m_window.windowHandle() != m_platformWindow) {
            m_platformWindow = m_window.windowHandle();
            if (m_platformWindow)
                m_platformWindow->installEventFilter(this);
        } else if (watched == m_platformWindow && event->type() == QEvent::Expose
            && TitleBar::needed(QGuiApplication::platformName(), m_platformWindow->frameMargins())) {
            m_platformWindow->removeEventFilter(this);
            m_window.removeEventFilter(this);
            // Queued: the window gets a new platform window, which it cannot while the old one
            // handles an event.
            QMetaObject::invokeMethod(&m_window, m_wearOwn, Qt::QueuedConnection);
            deleteLater();
            return true;
        }
        return false;
    }

private:
    QWidget& m_window;
    const std::function<void()> m_wearOwn;
    QPointer<QWindow> m_platformWindow;
};

} // namespace

TitleBar::TitleBar(QWidget* window)
    : QWidget(window)
    //: The button of the window's own title bar that minimises the window; its tool tip and name.
    , m_minimise(new TitleButton(TitleButton::Glyph::Minimise, tr("Minimise"), this))
    //: The button of the window's own title bar that closes the window; its tool tip and name.
    , m_close(new TitleButton(TitleButton::Glyph::Close, tr("Close"), this))
{
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(window->windowTitle());
    // A right-click on the bar is no request for the window's commands.
    setContextMenuPolicy(Qt::PreventContextMenu);
    connect(m_minimise, &QAbstractButton::clicked, this, [this] { this->window()->showMinimized(); });
    connect(m_close, &QAbstractButton::clicked, this, [this] { this->window()->close(); });
    takePalette();
    placeButtons();
}

bool TitleBar::mayBeNeeded(const QString& platformName)
{
    // "wayland", and "wayland-egl" and the like, which name how Qt draws on it.
    return platformName.startsWith(QLatin1String("wayland"));
}

bool TitleBar::needed(const QString& platformName, const QMargins& qtFrame)
{
    // Elsewhere frame margins are the window manager's frame.
    return mayBeNeeded(platformName) && !qtFrame.isNull();
}

bool TitleBar::canMinimise(const QString& currentDesktop)
{
    // sway has no minimised state and ignores the request.
    return !currentDesktop.split(QLatin1Char(':')).contains(QLatin1String("sway"), Qt::CaseInsensitive);
}

void TitleBar::setMinimiseShown(bool shown)
{
    m_minimise->setVisible(shown);
    update();
}

QColor TitleBar::ink() const
{
    return window()->isActiveWindow() ? m_activeInk : m_inactiveInk;
}

void TitleBar::takePalette()
{
    const QColor background = palette().color(QPalette::Active, QPalette::Window);
    m_activeInk = activeInkOn(background, palette().color(QPalette::Active, QPalette::WindowText));
    m_inactiveInk = inactiveInkOn(background, m_activeInk);
    showActivation();
}

void TitleBar::showActivation()
{
    const QColor ink = this->ink();
    static_cast<TitleButton*>(m_minimise)->setInk(ink);
    static_cast<TitleButton*>(m_close)->setInk(ink);
    update();
}

void TitleBar::placeButtons()
{
    // From the trailing end: close, then minimise; a right-to-left desktop has them on the left.
    const int top = (height() - buttonSize) / 2;
    const QRect close(width() - endMargin - buttonSize, top, buttonSize, buttonSize);
    m_close->setGeometry(QStyle::visualRect(layoutDirection(), rect(), close));
    m_minimise->setGeometry(
        QStyle::visualRect(layoutDirection(), rect(), close.translated(-buttonSize - buttonSpacing, 0)));
}

bool TitleBar::event(QEvent* event)
{
    // Qt tells a window's children of its activation by these; ActivationChange goes to the window alone.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        showActivation();
    return QWidget::event(event);
}

void TitleBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Active, QPalette::Window));
    const QRect iconBox = QStyle::visualRect(
        layoutDirection(), rect(), QRect(buttonSpacing, (height() - iconSize) / 2, iconSize, iconSize));
    window()->windowIcon().paint(&painter, iconBox);

    QFont font = painter.font();
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(ink());
    // Centred between the icon and the buttons, in the logical order and then mirrored.
    const int titleStart = buttonSpacing + iconSize + buttonSpacing;
    const QWidget* innermost = m_minimise->isVisible() ? m_minimise : m_close;
    const int buttonsStart = layoutDirection() == Qt::RightToLeft
        ? width() - 1 - innermost->geometry().right()
        : innermost->geometry().left();
    const QRect titleBox = QStyle::visualRect(
        layoutDirection(), rect(), QRect(titleStart, 0, buttonsStart - buttonSpacing - titleStart, height()));
    painter.drawText(titleBox, Qt::AlignCenter,
        QFontMetrics(font).elidedText(window()->windowTitle(), Qt::ElideRight, titleBox.width()));
}

void TitleBar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        takePalette();
    else if (event->type() == QEvent::LayoutDirectionChange)
        placeButtons();
    QWidget::changeEvent(event);
}

void TitleBar::resizeEvent(QResizeEvent* event)
{
    placeButtons();
    QWidget::resizeEvent(event);
}

void TitleBar::mousePressEvent(QMouseEvent* event)
{
    // The compositor moves the window; only it knows where the window is.
    if (event->button() == Qt::LeftButton && window()->windowHandle())
        window()->windowHandle()->startSystemMove();
}

void watchForQtTitleBar(QWidget& window, std::function<void()> wearOwn)
{
    new QtTitleBarWatcher(window, std::move(wearOwn));
}
