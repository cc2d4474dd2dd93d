#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One entry of a file dialog's filter: the text the user reads and the name patterns it lists.
struct FileFilter {
    QString description;
    // Patterns as this platform matches names: "*.*" becomes "*", since a name here may have no dot.
    QStringList patterns;

    friend bool operator==(const FileFilter&, const FileFilter&) = default;
};

// Reads "description|pattern|description|pattern...". A pattern may join several with ";".
// A description without a pattern lists every file.
QList<FileFilter> parseFileFilter(const QString& filter);
