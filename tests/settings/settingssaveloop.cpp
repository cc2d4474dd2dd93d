// Saves the settings file over and over, alternating between two states, until it is killed.
// Usage: settingssaveloop PATH
// Prints "ready" once the first save is complete. tst_settingskill kills it part-way.

#include "settingssaveloopstates.h"

#include <QCoreApplication>
#include <QLocale>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: settingssaveloop PATH\n");
        return 2;
    }
    QLocale::setDefault(QLocale::c());
    const QString path = QString::fromLocal8Bit(argv[1]);
    const WindowState states[] = { savedStateA(), savedStateB() };
    SaveSettings(states[0], path);
    std::puts("ready");
    std::fflush(stdout);
    for (unsigned long round = 1;; ++round)
        SaveSettings(states[round % 2], path);
}
