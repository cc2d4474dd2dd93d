#pragma once

class QApplication;
class QCoreApplication;
class QLocale;
class QTranslator;

// Names the program to the desktop and maps the captions' Japanese face to one installed here.
void setUpApplication(QApplication& app);

// Installs Qt's own translations for the locale, so the dialogs' buttons and labels speak the
// desktop's language; the program's own texts stay as they are. Gives the translator, owned by
// the application, or null when Qt has none for that language.
QTranslator* installQtTranslations(QCoreApplication& app, const QLocale& locale);
