#pragma once

#include <QFile>
#include <QString>
#include <QTest>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <thread>
#include <unistd.h>

// Runs work on a thread of its own and tells whether it ends while nobody writes to the named pipe
// at pipe. A reader still waiting for a writer after the fail-safe is let go by a writer that
// closes at once, so that a test that fails ends as well.
inline bool endsWhileNobodyWrites(const QString& pipe, const std::function<void()>& work)
{
    std::atomic_bool ended { false };
    std::thread worker([&] {
        work();
        ended = true;
    });
    const bool endedAlone = QTest::qWaitFor([&] { return ended.load(); }, 30000);
    // A writer's open lets go only a reader already waiting in its own open: until the work
    // ends, another is tried whenever a short wait for the end gives nothing.
    while (!ended) {
        const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
        QTest::qWaitFor([&] { return ended.load(); }, 10);
    }
    worker.join();
    return endedAlone;
}
