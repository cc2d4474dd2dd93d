#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QSize>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class OpenedPicture;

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
    // (or one kept from an earlier showing) is given at once, before this returns; a larger one
    // comes later, on the event loop. A load still running is abandoned: the last file chosen
    // wins. A file that does not load, for any reason, gives the empty picture.
    void start(const QString& fileName, const QSize& size);

    // The same, but a picture given at once is returned rather than sent through loaded(); nothing
    // is returned for one that comes later. The file is opened and its header walked once, for
    // both the choice and the decoding.
    std::optional<QImage> load(const QString& fileName, const QSize& size);

    // Abandons a picture still on its way.
    void drop();

    // Starts loading the picture a window will show, before there is an application or a window,
    // so that the decoding runs beside their making. Nothing for the empty name.
    static void startAhead(const QString& fileName, const QSize& size);

    // The picture started ahead when it was of this file at this size: given once it is ready, or,
    // when its decoding takes more processor time than given, as a null image now and through
    // loaded() when it comes. The longest wait bounds the wait on a machine too busy to give the
    // decoding its time. Nothing when none was started for them; one of another file or size is
    // abandoned.
    std::optional<QImage> takeAhead(const QString& fileName, const QSize& size,
        std::chrono::milliseconds decoding, std::chrono::milliseconds longest);

    // Whether a worker of any loading is still decoding, abandoned or not.
    static bool anyRunning() { return s_running.load() > 0; }

Q_SIGNALS:
    void loaded(const QImage& picture);

private:
    // Gives the worker's picture through loaded() once it comes.
    void deliver(const QFuture<QImage>& loading, std::shared_ptr<std::atomic_bool> cancelled);

    // Reads the picture of a file already opened and walked.
    using OpenedLoader = std::function<QImage(OpenedPicture&, const QSize&, const std::atomic_bool*)>;

    OpenedLoader m_loader;
    // The picture kept from an earlier showing is given at once, without reading the file.
    bool m_cached = false;
    std::shared_ptr<std::atomic_bool> m_cancelled;
    std::unique_ptr<QFutureWatcher<QImage>> m_watcher;
    static std::atomic_int s_running;
};
