#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QSize>

#include <atomic>
#include <functional>
#include <memory>

// Loads the photograph's picture, on a worker thread when it is large, so that it does not stop
// the clock.
class PictureLoading : public QObject {
    Q_OBJECT
public:
    // Reads a picture at a size, stopping once the flag is set; throws what it likes.
    using Loader = std::function<QImage(const QString&, const QSize&, const std::atomic_bool*)>;

    explicit PictureLoading(QObject* parent = nullptr);
    PictureLoading(Loader loader, QObject* parent = nullptr);
    ~PictureLoading() override;

    // Starts loading a picture at the size shown. A picture that its file's header tells is quick
    // is given at once, before this returns; a larger one comes later, on the event loop. A load
    // still running is abandoned: the last file chosen wins. A file that does not load, for any
    // reason, gives the empty picture.
    void start(const QString& fileName, const QSize& size);

    // Abandons a picture still on its way.
    void drop();

    // Whether a worker of any loading is still decoding, abandoned or not.
    static bool anyRunning() { return s_running.load() > 0; }

Q_SIGNALS:
    void loaded(const QImage& picture);

private:
    Loader m_loader;
    std::shared_ptr<std::atomic_bool> m_cancelled;
    std::unique_ptr<QFutureWatcher<QImage>> m_watcher;
    static std::atomic_int s_running;
};
