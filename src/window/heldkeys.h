#pragma once

#include <QEvent>
#include <QHash>
#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWidget;

// One press, one command, in the whole program: a key held down after its press ran a command,
// opened the menu or a dialog, or closed one, repeats into nothing until it is let go, whichever
// window or widget the repeats reach.
class HeldKeys : public QObject {
public:
    // The program's one filter, installed on the application the first time it is asked for.
    static void install();
    // The press of key that the filter saw last ran a command: its repeats are held from now on.
    static void pressUsed(int key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What a press may change: the dialog and the menu that are open.
    struct Windows {
        const QWidget* modal = nullptr;
        const QWidget* popup = nullptr;
        bool operator==(const Windows&) const = default;
    };
    static Windows windowsNow();

    // A key the filter saw pressed, with the windows open at its press.
    struct Down {
        Windows atPress;
        // Its repeats are held until it is pressed afresh.
        bool held = false;
        // The moment of its last release not marked as a repeat; X sends a repeat as a release
        // and a press of the same moment, which Qt marks only when it read both at once.
        quint64 releasedAt = 0;
    };

    explicit HeldKeys(QObject* parent);
    // Whether event, a press or a release of a key that repeats into commands, is to be taken.
    bool take(QEvent::Type type, const QKeyEvent& key);

    QHash<int, Down> m_down;
    static QPointer<HeldKeys> s_filter;
};
