#include "core/messagelanguage.h"

#include <QByteArray>

namespace {

QString variable(const char* name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

// "de_AT.UTF-8@euro" as "de_AT": the code set and the modifier name no other words.
QString languageAndTerritory(QString entry)
{
    entry.truncate(entry.indexOf(QLatin1Char('@')) < 0 ? entry.size() : entry.indexOf(QLatin1Char('@')));
    entry.truncate(entry.indexOf(QLatin1Char('.')) < 0 ? entry.size() : entry.indexOf(QLatin1Char('.')));
    return entry;
}

QString languageOf(const QString& entry)
{
    return entry.left(entry.indexOf(QLatin1Char('_')) < 0 ? entry.size() : entry.indexOf(QLatin1Char('_')));
}

// The catalogues an entry names, most fitting first.
QStringList candidates(const QString& entry)
{
    QStringList names { entry };
    // Hong Kong and Macau write Traditional Chinese, Singapore Simplified, as Taiwan and China do.
    if (entry == u"zh_HK" || entry == u"zh_MO")
        names << QStringLiteral("zh_TW");
    else if (entry == u"zh_SG" || entry == u"zh")
        names << QStringLiteral("zh_CN");
    const QString language = languageOf(entry);
    if (language != entry)
        names << language;
    return names;
}

bool isCLocale(const QString& locale)
{
    return locale.isEmpty() || locale == u"C" || locale == u"POSIX" || locale.startsWith(u"C.");
}

} // namespace

MessageEnvironment MessageEnvironment::ofProcess()
{
    return { variable("LANGUAGE"), variable("LC_ALL"), variable("LC_MESSAGES"), variable("LANG") };
}

QString chooseCatalogue(const MessageEnvironment& environment, const QStringList& available)
{
    QString locale = environment.lcAll;
    if (locale.isEmpty())
        locale = environment.lcMessages;
    if (locale.isEmpty())
        locale = environment.lang;
    if (isCLocale(locale))
        return QString();
    QStringList entries;
    for (const QString& entry : environment.language.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        entries << languageAndTerritory(entry);
    if (entries.isEmpty())
        entries << languageAndTerritory(locale);

    for (const QString& entry : entries) {
        // "C" in the list stops it at the untranslated words, as in gettext.
        if (isCLocale(entry))
            return QString();
        for (const QString& name : candidates(entry))
            if (available.contains(name))
                return name;
    }
    for (const QString& entry : entries) {
        const QString territories = languageOf(entry) + QLatin1Char('_');
        for (const QString& name : available)
            if (name.startsWith(territories))
                return name;
    }
    return QString();
}
