#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class QAbstractButton;

// The title bar of a fixed-size window, drawn by the window itself where the compositor draws
// none and Qt's would offer maximise, as on weston: the icon, the title, minimise and close, dim
// while another window is active and mirrored under a right-to-left language. A press anywhere
// else on it moves the window.
class TitleBar : public QWidget {
    Q_OBJECT
public:
    explicit TitleBar(QWidget* window);

    // Whether the compositor may leave a window of this platform without a frame.
    static bool mayBeNeeded(const QString& platformName);
    // Whether a window shown with the platform's frame must draw its own: Qt draws a bar of its own,
    // which offers maximise, only where the compositor draws none, and then gives the window frame
    // margins.
    static bool needed(const QString& platformName, const QMargins& qtFrame);
    // Whether the desktop named as in XDG_CURRENT_DESKTOP can minimise a window.
    static bool canMinimise(const QString& currentDesktop);
    // The bar's height in device-independent pixels.
    static constexpr int barHeight = 30;

    QAbstractButton* minimiseButton() const { return m_minimise; }
    QAbstractButton* closeButton() const { return m_close; }
    void setMinimiseShown(bool shown);
    // The colour of the title and the buttons' glyphs now.
    QColor ink() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void takePalette();
    void placeButtons();
    void showActivation();

    QAbstractButton* m_minimise;
    QAbstractButton* m_close;
    // Worked out once for each palette, since the inactive ink is searched for.
    QColor m_activeInk;
    QColor m_inactiveInk;
};

// Calls wearOwn, once, when the window is about to show Qt's own bar: the first frame with it is
// never drawn.
void watchForQtTitleBar(QWidget& window, std::function<void()> wearOwn);
