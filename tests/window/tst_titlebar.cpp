#include "window/fixedstate.h"
#include "window/titlebar.h"
#include "windowfixtures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QWindow>

#include <cmath>
#include <memory>
#include <optional>

namespace {

// The contrast of two colours as the desktop's accessibility guidelines measure it.
double contrast(const QColor& one, const QColor& other)
{
    const auto luminance = [](const QColor& colour) {
        const auto linear
            = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF())
            + 0.0722 * linear(colour.blueF());
    };
    const double a = luminance(one), b = luminance(other);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// What the window shows on its screen: what the platform was last given to draw, not a fresh
// render, so a widget that was not repainted shows its old pixels.
QImage shown(QWidget& window)
{
    return window.screen()->grabWindow(window.winId()).toImage();
}

// The colour in a box of an image that stands out most from a background.
QColor strongestInk(const QImage& image, const QRect& box, const QColor& background)
{
    QColor strongest = background;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (contrast(colour, background) > contrast(strongest, background))
                strongest = colour;
        }
    return strongest;
}

const QColor iconColour(255, 0, 0);

// A top-level window with the bar across its top, as the clock lays it out.
struct BarWindow {
    QWidget window;
    TitleBar* bar;

    explicit BarWindow(const QPalette& palette = QPalette())
    {
        window.setWindowTitle(QStringLiteral("Sorvane"));
        QPixmap icon(22, 22);
        icon.fill(iconColour);
        window.setWindowIcon(QIcon(icon));
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        window.resize(322, 272);
        bar = new TitleBar(&window);
        bar->setGeometry(0, 0, 322, TitleBar::barHeight);
    }
    // The title's part of the bar and the minimise button's glyph, as shown.
    QColor titleInk()
    {
        const QImage image = shown(window);
        return strongestInk(image, QRect(40, 0, 200, TitleBar::barHeight), background());
    }
    QColor minimiseInk()
    {
        const QImage image = shown(window);
        return strongestInk(image, bar->minimiseButton()->geometry(), background());
    }
    QColor background() const { return window.palette().color(QPalette::Active, QPalette::Window); }
};

QPalette themed(const QColor& window, const QColor& text)
{
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    return palette;
}

} // namespace

Q_DECLARE_METATYPE(StateRefusal)

class TitleBarTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decision_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QMargins>("qtFrame");
        QTest::addColumn<bool>("needed");
        const QMargins qtBar(3, 30, 3, 3);
        QTest::newRow("wayland, compositor's frame") << QStringLiteral("wayland") << QMargins() << false;
        QTest::newRow("wayland, Qt's bar") << QStringLiteral("wayland") << qtBar << true;
        QTest::newRow("wayland-egl, compositor's frame")
            << QStringLiteral("wayland-egl") << QMargins() << false;
        QTest::newRow("wayland-egl, Qt's bar") << QStringLiteral("wayland-egl") << qtBar << true;
        // A window manager's frame is what the margins are on X11.
        QTest::newRow("xcb, window manager's frame")
            << QStringLiteral("xcb") << QMargins(4, 25, 4, 4) << false;
        QTest::newRow("xcb, no frame") << QStringLiteral("xcb") << QMargins() << false;
        QTest::newRow("offscreen") << QStringLiteral("offscreen") << qtBar << false;
    }

    // The window wears the compositor's frame wherever it gets one, and its own bar only where Qt
    // would put its own, which offers maximise, around it.
    void decision()
    {
        QFETCH(QString, platform);
        QFETCH(QMargins, qtFrame);
        QFETCH(bool, needed);
        QCOMPARE(TitleBar::needed(platform, qtFrame), needed);
        if (needed)
            QVERIFY(TitleBar::mayBeNeeded(platform));
    }

    void minimiseOffered_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<bool>("offered");
        QTest::newRow("weston") << QStringLiteral("weston") << true;
        QTest::newRow("GNOME") << QStringLiteral("ubuntu:GNOME") << true;
        QTest::newRow("unnamed") << QString() << true;
        QTest::newRow("sway") << QStringLiteral("sway") << false;
        QTest::newRow("sway among others") << QStringLiteral("wlroots:sway") << false;
    }

    void minimiseOffered()
    {
        QFETCH(QString, desktop);
        QFETCH(bool, offered);
        QCOMPARE(TitleBar::canMinimise(desktop), offered);
        BarWindow bar;
        bar.bar->setMinimiseShown(offered);
        bar.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar.window));
        QTRY_VERIFY(bar.titleInk() != bar.background());
        QCOMPARE(bar.bar->minimiseButton()->isVisible(), offered);
        QCOMPARE(bar.minimiseInk() != bar.background(), offered);
    }

    void refusal_data()
    {
        QTest::addColumn<Qt::WindowStates>("requested");
        QTest::addColumn<StateRefusal>("refusal");
        for (const auto& [name, refusal] : { std::pair { "in place", StateRefusal::InPlace },
                 std::pair { "new surface", StateRefusal::NewSurface } }) {
            QTest::addRow("maximised, %s", name) << Qt::WindowStates(Qt::WindowMaximized) << refusal;
            QTest::addRow("full screen, %s", name) << Qt::WindowStates(Qt::WindowFullScreen) << refusal;
            QTest::addRow("both, %s", name) << (Qt::WindowMaximized | Qt::WindowFullScreen) << refusal;
        }
    }

    // A fixed-size window asked into a state that would change its size goes back to normal: in
    // place, keeping its surface, or hidden first, so that a compositor gets a new surface
    // that starts normal.
    void refusal()
    {
        QFETCH(Qt::WindowStates, requested);
        QFETCH(StateRefusal, refusal);
        QWidget window;
        window.setFixedSize(322, 242);
        keepNormalState(window, [refusal] { return refusal; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Whether the window was still shown when it went back to normal, and whether it was
        // ever hidden.
        struct Watcher : QObject {
            int hides = 0;
            std::optional<bool> visibleAtRestore;
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                const auto* window = static_cast<QWidget*>(watched);
                if (event->type() == QEvent::Hide)
                    ++hides;
                else if (event->type() == QEvent::WindowStateChange && !visibleAtRestore
                    && !(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
                    visibleAtRestore = window->isVisible();
                return false;
            }
        } watcher;
        window.installEventFilter(&watcher);
        window.setWindowState(requested);

        QTRY_COMPARE(window.windowState(), Qt::WindowNoState);
        QTRY_VERIFY(window.isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.size(), QSize(322, 242));
        QCOMPARE(watcher.visibleAtRestore, std::optional(refusal == StateRefusal::InPlace));
        if (refusal == StateRefusal::InPlace)
            QCOMPARE(watcher.hides, 0);
    }

    void ink_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("Qt's own") << QPalette();
        QTest::newRow("light") << themed(QColor(0xef, 0xef, 0xef), QColor(0x20, 0x20, 0x20));
        QTest::newRow("dark") << themed(QColor(0x30, 0x30, 0x34), QColor(0xee, 0xee, 0xec));
        QTest::newRow("coloured") << themed(QColor(0xff, 0xf4, 0xc0), QColor(0x10, 0x30, 0x90));
        // A theme whose own text is too faint on its window.
        QTest::newRow("faint") << themed(QColor(0xc0, 0xc0, 0xc0), QColor(0x90, 0x90, 0x90));
    }

    // The title and the buttons show whether the window is active, from the window's own
    // activation, and stay readable either way.
    void ink()
    {
        QFETCH(QPalette, palette);
        BarWindow bar(palette);
        QWidget other;
        other.resize(100, 100);
        other.show();
        bar.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar.window));

        bar.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&bar.window));
        QTRY_COMPARE(bar.minimiseInk(), bar.titleInk());
        const QColor active = bar.titleInk();
        QVERIFY2(contrast(active, bar.background()) >= 4.5, qPrintable(active.name()));
        if (contrast(palette.color(QPalette::WindowText), bar.background()) >= 4.5)
            QCOMPARE(active, palette.color(QPalette::WindowText));

        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QTRY_VERIFY(bar.titleInk() != active);
        QTRY_COMPARE(bar.minimiseInk(), bar.titleInk());
        const QColor inactive = bar.titleInk();
        QVERIFY2(contrast(inactive, bar.background()) >= 4.5, qPrintable(inactive.name()));
        QVERIFY(contrast(inactive, bar.background()) < contrast(active, bar.background()));

        bar.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&bar.window));
        QTRY_COMPARE(bar.titleInk(), active);
        QTRY_COMPARE(bar.minimiseInk(), active);
    }

    // A new palette, as when the desktop's theme changes, shows on the bar at once: its
    // background, its title and its buttons.
    void paletteChangeRepaints()
    {
        BarWindow bar(themed(QColor(0xef, 0xef, 0xef), Qt::black));
        bar.window.show();
        bar.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&bar.window));
        QTRY_COMPARE(bar.titleInk(), QColor(Qt::black));

        const QPalette dark = themed(QColor(0x30, 0x30, 0x34), QColor(0xee, 0xee, 0xec));
        bar.window.setPalette(dark);
        QTRY_COMPARE(shown(bar.window).pixelColor(2, 2), dark.color(QPalette::Window));
        QTRY_COMPARE(bar.titleInk(), dark.color(QPalette::WindowText));
        QTRY_COMPARE(bar.minimiseInk(), dark.color(QPalette::WindowText));
    }

    void mirrored_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("left to right") << Qt::LeftToRight;
        QTest::newRow("right to left") << Qt::RightToLeft;
    }

    // Under a right-to-left language the buttons stand at the left, close outermost, and the
    // icon at the right, as the desktop's own bars have them; each button is where it is drawn.
    void mirrored()
    {
        QFETCH(Qt::LayoutDirection, direction);
        BarWindow ltr;
        BarWindow bar;
        bar.window.setLayoutDirection(direction);
        bar.window.show();
        ltr.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar.window));
        QVERIFY(QTest::qWaitForWindowExposed(&ltr.window));
        const auto mirror = [&](const QRect& box) {
            return direction == Qt::LeftToRight
                ? box
                : QRect(322 - 1 - box.right(), box.top(), box.width(), box.height());
        };
        QCOMPARE(bar.bar->closeButton()->geometry(), mirror(ltr.bar->closeButton()->geometry()));
        QCOMPARE(bar.bar->minimiseButton()->geometry(), mirror(ltr.bar->minimiseButton()->geometry()));
        const int closeX = bar.bar->closeButton()->geometry().center().x();
        const int minimiseX = bar.bar->minimiseButton()->geometry().center().x();
        QCOMPARE(closeX < minimiseX, direction == Qt::RightToLeft);
        QCOMPARE(closeX < 161, direction == Qt::RightToLeft);

        // The icon's pixels stand at the leading end.
        const QImage image = shown(bar.window);
        const auto iconPixels = [&](int from, int to) {
            int count = 0;
            for (int x = from; x < to; ++x)
                for (int y = 4; y < 26; ++y)
                    count += image.pixelColor(x, y) == iconColour;
            return count;
        };
        QCOMPARE(iconPixels(0, 30) > 0, direction == Qt::LeftToRight);
        QCOMPARE(iconPixels(292, 322) > 0, direction == Qt::RightToLeft);
        QTest::mouseClick(bar.bar->childAt(bar.bar->closeButton()->geometry().center()), Qt::LeftButton);
        QVERIFY(!bar.window.isVisible());
    }

    // A button shows the pointer over it and a press on it: a shade behind its glyph, deeper while
    // pressed, gone once the pointer leaves.
    void pointerFeedback()
    {
        BarWindow bar;
        // A style that leaves the pointer's coming and going to the widget.
        const std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Windows")));
        QVERIFY(plain);
        bar.window.setStyle(plain.get());
        bar.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar.window));
        QAbstractButton* close = bar.bar->closeButton();
        const QPoint corner = close->geometry().topLeft() + QPoint(1, 1);
        const auto shade = [&] { return shown(bar.window).pixelColor(corner); };
        QCOMPARE(shade(), bar.background());

        QTest::mouseMove(&bar.window, close->geometry().center() + QPoint(0, 1));
        QTRY_VERIFY(shade() != bar.background());
        const QColor hovered = shade();
        QTest::mousePress(close, Qt::LeftButton, {}, QPoint(2, 2));
        QTRY_VERIFY(shade() != hovered && shade() != bar.background());
        QVERIFY(contrast(shade(), bar.background()) > contrast(hovered, bar.background()));
        // Let go off the button: nothing runs.
        QTest::mouseRelease(close, Qt::LeftButton, {}, QPoint(-60, 2));
        QTest::mouseMove(&bar.window, QPoint(150, 100));
        QTRY_COMPARE(shade(), bar.background());
        QVERIFY(bar.window.isVisible());
    }

    void buttonsFromEveryInput_data()
    {
        QTest::addColumn<bool>("close");
        QTest::addColumn<QString>("input");
        for (const char* input : { "pointer", "keyboard", "screen reader" }) {
            QTest::addRow("close by %s", input) << true << QString::fromLatin1(input);
            QTest::addRow("minimise by %s", input) << false << QString::fromLatin1(input);
        }
    }

    // Each button is a named button with a tool tip: a click, the keyboard's Tab and Space, and a
    // screen reader's press action each run it.
    void buttonsFromEveryInput()
    {
        QFETCH(bool, close);
        QFETCH(QString, input);
        BarWindow bar;
        QWidget* before = new QWidget(&bar.window);
        before->setGeometry(0, 40, 20, 20);
        before->setFocusPolicy(Qt::StrongFocus);
        QWidget::setTabOrder(before, bar.bar->minimiseButton());
        QWidget::setTabOrder(bar.bar->minimiseButton(), bar.bar->closeButton());
        bar.window.show();
        bar.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&bar.window));
        QAbstractButton* button = close ? bar.bar->closeButton() : bar.bar->minimiseButton();
        const QString name = close ? TitleBar::tr("Close") : TitleBar::tr("Minimise");
        QCOMPARE(button->toolTip(), name);

        QAccessibleInterface* accessible = accessibleOf(button);
        QCOMPARE(accessible->role(), QAccessible::Button);
        QCOMPARE(accessible->text(QAccessible::Name), name);
        QVERIFY(accessible->actionInterface());
        QVERIFY(
            accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        QVERIFY(accessibleOf(bar.bar)->indexOfChild(accessible) >= 0);

        if (input == QLatin1String("pointer")) {
            QTest::mouseClick(button, Qt::LeftButton);
        } else if (input == QLatin1String("keyboard")) {
            before->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), before);
            for (int tabs = close ? 2 : 1; tabs > 0; --tabs)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), button);
            QTest::keyClick(button, Qt::Key_Space);
        } else {
            accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        }
        QTRY_COMPARE(!bar.window.isVisible(), close);
        QTRY_COMPARE(bool(bar.window.windowState() & Qt::WindowMinimized), !close);
    }
};

QTEST_MAIN(TitleBarTest)
#include "tst_titlebar.moc"
