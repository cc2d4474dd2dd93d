// A run's end, with or without a picture load that cannot end by itself, for tst_endrun: writes
// "saved" unflushed, ends with endRun(7), and writes " returned" only if endRun gave back.
// Usage: endrunchild FOLDER loading|idle
#include "picture/pictureloading.h"
#include "window/application.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QThreadPool>

#include <cstdio>
#include <semaphore>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3)
        return 2;
    std::binary_semaphore release(0);
    PictureLoading loading(
        [&release](const QString&, const QSize&, const std::atomic_bool*) {
            release.acquire();
            return QImage();
        },
        nullptr);
    if (arguments[2] == QStringLiteral("loading")) {
        // Large enough for its header to send it to a worker.
        QImage large(2500, 2000, QImage::Format_RGB32);
        large.fill(Qt::darkRed);
        const QString path = QDir(arguments[1]).filePath(QStringLiteral("large.png"));
        if (!large.save(path))
            return 3;
        loading.start(path, QSize(321, 241));
        if (!PictureLoading::anyRunning())
            return 4;
    }
    std::fputs("saved", stdout);
    endRun(7);
    std::fputs(" returned", stdout);
    release.release();
    QThreadPool::globalInstance()->waitForDone();
    return 0;
}
