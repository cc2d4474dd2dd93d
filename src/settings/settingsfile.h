#pragma once

#include <QByteArray>
#include <QString>

class QSaveFile;

// A file of the program's making is far smaller; a larger one is taken as damaged.
constexpr qint64 largestSettingsFile = 64 * 1024;

// Reads the whole file, opened and closed within the call. Throws a Failure when it is
// missing, unreadable or larger than largestSettingsFile.
QByteArray readSettingsFile(const QString& path);

// Replaces the file by one holding the bytes, or leaves the old one as it was and throws
// a Failure saying why. Creates the file's folder when it is missing.
void writeSettingsFile(const QString& path, const QByteArray& bytes);

// The write and commit of an open save file: every byte written, on disk, then in place.
void commitSettingsFile(QSaveFile& file, const QByteArray& bytes);
