#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the command line asks of the program, and what it says back.
struct CommandLine {
    enum class Request { RunClock, ShowHelp, ShowVersion };
    Request request = Request::RunClock;
    // The help or the version, for standard output.
    QString output;
    // One line for standard error naming what the clock ignores; empty when nothing is.
    QString warning;
};

// Reads the arguments, the program's name first. Anything but --help or --version is ignored with
// a warning, so that a desktop entry or an autostart copy with extra words still starts the clock.
// Read before the application exists, the arguments still hold Qt's own options; they never ask
// for the help or the version, and only the request is used then.
CommandLine readCommandLine(const QStringList& arguments);

// Answers --help and --version before anything opens a display. Gives the exit status then, or
// nothing when the clock is to run.
std::optional<int> answerCommandLine(int argc, char* argv[]);

// Warns on standard error about the arguments that remain once Qt has taken its own options.
void warnAboutIgnoredArguments(const QStringList& arguments);
