// The least a Qt Widgets program that ticks ten times a second costs: the floor the clock is held to.
// One 322 x 242 window, one label, and a 100 ms timer that sets the label's unchanged text.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

class MinimalWindow : public QWidget {
public:
    MinimalWindow()
        : m_label(new QLabel(QStringLiteral("PM 03:07"), this))
    {
        setFixedSize(322, 242);
        m_label->setGeometry(184, 8, 137, 33);
        connect(&m_timer, &QTimer::timeout, this, &MinimalWindow::tick);
        m_timer.start(100);
    }

    // Named, so that a profiler can count the ticks.
    void tick() { m_label->setText(QStringLiteral("PM 03:07")); }

private:
    QLabel* m_label;
    QTimer m_timer;
};

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    MinimalWindow window;
    window.show();
    return app.exec();
}
