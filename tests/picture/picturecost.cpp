// Loads one picture at the size shown and prints what it cost: processor and wall milliseconds, the
// most memory the load added in KiB, whether it was shown, the read calls it made, and the memory it
// left resident in KiB. A process of its own,
// so its peak is the load's.
#include "picture/pictureloader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <sys/resource.h>

namespace {

// A figure of the process's memory in KiB: VmRSS now, VmHWM the most since the mark was reset.
// (The peak that getrusage gives is carried over from the parent through the exec.)
long memoryKib(const QByteArray& name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        qFatal("Cannot read /proc/self/status");
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(QByteArray(name + ':')))
            return line.mid(name.size() + 1).trimmed().split(' ').first().toLong();
    }
    qFatal("No %s in /proc/self/status", name.constData());
}

// The read system calls the process has made so far.
long long readCalls()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        qFatal("Cannot read /proc/self/io");
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("syscr:"))
            return line.mid(6).trimmed().toLongLong();
    }
    qFatal("No syscr in /proc/self/io");
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        qFatal("Cannot reset the peak memory through /proc/self/clear_refs");
}

rusage usage()
{
    rusage used {};
    getrusage(RUSAGE_SELF, &used);
    return used;
}

// The processor time used so far, in milliseconds: unlike the wall clock, it does not grow when
// other programs share the machine.
long long processorMs(const rusage& used)
{
    return (used.ru_utime.tv_sec + used.ru_stime.tv_sec) * 1000LL
        + (used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1000;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "Usage: picturecost PICTURE WARM-UP-PICTURE\n");
        return 2;
    }
    // The same format once, small, so that the libraries' own pages count before the start.
    try {
        loadPicture(QString::fromLocal8Bit(argv[2]), QSize(321, 241));
    } catch (...) {
    }
    resetPeak();
    const long before = memoryKib("VmRSS");
    const long long processorBefore = processorMs(usage());
    const long long readsBefore = readCalls();
    QElapsedTimer clock;
    clock.start();
    bool shown = false;
    try {
        shown = !loadPicture(QString::fromLocal8Bit(argv[1]), QSize(321, 241)).isNull();
    } catch (...) {
    }
    const qint64 wallMs = clock.elapsed();
    const rusage after = usage();
    // Read before the figures above are read through /proc, which takes read calls of its own.
    const long long reads = readCalls() - readsBefore;
    std::printf("%lld %lld %ld %s %lld %ld\n", processorMs(after) - processorBefore, wallMs,
        memoryKib("VmHWM") - before, shown ? "shown" : "refused", reads, memoryKib("VmRSS") - before);
    return 0;
}
