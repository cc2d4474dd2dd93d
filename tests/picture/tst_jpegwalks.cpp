#include "picture/pictureheader.h"

#include <QIODevice>
#include <QTest>

#include <cstring>

namespace {

// A JPEG's start marker followed by one pattern over and over, as large as asked, made as it is
// read; it counts what the walks ask of it. It is read unbuffered, so every byte a walk takes is
// counted as it takes it.
class RepeatedPattern : public QIODevice {
public:
    RepeatedPattern(const QByteArray& pattern, qint64 size)
        : m_pattern(pattern)
        , m_size(size)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    qint64 size() const override { return m_size; }
    qint64 bytesRead() const { return m_bytesRead; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 at = pos();
        const qint64 count = std::min(maxSize, m_size - at);
        for (qint64 i = 0; i < count; ++i)
            data[i] = byteAt(at + i);
        m_bytesRead += std::max<qint64>(count, 0);
        return count;
    }

    qint64 writeData(const char*, qint64) override { return -1; }

private:
    char byteAt(qint64 at) const
    {
        if (at < 2)
            return at == 0 ? '\xFF' : '\xD8';
        return m_pattern[(at - 2) % m_pattern.size()];
    }

    QByteArray m_pattern;
    qint64 m_size;
    qint64 m_bytesRead = 0;
};

// Far more than any bound of the walks.
constexpr qint64 fileSize = qint64(16) << 20;
// A real file's bytes that are no marker, between its segments, are fewer than this in all.
constexpr qint64 passedOverBound = 64 * 1024;
// The markers of a file of nothing but empty segments, each of at most four bytes.
constexpr qint64 markerBytesBound = 4096 * 4;

} // namespace

// Every walk through a JPEG's segments gives up within a bound of bytes, whatever the file
// holds: the header is read on the window's thread to decide whether a picture loads quickly.
class TestJpegWalks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void walksReadLittleOfAFileOfNoSegments_data()
    {
        QTest::addColumn<QByteArray>("pattern");
        QTest::newRow("fill bytes") << QByteArray("\xFF", 1);
        QTest::newRow("stuffed zeros") << QByteArray("\xFF\x00", 2);
        QTest::newRow("bytes that are no marker") << QByteArray("\x12", 1);
        QTest::newRow("fill bytes before stuffed zeros") << QByteArray("\xFF\xFF\xFF\x00", 4);
        QTest::newRow("zeros") << QByteArray(1, '\0');
        QTest::newRow("restart markers") << QByteArray("\xFF\xD0", 2);
        QTest::newRow("empty comments") << QByteArray("\xFF\xFE\x00\x02", 4);
        QTest::newRow("empty profile segments") << QByteArray("\xFF\xE2\x00\x02", 4);
    }

    void walksReadLittleOfAFileOfNoSegments()
    {
        QFETCH(QByteArray, pattern);
        const qint64 bound = passedOverBound + markerBytesBound;
        // One walk gives the header and the colour profile.
        RepeatedPattern file(pattern, fileSize);
        const PictureHeader header = readPictureHeader(file);
        QCOMPARE(header.format(), PictureFormat::Jpeg);
        QVERIFY(header.size.isEmpty());
        QVERIFY(!header.metadata.colourSpace.isValid());
        QVERIFY2(file.bytesRead() <= bound, qPrintable(QString::number(file.bytesRead())));
        // It leaves the position where it found it, for the next reader.
        QCOMPARE(file.pos(), 0);
    }
};

QTEST_GUILESS_MAIN(TestJpegWalks)
#include "tst_jpegwalks.moc"
