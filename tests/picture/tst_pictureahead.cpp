#include "picture/pictureloader.h"
#include "picture/pictureloading.h"
#include "testfiles.h"
#include "testpictures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>

using namespace std::chrono_literals;

namespace {

const QSize shownSize(32, 24);

} // namespace

// The picture started before the window: given to the window that asks for the same file at the
// same size, and to no other.
class TestPictureAhead : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void givenOnlyForTheSameFileAndSize_data();
    void givenOnlyForTheSameFileAndSize();

private:
    QTemporaryDir m_cacheHome;
    QTemporaryDir m_pictures;
};

void TestPictureAhead::initTestCase()
{
    // Nothing of the user's cache is read or written.
    QVERIFY(m_cacheHome.isValid());
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cacheHome.path()));
    writeBytes(m_pictures.filePath(QStringLiteral("a.png")), encoded(quarters(QSize(64, 48)), "png"));
    writeBytes(m_pictures.filePath(QStringLiteral("b.png")), encoded(scenery(QSize(64, 48)), "png"));
}

void TestPictureAhead::givenOnlyForTheSameFileAndSize_data()
{
    QTest::addColumn<QString>("started");
    QTest::addColumn<QSize>("startedSize");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QSize>("askedSize");
    QTest::addColumn<bool>("given");
    QTest::newRow("the same file at the same size")
        << u"a.png"_qs << shownSize << u"a.png"_qs << shownSize << true;
    QTest::newRow("a screen of another resolution")
        << u"a.png"_qs << shownSize << u"a.png"_qs << shownSize * 2 << false;
    QTest::newRow("another file") << u"a.png"_qs << shownSize << u"b.png"_qs << shownSize << false;
    QTest::newRow("none started") << QString() << shownSize << u"a.png"_qs << shownSize << false;
}

void TestPictureAhead::givenOnlyForTheSameFileAndSize()
{
    QFETCH(QString, started);
    QFETCH(QSize, startedSize);
    QFETCH(QString, asked);
    QFETCH(QSize, askedSize);
    QFETCH(bool, given);
    PictureLoading::startAhead(started.isEmpty() ? QString() : m_pictures.filePath(started), startedSize);
    PictureLoading loading;
    // Bounds far above a small PNG's decoding, so that it is given at once.
    const std::optional<QImage> picture = loading.takeAhead(m_pictures.filePath(asked), askedSize, 60s, 600s);
    QCOMPARE(picture.has_value(), given);
    if (given)
        QCOMPARE(*picture, loadPicture(m_pictures.filePath(asked), askedSize));
    // Taken once: a second window, or a second ask, starts its own load.
    QVERIFY(!loading.takeAhead(m_pictures.filePath(asked), askedSize, 60s, 600s).has_value());
    // An abandoned load ends all the same.
    QTRY_VERIFY(!PictureLoading::anyRunning());
}

QTEST_GUILESS_MAIN(TestPictureAhead)
#include "tst_pictureahead.moc"
