#pragma once

#include <QWidget>

// The title bar of a fixed-size window, drawn by the window itself where Qt would otherwise draw
// one that offers maximise, as on Wayland when the compositor leaves the bar to the program: the
// icon, the title, minimise and close. A press anywhere else on it moves the window.
class TitleBar : public QWidget {
    Q_OBJECT
public:
    explicit TitleBar(QWidget* window);

    // Whether a window on this platform draws its own title bar.
    static bool needed();
    // The bar's height in device-independent pixels.
    static constexpr int barHeight = 30;

    enum class Button { None, Minimise, Close };
    // The button at a point of the bar.
    Button buttonAt(const QPoint& point) const;
    QRect buttonRect(Button button) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // A button runs when the press and the release are both on it.
    Button m_pressed = Button::None;
};
