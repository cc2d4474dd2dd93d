#pragma once

#include <QSize>

#include <optional>

class QWidget;

// Keeps a fixed-size window out of the maximised and full-screen states, whoever asks for them.
void keepNormalState(QWidget& window);

// The size a window must be given back when another program resized it: its fixed size, if it has
// one and lost it.
std::optional<QSize> sizeToRestore(const QSize& size, const QSize& minimum, const QSize& maximum);

// Gives a fixed-size window its size back whenever it is resized to another, whoever asked.
void keepFixedSize(QWidget& window);
