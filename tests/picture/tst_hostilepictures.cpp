#include "core/failure.h"
#include "picture/pictureloader.h"
#include "processortime.h"
#include "testfiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

const QSize shownSize(321, 241);
// A 24 × 16 progressive picture shown at 3 × 2 is read from its block means alone.
const QSize blockSize(3, 2);

// Left half red, right half blue, so that a picture read whole shows both.
QImage halves()
{
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter(&image).fillRect(0, 0, 12, 16, Qt::red);
    return image;
}

// Qt writes no GIF, so that one comes from a file made with another tool.
QByteArray encoded(const QImage& image, const char* format)
{
    if (qstrcmp(format, "gif") == 0) {
        QFile file(QStringLiteral(SORVANE_TEST_DATA "/pictures/halves.gif"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("Cannot read halves.gif");
        return file.readAll();
    }
    const bool progressive = qstrcmp(format, "progressive jpeg") == 0;
    const bool palette = qstrcmp(format, "256-colour bmp") == 0;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, progressive ? "jpeg" : palette ? "bmp" : format);
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(palette ? image.convertToFormat(QImage::Format_Indexed8) : image))
        qFatal("Cannot write a %s test picture: %s", format, qPrintable(writer.errorString()));
    return bytes;
}

// The outcome of one load: a picture of the size asked for, or a Failure. Anything else
// (another exception, a picture of another size) is a fault.
enum class Outcome { Picture, Refused };

Outcome load(const QString& path, const QSize& size = shownSize)
{
    try {
        const QImage image = loadPicture(path, size);
        if (image.size() != size)
            throw std::logic_error("a picture of the wrong size");
        return Outcome::Picture;
    } catch (const Failure&) {
        return Outcome::Refused;
    }
}

QSize sizeFor(const QByteArray& format)
{
    return format == "progressive jpeg" ? blockSize : shownSize;
}

// Where the picture ends in the file, as its format lays the file out: before a GIF's trailer,
// after a JPEG's end-of-image marker, after a bitmap's last row; -1 where the file has no such end.
qsizetype pictureEnd(const QByteArray& file, const QByteArray& format)
{
    if (format == "gif")
        return file.endsWith(';') ? file.size() - 1 : -1;
    if (format.endsWith("bmp")) {
        const auto field = [&](int at) { return qFromLittleEndian<qint32>(file.constData() + at); };
        // Rows of the width times the bits per pixel, each padded to 4 bytes, from the rows' offset.
        const qint64 rowBytes
            = (qint64(field(18)) * qFromLittleEndian<quint16>(file.constData() + 28) + 31) / 32 * 4;
        const qint64 end = field(10) + rowBytes * qAbs(field(22));
        return field(2) == end ? end : -1;
    }
    const qsizetype marker = file.lastIndexOf("\xFF\xD9");
    return marker < 0 ? -1 : marker + 2;
}

bool showsHalves(const QImage& image)
{
    const QColor left = image.pixelColor(image.width() / 4, image.height() / 2);
    const QColor right = image.pixelColor(image.width() * 3 / 4, image.height() / 2);
    return left.red() > 200 && left.blue() < 60 && right.blue() > 200 && right.red() < 60;
}

} // namespace

