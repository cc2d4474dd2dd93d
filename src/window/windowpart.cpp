#include "window/windowpart.h"

#include "core/isolated.h"

#include <QFileInfo>
#include <QPainter>
#include <QPen>

KeyRequest keyRequest(int key, Qt::KeyboardModifiers modifiers)
{
    // The keypad's Enter carries the keypad modifier; it presses as the main one does.
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        return held == Qt::NoModifier ? KeyRequest::Command : KeyRequest::None;
    case Qt::Key_Menu:
        return KeyRequest::Menu;
    case Qt::Key_F10:
        return held == Qt::ShiftModifier ? KeyRequest::Menu : KeyRequest::None;
    default:
        return KeyRequest::None;
    }
}

QString WindowPartWords::menuText(WindowPart part)
{
    switch (part) {
    case WindowPart::Time:
        //: The letter after & is the entry's access key, one of its own in the menu.
        return tr("&Colour…");
    case WindowPart::Date:
        return tr("&Font…");
    case WindowPart::Photograph:
        return tr("&Picture…");
    }
    Q_UNREACHABLE();
}

QString WindowPartWords::actionDescription(WindowPart part)
{
    switch (part) {
    case WindowPart::Time:
        return tr("Choose the colour of the time and the date");
    case WindowPart::Date:
        return tr("Choose the font of the time and the date");
    case WindowPart::Photograph:
        return tr("Choose the picture");
    }
    Q_UNREACHABLE();
}

QString WindowPartWords::photographName(bool shown, const QString& fileName)
{
    if (!shown || fileName.isEmpty())
        return tr("Photograph");
    //: %1 is the name of the picture's file, without its folder.
    return tr("Photograph: %1").arg(isolated(QFileInfo(fileName).fileName()));
}

void drawFocusCue(QPainter& painter, const QRect& box)
{
    // Black dashes over a white line show on a light picture and a dark one alike.
    const QRect frame = box.adjusted(0, 0, -1, -1);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(frame);
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.drawRect(frame);
}
