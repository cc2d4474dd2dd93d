#pragma once

#include "core/windowstate.h"
#include "window/captionlabel.h"

#include <QAccessible>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QWidget>
#include <QtGlobal>

// The window's boxes at 96 dots per inch.
constexpr QRect image1Box(0, 0, 321, 241);
constexpr QRect label1Box(184, 8, 137, 33);
constexpr QRect label2Box(8, 8, 169, 33);

const QColor red(255, 0, 0);
const QColor blue(0, 0, 255);

// A picture whose left half is red and right half blue, far from the window's shape.
inline QString writeHalvesPicture(const QString& folder)
{
    QImage picture(40, 10, QImage::Format_RGB32);
    picture.fill(red);
    QPainter(&picture).fillRect(20, 0, 20, 10, blue);
    const QString path = folder + QStringLiteral("/halves.png");
    if (!picture.save(path))
        qFatal("cannot write the test picture %s", qPrintable(path));
    return path;
}

// A white window holding captions at the clock's caption boxes, with texts the test sets.
struct CaptionBench {
    QWidget background;
    Label time { {}, {} };
    Label date { {}, {} };
    CaptionLabel* timeCaption;
    CaptionLabel* dateCaption;

    CaptionBench()
    {
        background.resize(322, 242);
        QPalette white;
        white.setColor(QPalette::Window, Qt::white);
        background.setPalette(white);
        background.setAutoFillBackground(true);
        time.style.foreColor = date.style.foreColor = 0; // black
        timeCaption = new CaptionLabel(&background);
        timeCaption->setGeometry(label1Box);
        dateCaption = new CaptionLabel(&background);
        dateCaption->setGeometry(label2Box);
    }
    // Gives the captions their texts and styles as the test set them.
    void push()
    {
        timeCaption->setText(time.Caption);
        timeCaption->setStyle(time.style);
        dateCaption->setText(date.Caption);
        dateCaption->setStyle(date.style);
    }
    QImage shot()
    {
        push();
        return background.grab().toImage();
    }
};

// What a screen reader is given for an object of the window; a test without it cannot go on.
inline QAccessibleInterface* accessibleOf(QObject* object)
{
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(object);
    if (!interface)
        qFatal("no accessible interface for %s", object->metaObject()->className());
    return interface;
}
