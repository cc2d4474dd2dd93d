#include "settings/settingslocation.h"

#include <QFile>
#include <QStandardPaths>

#include <unistd.h>

QString settingsFilePath(const QString& programFolder)
{
    const bool writable = ::access(QFile::encodeName(programFolder).constData(), W_OK) == 0;
    return settingsFilePath(programFolder, writable);
}

QString settingsFilePath(const QString& programFolder, bool programFolderWritable)
{
    // Joined unchanged, so the root folder gives "//sorvane.dat", which names the same file.
    if (programFolderWritable)
        return programFolder + QStringLiteral("/sorvane.dat");
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/sorvane/sorvane.dat");
}
