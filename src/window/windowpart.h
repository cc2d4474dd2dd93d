#pragma once

#include <QCoreApplication>
#include <QString>
#include <Qt>

class QPainter;
class QRect;

// The three parts of the window that each run a command, in the order the keyboard visits them.
enum class WindowPart { Time, Date, Photograph };

// What a key pressed on a part asks for: its command, as a double-click runs it, or the menu of
// all three commands.
enum class KeyRequest { None, Command, Menu };
KeyRequest keyRequest(int key, Qt::KeyboardModifiers modifiers);

// The program's words for the parts, in the user's language.
class WindowPartWords {
    Q_DECLARE_TR_FUNCTIONS(WindowPartWords)
public:
    // The menu entry that runs the part's command, its access key marked with an ampersand.
    static QString menuText(WindowPart part);
    // What a screen reader says the part's action does.
    static QString actionDescription(WindowPart part);
    // The photograph's accessible name: it names the file of a picture that is shown.
    static QString photographName(bool shown, const QString& fileName);
};

// The frame around a part that has the keyboard, visible over any picture.
void drawFocusCue(QPainter& painter, const QRect& box);
