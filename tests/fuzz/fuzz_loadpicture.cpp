// Loads arbitrary bytes as a picture file through the whole loader, every decoder and check
// included: it gives a picture of the size asked for or throws a Failure; it never crashes, hangs
// or allocates without bound, whatever the file claims.

#include "core/failure.h"
#include "inputprocessortime.h"
#include "picture/pictureloader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

QString picturePath;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Qt's image handlers are plugins, found through the application.
    static QCoreApplication application(*argc, *argv);
    picturePath = QDir::temp().filePath(QStringLiteral("sorvane-fuzz-%1.picture").arg(::getpid()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const InputProcessorTime bound(5000);
    const QSize shown(5, 3);
    {
        QFile file(picturePath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(picturePath));
            std::abort();
        }
    }
    try {
        const QImage image = loadPicture(picturePath, shown);
        if (image.size() != shown) {
            std::fprintf(stderr, "a picture of %d x %d\n", image.width(), image.height());
            std::abort();
        }
    } catch (const Failure&) {
    }
    return 0;
}
