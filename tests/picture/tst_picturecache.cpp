/*
 * Tests that a shown picture is kept by loadPictureCached as one entry per file, for the size it
 * was shown at, and that PictureCache::find gives it back the same only while the file and the
 * entry are unchanged. init points XDG_CACHE_HOME at a temporary folder before every row and
 * empties the cache folder, so entries() sees only what that row made. Each kept picture is
 * compared with the file decoded without the cache, which is the truth here. Loads of files that
 * give no picture throw Failure, and the tests catch it where such a file is meant.
 */
#include "core/failure.h"
#include "picture/picturecache.h"
#include "picture/pictureloader.h"
#include "testfiles.h"
#include "testpictures.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// The file is twice the shown size each way, so every load shrinks it.
const QSize storedSize(64, 48);
const QSize shownSize(32, 24);

// A bitmap's file has the same length whatever its pixels, so a changed picture can keep its size.
QByteArray bitmap(const QImage& picture)
{
    return encoded(picture, "bmp");
}

// Taken by value, so the caller's picture is left as it was. Inverting quarters gives a picture of
// the same size and file length whose pixels all differ.
QImage inverted(QImage picture)
{
    picture.invertPixels();
    return picture;
}

// Only the top-left quarter is painted, at half alpha; the rest stays fully transparent, so both
// kinds of alpha must come back from the entry.
QImage translucent(const QSize& size)
{
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.fillRect(QRect(QPoint(0, 0), size / 2), QColor(200, 40, 90, 128));
    return picture;
}

// The picture the file holds now, decoded without the cache.
QImage decoded(const QString& path)
{
    return loadPicture(path, shownSize);
}

QStringList entries()
{
    // Hidden and system files are listed too, so that no file of any kind in the folder escapes
    // the checks that it is empty.
    return QDir(PictureCache::folder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

using Change = std::function<void(const QString& path, QTemporaryDir& folder)>;

} // namespace
// Lets the std::function be a column of test data and be taken with QFETCH.
Q_DECLARE_METATYPE(Change)

// The kept picture: what a later start shows instead of decoding the file.
class TestPictureCache : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void keepsThePictureAsShown_data();
    void keepsThePictureAsShown();
    void changedFileIsDecodedAgain_data();
    void changedFileIsDecodedAgain();
    void damagedEntryIsNeverShown_data();
    void damagedEntryIsNeverShown();
    void keepsOnlyThePictureLastShown_data();
    void keepsOnlyThePictureLastShown();

private:
    QTemporaryDir m_cacheHome;
    QTemporaryDir m_pictures;
};

// Runs before every row, so no row sees another's entries.
void TestPictureCache::init()
{
    // Nothing of the user's cache is read or written.
    QVERIFY(m_cacheHome.isValid());
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cacheHome.path()));
    // Proves the folder follows the variable just set, before anything in it is removed.
    QVERIFY(PictureCache::folder().startsWith(m_cacheHome.path()));
    QDir(PictureCache::folder()).removeRecursively();
}

void TestPictureCache::keepsThePictureAsShown_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("opaque bitmap") << bitmap(quarters(storedSize));
    QTest::newRow("photograph-like JPEG") << encoded(scenery(storedSize), "jpeg");
    QTest::newRow("translucent PNG") << encoded(translucent(storedSize), "png");
    QImage profiled = scenery(storedSize);
    // A colour space other than sRGB, so that the entry must carry it back.
    profiled.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    QTest::newRow("PNG with a wide-gamut profile") << encoded(profiled, "png");
}

void TestPictureCache::keepsThePictureAsShown()
{
    QFETCH(QByteArray, file);
    const QString path = m_pictures.filePath(QStringLiteral("picture"));
    writeBytes(path, file);

    // The first load decodes the file and leaves an entry, which find then returns.
    const QImage first = loadPictureCached(path, shownSize);
    QCOMPARE(first, decoded(path));
    QVERIFY(QFileInfo::exists(PictureCache::entryPath(path)));
    const QImage kept = PictureCache::find(path, shownSize);
    QCOMPARE(kept, first);
    // Equal pixels are not enough: the kept picture must also have the same format and colour
    // space as the one first shown.
    QCOMPARE(kept.format(), first.format());
    QCOMPARE(kept.colorSpace(), first.colorSpace());
    // Only the size shown is kept: another box's size decodes the file again.
    QVERIFY(PictureCache::find(path, shownSize * 2).isNull());
}

