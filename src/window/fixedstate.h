#pragma once

#include <QSize>

#include <functional>
#include <optional>

class QWidget;

// How a window refuses the maximised and full-screen states: by asking for the normal state, or
// by showing a new surface, which starts normal, where the compositor would not take the request.
enum class StateRefusal { InPlace, NewSurface };

// Keeps a fixed-size window out of the maximised and full-screen states, whoever asks for them,
// each time the way refusal says.
void keepNormalState(QWidget& window, std::function<StateRefusal()> refusal);

// The size a window must ask for when it was given another: its fixed size, if it has one and
// lost it. A size the window refused just before and is given again is kept: a window manager
// that insists would otherwise be asked again and again.
std::optional<QSize> sizeToRestore(
    const QSize& size, const QSize& minimum, const QSize& maximum, const QSize& refused);

// Gives a fixed-size window its size back whenever it is resized to another, whoever asked.
void keepFixedSize(QWidget& window);