// Damaged and unusual picture files, and unusual names, through the real loader: it gives the
// picture or refuses it, quickly, and never crashes or hangs.
class TestHostilePictures : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_folder;

    QString path(const QString& name) const { return m_folder.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        // Thousands of damaged files: the decoders' warnings about each would bury the results.
        QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    }

    void formats_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("BMP") << QByteArray("bmp");
        // Read a byte at a time by its decoder.
        QTest::newRow("256-colour BMP") << QByteArray("256-colour bmp");
        QTest::newRow("GIF") << QByteArray("gif");
        QTest::newRow("JPEG") << QByteArray("jpeg");
        QTest::newRow("progressive JPEG") << QByteArray("progressive jpeg");
    }

    void everyCutOffFileIsRefused_data() { formats_data(); }

    // A file cut short anywhere in its picture is refused, rather than shown with a grey or
    // unwritten part. Only a GIF's last byte, the trailer after the whole picture, may go.
    void everyCutOffFileIsRefused()
    {
        QFETCH(QByteArray, format);
        const QByteArray whole = encoded(halves(), format.constData());
        const QString file = path(QStringLiteral("cut.") + QString::fromLatin1(format));
        const QSize size = sizeFor(format);
        writeBytes(file, whole);
        QCOMPARE(load(file, size), Outcome::Picture);
        const qsizetype wholePicture = format == "gif" ? whole.size() - 1 : whole.size();
        // Only the GIF's trailer is left uncut; every other format's last byte is the picture's.
        QCOMPARE(wholePicture, pictureEnd(whole, format));
        for (qsizetype length = 0; length < wholePicture; ++length) {
            writeBytes(file, whole.left(length));
            QVERIFY2(load(file, size) == Outcome::Refused,
                qPrintable(QStringLiteral("%1 of %2 bytes gave a picture").arg(length).arg(whole.size())));
        }
    }

    void everyChangedByteEndsQuickly_data() { formats_data(); }

    // Any byte of the file changed: the loader gives a picture of the size shown or refuses it.
    void everyChangedByteEndsQuickly()
    {
        QFETCH(QByteArray, format);
        const QByteArray whole = encoded(halves(), format.constData());
        const QString file = path(QStringLiteral("changed.") + QString::fromLatin1(format));
        for (qsizetype at = 0; at < whole.size(); ++at) {
            for (const char change : { char(0xFF), char(0x80), char(0x01) }) {
                QByteArray changed = whole;
                changed[at] = char(changed[at] ^ change);
                writeBytes(file, changed);
                const qint64 before = threadProcessorMs();
                try {
                    load(file, sizeFor(format));
                } catch (const std::exception& fault) {
                    QFAIL(qPrintable(QStringLiteral("byte %1 ^ %2: %3")
                                         .arg(at)
                                         .arg(int(quint8(change)))
                                         .arg(QString::fromUtf8(fault.what()))));
                }
                const qint64 took = threadProcessorMs() - before;
                QVERIFY2(took < 2000,
                    qPrintable(QStringLiteral("byte %1 took %2 ms of processor time").arg(at).arg(took)));
            }
        }
    }

    void unusualNamesLoad_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("spaces") << QStringLiteral("  my summer  photo .jpg");
        QTest::newRow("single quotes") << QStringLiteral("it's Mary's.jpg");
        QTest::newRow("double quotes") << QStringLiteral("say \"cheese\".jpg");
        QTest::newRow("line break") << QStringLiteral("first line\nsecond line.jpg");
        QTest::newRow("carriage return") << QStringLiteral("carriage\rreturn.jpg");
        QTest::newRow("tab") << QStringLiteral("tab\there.bmp");
        QTest::newRow("Japanese") << QStringLiteral("海の写真.jpg");
        QTest::newRow("Cyrillic") << QStringLiteral("фотография.gif");
        QTest::newRow("emoji") << QStringLiteral("flowers 🌸.jpg");
        QTest::newRow("backslash") << QStringLiteral("back\\slash.jpg");
        QTest::newRow("leading dash") << QStringLiteral("-rf.jpg");
        QTest::newRow("wildcards") << QStringLiteral("*?[a].jpg");
        QTest::newRow("percent and dollar") << QStringLiteral("%s %n $HOME.jpg");
        QTest::newRow("hidden") << QStringLiteral(".hidden.jpg");
        QTest::newRow("no extension") << QStringLiteral("photo");
        QTest::newRow("wrong extension") << QStringLiteral("photo.gif");
    }

    void unusualNamesLoad()
    {
        QFETCH(QString, name);
        const QString file = path(name);
        writeBytes(file, encoded(halves(), name.endsWith(u".bmp") ? "bmp" : "png"));
        const QImage image = loadPicture(file, shownSize);
        QCOMPARE(image.size(), shownSize);
        QVERIFY(showsHalves(image));
    }

    // 4000 characters: deep folders with long names, within what the system opens.
    void pathOf4000Characters()
    {
        QString folder = m_folder.path();
        while (folder.size() < 3800)
            folder += QLatin1Char('/') + QString(200, u'd');
        QVERIFY(QDir().mkpath(folder));
        QString file = folder + QLatin1Char('/');
        file += QString(4000 - file.size() - 4, u'p') + QStringLiteral(".png");
        QCOMPARE(file.size(), 4000);
        writeBytes(file, encoded(halves(), "png"));
        const QImage image = loadPicture(file, shownSize);
        QVERIFY(showsHalves(image));
    }

    void refused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("longer than the system opens")
            << m_folder.path() + QStringLiteral("/x").repeated(3000);
        QTest::newRow("name longer than a folder holds") << path(QString(300, u'n') + QStringLiteral(".jpg"));
        QTest::newRow("links to each other") << path(QStringLiteral("loop-a.jpg"));
        QTest::newRow("link to nothing") << path(QStringLiteral("dangling.jpg"));
        QTest::newRow("endless device") << QStringLiteral("/dev/zero");
        QTest::newRow("random device") << QStringLiteral("/dev/urandom");
        QTest::newRow("the root folder") << QStringLiteral("/");
        QTest::newRow("a NUL in the name")
            << path(QStringLiteral("before")) + QChar(0) + QStringLiteral("after.png");
    }

    void refused()
    {
        QFETCH(QString, file);
        QFile::link(path(QStringLiteral("loop-b.jpg")), path(QStringLiteral("loop-a.jpg")));
        QFile::link(path(QStringLiteral("loop-a.jpg")), path(QStringLiteral("loop-b.jpg")));
        QFile::link(path(QStringLiteral("nowhere.jpg")), path(QStringLiteral("dangling.jpg")));
        writeBytes(path(QStringLiteral("before")), encoded(halves(), "png"));
        // Processor time: an endless device read as a file would spend it without end.
        const qint64 before = threadProcessorMs();
        QCOMPARE(load(file), Outcome::Refused);
        const qint64 took = threadProcessorMs() - before;
        QVERIFY2(took < 2000, qPrintable(QStringLiteral("took %1 ms of processor time").arg(took)));
    }
};

QTEST_GUILESS_MAIN(TestHostilePictures)
#include "tst_hostilepictures.moc"
