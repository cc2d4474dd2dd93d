#include "settings/settingsfile.h"

#include "core/failure.h"
#include "core/isolated.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// The save's messages reach the user, so they are in the user's language; the load's never do.
Failure cannotSave(const QString& path, const QString& reason)
{
    //: %1 is the settings file's path, %2 the reason the system gives.
    return Failure(QCoreApplication::translate("SettingsFile", "Cannot save the settings to %1: %2")
                       .arg(isolated(path), reason));
}

} // namespace

QByteArray readSettingsFile(const QString& path)
{
    // Opening a pipe or a device would wait for it, and the clock would not start.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        throw Failure(QStringLiteral("The settings file %1 is not a regular file.").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("Cannot open the settings file %1: %2").arg(path, file.errorString()));
    if (file.size() > largestSettingsFile)
        throw Failure(QStringLiteral("The settings file %1 is too large to be one.").arg(path));
    // The size may be unknown (a pipe, a file that grows), so the read is bounded too.
    const QByteArray bytes = file.read(largestSettingsFile + 1);
    if (file.error() != QFileDevice::NoError)
        throw Failure(QStringLiteral("Cannot read the settings file %1: %2").arg(path, file.errorString()));
    if (bytes.size() > largestSettingsFile)
        throw Failure(QStringLiteral("The settings file %1 is too large to be one.").arg(path));
    return bytes;
}

void writeSettingsFile(const QString& path, const QByteArray& bytes)
{
    // The folder in the user's configuration folder does not exist before the first save.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw cannotSave(path, file.errorString());
    commitSettingsFile(file, bytes);
}

void commitSettingsFile(QSaveFile& file, const QByteArray& bytes)
{
    // A disk that fills up part-way first takes a short write without an error; writing on
    // is what brings out the reason ("No space left on device").
    qint64 written = 0;
    qint64 count = 0;
    while (written < bytes.size()
        && (count = file.write(bytes.constData() + written, bytes.size() - written)) > 0)
        written += count;
    if (written != bytes.size()) {
        // The reason goes before cancelWriting(), which puts its own in its place.
        const QString reason = count < 0 || file.error() != QFileDevice::NoError
            ? file.errorString()
            //: The reason a save failed; %1 and %2 are numbers of bytes.
            : QCoreApplication::translate("SettingsFile", "only %1 of %2 bytes could be written")
                  .arg(written)
                  .arg(bytes.size());
        file.cancelWriting();
        throw cannotSave(file.fileName(), reason);
    }
    // commit() syncs too but ignores a failure there, and a full disk may only show at that point.
    if (file.handle() >= 0 && ::fsync(file.handle()) != 0 && errno != EINVAL) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        file.cancelWriting();
        throw cannotSave(file.fileName(), reason);
    }
    if (!file.commit())
        throw cannotSave(file.fileName(), file.errorString());
}
