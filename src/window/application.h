#pragma once

class QApplication;
class QCoreApplication;
class QLocale;
class QTranslator;

// Names the program to the desktop, speaks the desktop's language and maps the captions'
// Japanese face to one installed here.
void setUpApplication(QApplication& app);

// Installs Qt's own translations for the locale, so the dialogs' buttons and labels speak the
// desktop's language. Gives the translator, owned by the application, or null when Qt has none
// for that language.
QTranslator* installQtTranslations(QCoreApplication& app, const QLocale& locale);

// Installs the program's own catalogue for the locale, compiled into the program; the captions'
// tool tips are not in it and stay as they are. Gives the translator, owned by the application,
// or null when the program has none for that language.
QTranslator* installProgramTranslations(QCoreApplication& app, const QLocale& locale);

// Ends the run with the event loop's exit code, which Form1's close set once the settings were
// saved. A picture still decoding on a worker would keep the process until its decoder ends, so
// then the process ends here at once, its output flushed, without waiting for it.
int endRun(int exitCode);