void TestPictureCache::changedFileIsDecodedAgain_data()
{
    QTest::addColumn<Change>("change");
    QTest::newRow("rewritten with another picture of the same length, its time put back")
        << Change([](const QString& path, QTemporaryDir&) {
               // The time is read before the rewrite and put back after it, so that the file has
               // the same length and the same modification time and the change must still be seen.
               const QDateTime modified = QFileInfo(path).lastModified();
               writeBytes(path, bitmap(inverted(quarters(storedSize))));
               QFile file(path);
               // setFileTime works only on an open file.
               QVERIFY(file.open(QIODevice::ReadWrite));
               QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
           });
    QTest::newRow("rewritten with a larger picture") << Change(
        [](const QString& path, QTemporaryDir&) { writeBytes(path, bitmap(scenery(storedSize * 2))); });
    // A new file with the old picture's length and time takes the name, so only the file itself
    // differs.
    QTest::newRow("another file renamed onto it") << Change([](const QString& path, QTemporaryDir& folder) {
        const QString other = folder.filePath(QStringLiteral("other"));
        writeBytes(other, bitmap(inverted(quarters(storedSize))));
        QFile file(other);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QFileInfo(path).lastModified(), QFileDevice::FileModificationTime));
        file.close();
        // ::rename replaces an existing file, while QFile::rename refuses when the target exists.
        QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
    });
    QTest::newRow("removed") << Change(
        [](const QString& path, QTemporaryDir&) { QVERIFY(QFile::remove(path)); });
    QTest::newRow("renamed away") << Change([](const QString& path, QTemporaryDir& folder) {
        QVERIFY(QFile::rename(path, folder.filePath(QStringLiteral("elsewhere"))));
    });
    QTest::newRow("replaced by a damaged picture") << Change([](const QString& path, QTemporaryDir&) {
        QByteArray bytes = bitmap(inverted(quarters(storedSize)));
        // Twenty bytes end inside the bitmap's headers.
        bytes.truncate(20);
        writeBytes(path, bytes);
    });
}

void TestPictureCache::changedFileIsDecodedAgain()
{
    QFETCH(Change, change);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("picture.bmp"));
    writeBytes(path, bitmap(quarters(storedSize)));
    const QImage before = loadPictureCached(path, shownSize);
    // An entry exists before the change, so the later miss is the change's doing.
    QVERIFY(!PictureCache::find(path, shownSize).isNull());

    change(path, folder);
    // A QVERIFY inside the change returns only from the lambda, so its failure is checked here.
    if (QTest::currentTestFailed())
        return;
    // What the file gives now, decoded without the cache: a picture, or a failure.
    QImage truth;
    // Decoding throws Failure for a removed, renamed or damaged file; truth is then left a null
    // image.
    try {
        truth = decoded(path);
        // Makes sure the change gave a different picture, so that an old entry shown would be
        // caught.
        QVERIFY(truth != before);
    } catch (const Failure&) {
    }
    // After the change find must miss, before any new load.
    QVERIFY(PictureCache::find(path, shownSize).isNull());
    QImage now;
    try {
        now = loadPictureCached(path, shownSize);
    } catch (const Failure&) {
    }
    // When the file gives no picture, both images are null and so compare equal.
    QCOMPARE(now, truth);
    // A file that gives no picture leaves no entry behind.
    QCOMPARE(entries().isEmpty(), truth.isNull());
}

void TestPictureCache::damagedEntryIsNeverShown_data()
{
    // Where the entry is changed, how many bytes are replaced, and what is put in their place.
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("bytes");
    // Places counted from the entry's end when negative; a length of -1 cuts the entry there.
    QTest::newRow("emptied") << 0 << -1 << QByteArray();
    QTest::newRow("cut off in its pixels") << -100 << -1 << QByteArray();
    QTest::newRow("cut off in its header") << 10 << -1 << QByteArray();
    // Sixty bytes from the end lands among the pixels.
    QTest::newRow("a pixel changed") << -60 << 1 << QByteArray("\x5a", 1);
    QTest::newRow("its width changed") << 56 << 4 << QByteArray("\0\0\0\x10", 4);
    QTest::newRow("its check sum changed") << -2 << 1 << QByteArray("\x01", 1);
    // A length of 0 inserts the bytes just before the entry's last byte.
    QTest::newRow("bytes added") << -1 << 0 << QByteArray(300, 'x');
    // The length is clamped to the rest of the entry, so the whole entry becomes a PNG file.
    QTest::newRow("another kind of file") << 0 << 1000000 << encoded(quarters(shownSize), "png");
}

