// Times the picture loader on one file and reports how much memory the loads added.
// Usage: picturebench FILE [ROUNDS]; prints one JSON line: the time of each load in milliseconds
// and the peak resident memory added over the loads, in KiB.

#include "core/failure.h"
#include "picture/pictureloader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <cstdio>

namespace {

// VmHWM or VmRSS from /proc/self/status, in KiB.
long statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLong();
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: picturebench FILE [ROUNDS]\n");
        return 2;
    }
    const QString file = arguments.at(1);
    const int rounds = arguments.size() > 2 ? arguments.at(2).toInt() : 5;
    const QSize shownSize(321, 241);

    // The figure added includes loading the format's decoder, a few hundred KiB.
    const long before = statusKiB("VmRSS");
    QStringList times;
    QSize size;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        try {
            size = loadPicture(file, shownSize).size();
        } catch (const Failure& failure) {
            std::fprintf(stderr, "%s\n", qPrintable(failure.description()));
            return 1;
        }
        times << QString::number(clock.nsecsElapsed() / 1e6, 'f', 1);
    }
    const long peak = statusKiB("VmHWM");
    QTextStream(stdout) << "{\"times_ms\": [" << times.join(QStringLiteral(", "))
                        << "], \"added_kib\": " << (peak - before) << ", \"size\": \"" << size.width() << 'x'
                        << size.height() << "\"}\n";
    return 0;
}
