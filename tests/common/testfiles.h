#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <dirent.h>
#include <unistd.h>

// The bytes of a file as they are on disk; empty when it cannot be read.
inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Writes a fixture; a test that cannot make its fixture stops at once.
inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("Cannot write the test file %s", qPrintable(path));
}

// The files the process holds open, each as "descriptor -> what it is".
inline QStringList openDescriptors()
{
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder)
        qFatal("Cannot list /proc/self/fd");
    QStringList open;
    while (const dirent* entry = ::readdir(folder)) {
        // The listing's own descriptor is no file of the program's.
        if (entry->d_name[0] == '.' || QByteArray(entry->d_name).toInt() == ::dirfd(folder))
            continue;
        char target[4096];
        const ssize_t length = ::readlinkat(::dirfd(folder), entry->d_name, target, sizeof target);
        open << QString::fromLocal8Bit(entry->d_name) + QStringLiteral(" -> ")
                + QString::fromLocal8Bit(target, length < 0 ? 0 : int(length));
    }
    ::closedir(folder);
    open.sort();
    return open;
}

// The files opened since an earlier reading of openDescriptors() and open still, by name, for
// a failure message that says which file was left open.
inline QString leftOpenSince(const QStringList& before)
{
    QStringList left;
    for (const QString& open : openDescriptors())
        if (!before.contains(open))
            left << open;
    return left.join(QStringLiteral(", "));
}