void TestPictureCache::damagedEntryIsNeverShown()
{
    QFETCH(int, at);
    QFETCH(int, length);
    QFETCH(QByteArray, bytes);
    const QString path = m_pictures.filePath(QStringLiteral("picture.jpg"));
    writeBytes(path, encoded(scenery(storedSize), "jpeg"));
    const QImage truth = loadPictureCached(path, shownSize);
    const QString entry = PictureCache::entryPath(path);
    QByteArray damaged = fileBytes(entry);
    QVERIFY(!damaged.isEmpty());
    // A negative place counts back from the end: for a 5000-byte entry, -100 gives 4900.
    const int place = at < 0 ? int(damaged.size()) + at : at;
    if (length < 0)
        damaged.truncate(place);
    else
        damaged.replace(place, std::min<qsizetype>(length, damaged.size() - place), bytes);
    writeBytes(entry, damaged);

    // The damaged entry must be refused and removed from the disk.
    QVERIFY(PictureCache::find(path, shownSize).isNull());
    QVERIFY(!QFileInfo::exists(entry));
    // Decoded again, and kept again whole.
    QCOMPARE(loadPictureCached(path, shownSize), truth);
    QCOMPARE(PictureCache::find(path, shownSize), truth);
}

void TestPictureCache::keepsOnlyThePictureLastShown_data()
{
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("kept");
    // kept is the index in shown of the file whose entry must be left, or -1 when none may be.
    QTest::newRow("three pictures in turn") << QStringList { u"a"_qs, u"b"_qs, u"c"_qs } << 2;
    // Showing the first file again must still leave only its own entry.
    QTest::newRow("back to the first") << QStringList { u"a"_qs, u"b"_qs, u"a"_qs } << 2;
    QTest::newRow("then a file that is no picture") << QStringList { u"a"_qs, u"b"_qs, u"text"_qs } << -1;
    QTest::newRow("then a missing file") << QStringList { u"a"_qs, u"missing"_qs } << -1;
}

void TestPictureCache::keepsOnlyThePictureLastShown()
{
    QFETCH(QStringList, shown);
    QFETCH(int, kept);
    // Three pictures that differ in every pixel, written to files named a, b and c.
    const QImage pictures[] = { quarters(storedSize), scenery(storedSize), inverted(scenery(storedSize)) };
    for (int i = 0; i < 3; ++i)
        writeBytes(m_pictures.filePath(QString(QChar(u'a' + i))), bitmap(pictures[i]));
    // A file that no picture reader can decode.
    writeBytes(m_pictures.filePath(u"text"_qs), "no picture");
    // A save file that a crash left behind goes too.
    QVERIFY(QDir().mkpath(PictureCache::folder()));
    // The name is not any file's entry; the loads must remove it too.
    writeBytes(PictureCache::folder() + u"/leftover.picture.AbCdEf"_qs, "half");

    // Loads of the text file and the missing file throw Failure, which is caught so that the loads
    // go on.
    for (const QString& name : shown) {
        try {
            loadPictureCached(m_pictures.filePath(name), shownSize);
        } catch (const Failure&) {
        }
    }
    if (kept < 0) {
        QCOMPARE(entries(), QStringList());
        return;
    }
    const QString last = m_pictures.filePath(shown.at(kept));
    // Exactly one file is left, and it is the entry of the last file shown.
    QCOMPARE(entries(), QStringList { QFileInfo(PictureCache::entryPath(last)).fileName() });
    QCOMPARE(PictureCache::find(last, shownSize), decoded(last));
}

QTEST_GUILESS_MAIN(TestPictureCache)
#include "tst_picturecache.moc"
