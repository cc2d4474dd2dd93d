#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QSize>

#include <memory>

// Loads the photograph's picture on a worker thread, so that a large file does not stop the clock.
class PictureLoading : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts loading a picture at the size shown. A picture that loads within a blink is given
    // at once, before this returns; a slower one comes later, on the event loop. A load still
    // running is dropped: the last file chosen wins. A file that does not load gives the empty
    // picture.
    void start(const QString& fileName, const QSize& size);

    // Forgets a picture still on its way.
    void drop() { m_watcher.reset(); }

Q_SIGNALS:
    void loaded(const QImage& picture);

private:
    std::unique_ptr<QFutureWatcher<QImage>> m_watcher;
};
