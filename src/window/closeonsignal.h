#pragma once

class QWidget;

// Makes SIGTERM, SIGINT and SIGHUP close the window the normal way, so the settings are saved.
void closeOnSignals(QWidget& window);
