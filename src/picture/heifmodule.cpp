#include "picture/heifmodule.h"

#include "core/failure.h"

#include <QFileInfo>
#include <QLibrary>

namespace {

using ReadHeif = bool (*)(const uchar* data, qint64 length, const QSize& size,
    const std::atomic_bool* cancelled, QImage* picture, QString* failure);

// Where the module is: installed beside the program's own files, or, run from the build, where
// the build made it.
ReadHeif moduleReader(QString* failure)
{
    const QString installed = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath()
        + QStringLiteral("/" SORVANE_HEIF_MODULE_FROM_BINDIR);
    QLibrary module(QFileInfo::exists(installed) ? installed : QStringLiteral(SORVANE_HEIF_MODULE_BUILT));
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
