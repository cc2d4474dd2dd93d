// Reads arbitrary bytes as the settings file, then saves what was applied and reads that back:
// the load always returns, and the save always writes eight CR LF lines that load to the same.

#include "core/failure.h"
#include "inputprocessortime.h"
#include "settings/settings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Scratch files on a memory file system where there is one: every run saves, and a save waits
// for the disk.
QTemporaryDir& scratchFolder()
{
    static QTemporaryDir folder {
        (QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath())
        + QStringLiteral("/fuzz_settings-XXXXXX")
    };
    return folder;
}

// Names in a damaged file point nowhere: the loader fails for all but "", as for a missing file.
Picture noPicture(const QString& name)
{
    if (!name.isEmpty())
        throw Failure(QStringLiteral("no picture"));
    return {};
}

[[noreturn]] void fault(const char* what, const QByteArray& saved)
{
    std::fprintf(stderr, "%s\nsaved file: %s\n", what, saved.toHex(' ').constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QLocale::setDefault(QLocale::c());
    if (!scratchFolder().isValid())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const InputProcessorTime bound(5000);
    const QString path = scratchFolder().filePath(QStringLiteral("sorvane.dat"));
    const QString savedPath = scratchFolder().filePath(QStringLiteral("saved.dat"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            std::abort();
    }

    WindowState state;
    LoadSettings(state, path, noPicture);
    try {
        SaveSettings(state, savedPath);
    } catch (const Failure& failure) {
        fault(qPrintable(QStringLiteral("the save failed: ") + failure.description()), {});
    }

    QFile savedFile(savedPath);
    if (!savedFile.open(QIODevice::ReadOnly))
        fault("the saved file cannot be read", {});
    const QByteArray saved = savedFile.readAll();
    if (saved.count("\r\n") != 8 || saved.count('\r') != 8 || saved.count('\n') != 8
        || !saved.endsWith("\r\n") || saved.contains('\0'))
        fault("the saved file is not eight CR LF lines", saved);

    WindowState reloaded;
    LoadSettings(reloaded, savedPath, noPicture);
    if (!(reloaded.Label1.style == state.Label1.style) || !(reloaded.Label2.style == state.Label1.style))
        fault("the saved style does not load back", saved);
    if (reloaded.CommonDialog1.FileName != state.CommonDialog1.FileName)
        fault("the saved picture path does not load back", saved);
    return 0;
}
