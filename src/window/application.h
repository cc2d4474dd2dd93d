#pragma once

#include <QString>

class QApplication;
class QCoreApplication;
class QLocale;
class QTranslator;

// Names the program to the desktop, speaks the desktop's language and maps the captions'
// Japanese face to one installed here.
void setUpApplication(QApplication& app);

struct MessageEnvironment;

// The catalogue of the program's own words that the environment asks for, as gettext() would
// choose it of those compiled in: "en" for the words as written, "en_US" for their American
// spelling, empty when no language asked for is one of them.
QString programLanguage(const MessageEnvironment& environment);

// Installs the program's catalogue and Qt's own translations, so the dialogs' buttons and labels
// speak the language the program's words do; where the program has none of the languages asked
// for, Qt's are chosen by the same rules of its own.
void installTranslations(QCoreApplication& app, const MessageEnvironment& environment);

// Installs Qt's own translations for the locale, chosen as for an environment whose locale it is.
// Gives the translator, owned by the application, or null when Qt has none for that language.
QTranslator* installQtTranslations(QCoreApplication& app, const QLocale& locale);

// Installs the program's own catalogue for the locale, compiled into the program; the captions'
// tool tips are not in it and stay as they are. Gives the translator, owned by the application,
// or null when the program has none for that language.
QTranslator* installProgramTranslations(QCoreApplication& app, const QLocale& locale);

// Ends the process with the event loop's exit code, which Form1's close set once the settings
// were saved, its output flushed. Nothing after the close is the user's, so the widgets and the
// window system's connection are not taken down: a picture still decoding on a worker would keep
// the process until its decoder ended, and Qt 6.4's Wayland client can wait for ever for its
// event thread as it disconnects (on a busy machine, about one close in fifteen: the window gone,
// the settings saved, the process left behind).
[[noreturn]] void endRun(int exitCode);
