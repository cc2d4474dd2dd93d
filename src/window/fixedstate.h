#pragma once

class QWidget;

// Keeps a fixed-size window out of the maximised and full-screen states, whoever asks for them.
void keepNormalState(QWidget& window);
