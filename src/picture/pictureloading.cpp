#include "picture/pictureloading.h"

#include "core/failure.h"
#include "picture/pictureloader.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Most pictures load within this; waiting for them keeps the command's outcome in place when it
// returns, and is too short for a tick of the clock to be seen late.
constexpr int blinkMs = 80;

} // namespace

void PictureLoading::start(const QString& fileName, const QSize& size)
{
    m_watcher.reset();
    QFuture<QImage> loading = QtConcurrent::run([fileName, size] {
        try {
            return loadPicture(fileName, size);
        } catch (const Failure&) {
            return QImage();
        }
    });
    const QDeadlineTimer blink(blinkMs);
    while (!loading.isFinished() && !blink.hasExpired())
        QThread::msleep(1);
    if (loading.isFinished()) {
        Q_EMIT loaded(loading.result());
        return;
    }
    m_watcher = std::make_unique<QFutureWatcher<QImage>>();
    connect(m_watcher.get(), &QFutureWatcher<QImage>::finished, this, [this] {
        const QImage picture = m_watcher->result();
        // Deleted later: this runs inside the watcher's own signal.
        m_watcher.release()->deleteLater();
        Q_EMIT loaded(picture);
    });
    m_watcher->setFuture(loading);
}
