#pragma once

#include <QString>
#include <QStringList>

// The variables that name the language of the messages, as the process's environment has them.
struct MessageEnvironment {
    QString language; // LANGUAGE: a list of languages, most wanted first, separated by colons
    QString lcAll; // LC_ALL
    QString lcMessages; // LC_MESSAGES
    QString lang; // LANG

    static MessageEnvironment ofProcess();
};

// The catalogue to speak, of those available ("de", "pt_BR", "zh_TW", ...), as the C library's
// gettext() chooses one: the locale of the messages is LC_ALL, else LC_MESSAGES, else LANG; under
// no locale, "C" or "POSIX" nothing is translated, and LANGUAGE is not read; otherwise LANGUAGE's
// entries, or the locale alone, are tried in order, each as language and territory, then as the
// language alone. Chinese of Hong Kong and Macau is read in the Traditional catalogue, of
// Singapore in the Simplified one. When no entry names a catalogue, one of another territory of
// an entry's language is taken (pt_BR for pt_PT), a reader being nearer to it than to none.
// Empty when nothing fits.
QString chooseCatalogue(const MessageEnvironment& environment, const QStringList& available);
