#include "picture/heif/heifmodule.h"

#include "core/failure.h"

#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

namespace {

using ReadHeif = bool (*)(const uchar* data, qint64 length, const QSize& size,
    const std::atomic_bool* cancelled, QImage* picture, QString* failure);

// Where the module is: beside the program (a copy of the built one), installed beside the
// program's own files, or, for a program run from inside the build tree, where the build made it.
// An installed program never looks in the build tree, whose path is baked in: it may be anyone's.
QString modulePath()
{
    const QString programFolder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    QStringList places { programFolder + QStringLiteral("/libsorvane_heif.so"),
        programFolder + QStringLiteral("/" SORVANE_HEIF_MODULE_FROM_BINDIR) };
    const QString buildFolder = QStringLiteral(SORVANE_BUILD_FOLDER);
    if (programFolder == buildFolder || programFolder.startsWith(buildFolder + QLatin1Char('/')))
        places.append(buildFolder + QStringLiteral("/libsorvane_heif.so"));
    for (const QString& place : places)
        if (QFileInfo::exists(place))
            return place;
    return places.constFirst();
}

ReadHeif moduleReader(QString* failure)
{
    QLibrary module(modulePath());
    // Kept for the process's life, as the pictures it read may still point into it.
    if (!module.load()) {
        *failure = module.errorString();
        return nullptr;
    }
    return reinterpret_cast<ReadHeif>(module.resolve("sorvaneReadHeifScaled"));
}

} // namespace

QImage readHeifScaledFromModule(
    const uchar* data, qint64 length, const QSize& size, const std::atomic_bool* cancelled)
{
    static QString loadFailure;
    // Loaded once, on whichever thread reads the first HEIF picture.
    static const ReadHeif read = moduleReader(&loadFailure);
    if (!read)
        throw Failure(QStringLiteral("the HEIF reader cannot be loaded: %1").arg(loadFailure));
    QImage picture;
    QString failure;
    if (!read(data, length, size, cancelled, &picture, &failure))
        throw Failure(failure);
    return picture;
}
