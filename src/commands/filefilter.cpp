/*
 * Splits a filter string at bars into description and pattern pairs. Each pattern is split at
 * semicolons and trimmed, with blanks dropped and "*.*" turned into "*"; an empty result becomes
 * "*".
 */
#include "commands/filefilter.h"

namespace {

QStringList platformPatterns(const QString& pattern)
{
    QStringList patterns;
    for (const QString& part : pattern.split(u';')) {
        const QString trimmed = part.trimmed();
        if (trimmed.isEmpty())
            continue;
        patterns << (trimmed == u"*.*" ? QStringLiteral("*") : trimmed);
    }
    if (patterns.isEmpty())
        patterns << QStringLiteral("*");
    patterns.removeDuplicates();
    return patterns;
}

} // namespace

QList<FileFilter> parseFileFilter(const QString& filter)
{
    QList<FileFilter> entries;
    if (filter.isEmpty())
        return entries;
    const QStringList parts = filter.split(u'|');
    // "Text|*.txt|All|" splits into four parts: at 0 gives Text with *.txt, and at 2 gives All
    // with "*".
    for (qsizetype at = 0; at < parts.size(); at += 2) {
        // A bar after the last pattern starts no entry.
        if (at == parts.size() - 1 && parts[at].isEmpty())
            break;
        entries.append({ parts[at], platformPatterns(parts.value(at + 1)) });
    }
    return entries;
}
