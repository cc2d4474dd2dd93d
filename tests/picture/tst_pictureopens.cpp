#include "picture/picturecache.h"
#include "picture/pictureloader.h"
#include "picture/pictureloading.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/inotify.h>
#include <unistd.h>

#include <array>

namespace {

const QSize shownSize(321, 241);

// Counts the times a file is opened, through the kernel's own notices: each open of the file by
// any descriptor is queued as it happens, so they are all there once the load has returned. The
// kernel folds a notice into the same one before it, so reads and closes are watched too: they
// stand between one open and the next.
class OpenCount {
public:
    explicit OpenCount(const QString& path)
        : m_notices(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        m_watch = inotify_add_watch(
            m_notices, QFile::encodeName(path).constData(), IN_OPEN | IN_ACCESS | IN_CLOSE_NOWRITE);
    }
    ~OpenCount() { ::close(m_notices); }
    OpenCount(const OpenCount&) = delete;
    OpenCount& operator=(const OpenCount&) = delete;

    bool watching() const { return m_notices >= 0 && m_watch >= 0; }

    // The opens since the last call.
    int taken()
    {
        int opens = 0;
        alignas(inotify_event) std::array<char, 4096> buffer {};
        for (;;) {
            const ssize_t length = ::read(m_notices, buffer.data(), buffer.size());
            if (length <= 0)
                return opens;
            for (ssize_t at = 0; at < length;) {
                const auto* notice = reinterpret_cast<const inotify_event*>(buffer.data() + at);
                opens += (notice->mask & IN_OPEN) ? 1 : 0;
                at += ssize_t(sizeof(inotify_event)) + notice->len;
            }
        }
    }

private:
    int m_notices = -1;
    int m_watch = -1;
};

// A picture with detail enough that its coded data is not trivially small.
QImage scenery(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb((x * 7 + y * 3) & 255, (x * y) & 255, (x ^ y) & 255);
    }
    return image;
}

} // namespace

// Whichever way the loading takes a picture, at once or from a worker, its file is opened once:
// the choice between them and the decoding read the one header walk.
class TestPictureOpens : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        PictureCache::clear();
    }

    void opensThePictureOnce_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("quick");
        QTest::newRow("small JPEG, given at once") << "small.jpg" << QSize(400, 300) << true;
        QTest::newRow("small PNG, given at once") << "small.png" << QSize(400, 300) << true;
        QTest::newRow("large JPEG, from a worker") << "large.jpg" << QSize(4000, 3000) << false;
        QTest::newRow("large PNG, from a worker") << "large.png" << QSize(2000, 1500) << false;
    }

    void opensThePictureOnce()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(bool, quick);
        const QString file = m_folder.filePath(name);
        QVERIFY(scenery(size).save(file));
        // The row takes the way it names.
        QCOMPARE(loadsQuickly(file, shownSize), quick);
        PictureCache::clear();

        OpenCount opens(file);
        QVERIFY(opens.watching());
        PictureLoading loading;
        QSignalSpy loaded(&loading, &PictureLoading::loaded);
        const std::optional<QImage> now = loading.load(file, shownSize);
        QCOMPARE(now.has_value(), quick);
        if (!quick)
            QVERIFY(loaded.wait(60000));
        const QImage picture = quick ? *now : loaded.first().first().value<QImage>();
        QCOMPARE(picture.size(), shownSize);
        QCOMPARE(opens.taken(), 1);

        // Kept from that showing, the picture comes again without its file being opened.
        PictureLoading again;
        const std::optional<QImage> kept = again.load(file, shownSize);
        QVERIFY(kept.has_value());
        QCOMPARE(kept->size(), shownSize);
        QCOMPARE(opens.taken(), 0);
        PictureCache::clear();
    }

private:
    QTemporaryDir m_folder;
};

QTEST_GUILESS_MAIN(TestPictureOpens)
#include "tst_pictureopens.moc"
