#include "picture/pictureloading.h"

#include "picture/picturecache.h"
#include "picture/pictureloader.h"

#include <QDeadlineTimer>
#include <QSemaphore>
#include <QtConcurrent/QtConcurrentRun>

#include <pthread.h>
#include <time.h>

std::atomic_int PictureLoading::s_running { 0 };

namespace {

// Any failure of a load, a Failure, std::bad_alloc or anything else, is the empty picture.
template <typename Loader, typename Picture>
QImage loadOrEmpty(
    const Loader& loader, Picture& picture, const QSize& size, const std::atomic_bool* cancelled)
{
    try {
        return loader(picture, size, cancelled);
    } catch (...) {
        return QImage();
    }
}

// What the window's thread and the worker of the load started before the window share.
struct AheadWork {
    std::atomic_bool cancelled { false };
    QSemaphore finished;
    // The worker thread's processor clock, once it runs.
    std::atomic_bool running { false };
    clockid_t clock {};
    std::chrono::nanoseconds start {};
};

// The load started before the window; only the window's thread touches it.
struct AheadLoad {
    QString fileName;
    QSize size;
    std::shared_ptr<AheadWork> work;
    QFuture<QImage> loading;
};

std::optional<AheadLoad>& aheadLoad()
{
    static std::optional<AheadLoad> ahead;
    return ahead;
}

std::chrono::nanoseconds processorTimeOf(clockid_t clock)
{
    timespec time {};
    if (clock_gettime(clock, &time) != 0)
        return {};
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

// Waits for the worker to finish until it has decoded for the processor time given, or until the
// longest wait has passed on a machine too busy to give it that time.
bool finishesWithin(AheadWork& work, std::chrono::milliseconds decoding, std::chrono::milliseconds longest)
{
    constexpr int sliceMs = 5;
    QDeadlineTimer deadline(longest);
    while (!work.finished.tryAcquire(1, sliceMs)) {
        if (deadline.hasExpired())
            return false;
        if (work.running.load(std::memory_order_acquire)
            && processorTimeOf(work.clock) - work.start >= decoding)
            return work.finished.tryAcquire();
    }
    return true;
}

} // namespace

PictureLoading::PictureLoading(QObject* parent)
    : QObject(parent)
    , m_loader([](OpenedPicture& picture, const QSize& size, const std::atomic_bool* cancelled) {
        return loadAndKeep(picture, size, cancelled);
    })
    , m_cached(true)
{
}

PictureLoading::PictureLoading(Loader loader, QObject* parent)
    : QObject(parent)
    , m_loader([loader = std::move(loader)](OpenedPicture& picture, const QSize& size,
                   const std::atomic_bool* cancelled) { return loader(picture.fileName(), size, cancelled); })
{
}

PictureLoading::~PictureLoading()
{
    drop();
}

void PictureLoading::drop()
{
    if (m_cancelled)
        m_cancelled->store(true);
    m_cancelled.reset();
    m_watcher.reset();
}

void PictureLoading::start(const QString& fileName, const QSize& size)
{
    if (const std::optional<QImage> now = load(fileName, size))
        Q_EMIT loaded(*now);
}

std::optional<QImage> PictureLoading::load(const QString& fileName, const QSize& size)
{
    drop();
    if (m_cached) {
        const QImage kept = PictureCache::find(fileName, size);
        if (!kept.isNull())
            return kept;
    }
    auto picture = std::make_shared<OpenedPicture>(fileName);
    if (picture->loadsQuickly(size))
        return loadOrEmpty(m_loader, *picture, size, nullptr);
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    ++s_running;
    // Started before the flag moves on: the order in which a call's arguments are made is not set.
    // The worker alone reads the opened file from here on.
    QFuture<QImage> loading = QtConcurrent::run([loader = m_loader, picture, size, cancelled] {
        QImage image = loadOrEmpty(loader, *picture, size, cancelled.get());
        --s_running;
        return image;
    });
    deliver(loading, std::move(cancelled));
    return std::nullopt;
}

void PictureLoading::deliver(const QFuture<QImage>& loading, std::shared_ptr<std::atomic_bool> cancelled)
{
    m_cancelled = std::move(cancelled);
    m_watcher = std::make_unique<QFutureWatcher<QImage>>();
    connect(m_watcher.get(), &QFutureWatcher<QImage>::finished, this, [this] {
        const QImage picture = m_watcher->result();
        // Deleted later: this runs inside the watcher's own signal.
        m_watcher.release()->deleteLater();
        m_cancelled.reset();
        Q_EMIT loaded(picture);
    });
    m_watcher->setFuture(loading);
}

void PictureLoading::startAhead(const QString& fileName, const QSize& size)
{
    if (fileName.isEmpty())
        return;
    auto work = std::make_shared<AheadWork>();
    ++s_running;
    QFuture<QImage> loading = QtConcurrent::run([fileName, size, work] {
        pthread_getcpuclockid(pthread_self(), &work->clock);
        // The load's own processor time: a thread of the pool may have worked before.
        work->start = processorTimeOf(work->clock);
        work->running.store(true, std::memory_order_release);
        QImage picture = loadOrEmpty(&loadPictureCached, fileName, size, &work->cancelled);
        --s_running;
        work->finished.release();
        return picture;
    });
    aheadLoad() = AheadLoad { fileName, size, std::move(work), std::move(loading) };
}

std::optional<QImage> PictureLoading::takeAhead(const QString& fileName, const QSize& size,
    std::chrono::milliseconds decoding, std::chrono::milliseconds longest)
{
    std::optional<AheadLoad> ahead = std::exchange(aheadLoad(), std::nullopt);
    if (!ahead)
        return std::nullopt;
    if (ahead->fileName != fileName || ahead->size != size) {
        ahead->work->cancelled.store(true);
        return std::nullopt;
    }
    drop();
    if (finishesWithin(*ahead->work, decoding, longest))
        return ahead->loading.result();
    // The flag lives as long as the work that holds it.
    deliver(ahead->loading, std::shared_ptr<std::atomic_bool>(ahead->work, &ahead->work->cancelled));
    return QImage();
}
