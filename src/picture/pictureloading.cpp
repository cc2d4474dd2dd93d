#include "picture/pictureloading.h"

#include "picture/pictureloader.h"

#include <QtConcurrent/QtConcurrentRun>

std::atomic_int PictureLoading::s_running { 0 };

namespace {

// Any failure of a load, a Failure, std::bad_alloc or anything else, is the empty picture.
QImage loadOrEmpty(const PictureLoading::Loader& loader, const QString& fileName, const QSize& size,
    const std::atomic_bool* cancelled)
{
    try {
        return loader(fileName, size, cancelled);
    } catch (...) {
        return QImage();
    }
}

} // namespace

PictureLoading::PictureLoading(QObject* parent)
    : PictureLoading(Loader(&loadPicture), parent)
{
}

PictureLoading::PictureLoading(Loader loader, QObject* parent)
    : QObject(parent)
    , m_loader(std::move(loader))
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
    drop();
    if (loadsQuickly(fileName, size)) {
        Q_EMIT loaded(loadOrEmpty(m_loader, fileName, size, nullptr));
        return;
    }
    m_cancelled = std::make_shared<std::atomic_bool>(false);
    ++s_running;
    QFuture<QImage> loading = QtConcurrent::run([loader = m_loader, fileName, size, cancelled = m_cancelled] {
        QImage picture = loadOrEmpty(loader, fileName, size, cancelled.get());
        --s_running;
        return picture;
    });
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
