#include "blockingpipe.h"
#include "core/failure.h"
#include "picture/pictureloader.h"
#include "processortime.h"
#include "settings/settings.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// A file of the program's making whose every line differs from the starting values, the
// face and path in code page 932.
const QByteArray styledFile = QByteArray("Arial\r\n9.75\r\nFalse\r\nTrue\r\nTrue\r\nTrue\r\n255\r\n")
    + QByteArray::fromHex("2f8eca905e2f8a432e6a7067") + "\r\n";

// Damaged files never name a picture that exists, so the loader fails for every name but "".
Picture noPicture(const QString& name)
{
    if (!name.isEmpty())
        throw Failure(QStringLiteral("Cannot read the picture %1").arg(name));
    return {};
}

// Scratch files on a memory file system where there is one: the loops below save thousands of
// times, and each save waits for the disk.
QString scratchParent()
{
    const QString memory = QStringLiteral("/dev/shm");
    return QFileInfo(memory).isDir() && QFileInfo(memory).isWritable() ? memory : QDir::tempPath();
}

} // namespace

// Whatever a damaged settings file holds, the load returns, and the next save writes a complete
// eight-line file that loads back to the values then in effect.
class TestSettingsDamage : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_folder { scratchParent() + QStringLiteral("/tst_settingsdamage-XXXXXX") };
    QString m_path;

    // Loads the bytes, saves, and checks the saved file. Returns a description of what went
    // wrong, or nothing; the loops name the case that failed.
    QString loadThenSave(const QByteArray& bytes, WindowState* loadedState = nullptr)
    {
        writeBytes(m_path, bytes);
        WindowState state;
        LoadSettings(state, m_path, noPicture);
        try {
            SaveSettings(state, m_path);
        } catch (const Failure& failure) {
            return QStringLiteral("the save failed: ") + failure.description();
        }
        const QByteArray saved = fileBytes(m_path);
        if (saved.count("\r\n") != 8 || saved.count('\r') != 8 || saved.count('\n') != 8
            || !saved.endsWith("\r\n"))
            return QStringLiteral("the saved file is not eight CR LF lines: ")
                + QString::fromLatin1(saved.toHex(' '));
        if (saved.contains('\0'))
            return QStringLiteral("the saved file holds a NUL byte");

        WindowState reloaded;
        LoadSettings(reloaded, m_path, noPicture);
        if (!(reloaded.Label1.style == state.Label1.style) || !(reloaded.Label2.style == state.Label1.style))
            return QStringLiteral("the saved style does not load back: ")
                + QString::fromLatin1(saved.toHex(' '));
        if (reloaded.CommonDialog1.FileName != state.CommonDialog1.FileName)
            return QStringLiteral("the saved path does not load back: \"%1\" became \"%2\"")
                .arg(state.CommonDialog1.FileName, reloaded.CommonDialog1.FileName);
        if (loadedState)
            *loadedState = state;
        return {};
    }

    static QByteArray firstCloseFile()
    {
        return fileBytes(QStringLiteral(SORVANE_TEST_DATA "/settings/first-close.dat"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        QVERIFY(m_folder.isValid());
        m_path = m_folder.filePath(QStringLiteral("sorvane.dat"));
        QCOMPARE(firstCloseFile().size(), 64);
        // Whole, the styled file applies its style, so a damaged copy that applies nothing was refused.
        WindowState whole;
        QCOMPARE(loadThenSave(styledFile, &whole), QString());
        QVERIFY(!(whole.Label1.style == CaptionStyle {}));
        QVERIFY(!(whole.CommonDialog1 == DialogRecord {}));
    }

    void everyPrefix_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("first close") << firstCloseFile();
        QTest::newRow("styled, code page 932 path") << styledFile;
    }

    void everyPrefix()
    {
        QFETCH(QByteArray, file);
        for (qsizetype length = 0; length <= file.size(); ++length) {
            const QString problem = loadThenSave(file.left(length));
            QVERIFY2(
                problem.isEmpty(), qPrintable(QStringLiteral("first %1 bytes: %2").arg(length).arg(problem)));
        }
    }

    void everySingleByteChange_data() { everyPrefix_data(); }

    void everySingleByteChange()
    {
        QFETCH(QByteArray, file);
        // The sanitizers make each load many times slower: there each place takes a sixteenth of
        // the values, another sixteenth at the next place, so that every value is still tried
        // somewhere in every sixteen places. The plain build tries them all.
#ifdef SORVANE_SANITIZED
        constexpr int valueStep = 16;
#else
        constexpr int valueStep = 1;
#endif
        for (qsizetype at = 0; at < file.size(); ++at) {
            for (int value = int(at % valueStep); value < 256; value += valueStep) {
                if (char(value) == file[at])
                    continue;
                QByteArray changed = file;
                changed[at] = char(value);
                const QString problem = loadThenSave(changed);
                QVERIFY2(problem.isEmpty(),
                    qPrintable(QStringLiteral("byte %1 set to %2: %3")
                                   .arg(at)
                                   .arg(value, 2, 16, QLatin1Char('0'))
                                   .arg(problem)));
            }
        }
    }

    // Each line may end with CR LF, a lone CR or a lone LF: every mix reads as the file does.
    void everyMixOfLineEnds()
    {
        WindowState expected;
        QVERIFY(loadThenSave(styledFile, &expected).isEmpty());
        QCOMPARE(expected.Label1.style.faceName, QStringLiteral("Arial"));

        const QList<QByteArray> lines = styledFile.split('\n');
        const QByteArray ends[] = { "\r\n", "\r", "\n" };
        int mixes = 1;
        for (int line = 0; line < 8; ++line)
            mixes *= 3;
        for (int mix = 0; mix < mixes; ++mix) {
            QByteArray file;
            for (int line = 0, rest = mix; line < 8; ++line, rest /= 3)
                file += lines[line].chopped(1) + ends[rest % 3];
            WindowState state;
            const QString problem = loadThenSave(file, &state);
            QVERIFY2(problem.isEmpty(),
                qPrintable(QString::fromLatin1(file.toHex(' ')) + QStringLiteral(": ") + problem));
            QVERIFY2(
                state.Label1.style == expected.Label1.style && state.CommonDialog1 == expected.CommonDialog1,
                qPrintable(QStringLiteral("read otherwise: ") + QString::fromLatin1(file.toHex(' '))));
        }
    }

    // A NUL byte anywhere marks the file as no text: nothing is applied.
    void nulByteAnywhereAppliesNothing()
    {
        for (qsizetype at = 0; at <= styledFile.size(); ++at) {
            QByteArray file = styledFile;
            file.insert(at, '\0');
            WindowState state;
            const QString problem = loadThenSave(file, &state);
            QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("NUL at %1: %2").arg(at).arg(problem)));
            QVERIFY2(state.Label1.style == CaptionStyle {} && state.CommonDialog1 == DialogRecord {},
                qPrintable(QStringLiteral("NUL at %1 applied something").arg(at)));
        }
    }

    void hugeLineAppliesNothing_data()
    {
        QTest::addColumn<int>("line");
        for (int line = 1; line <= 9; ++line)
            QTest::addRow("line %d", line) << line;
    }

    // A 10 MB line makes the file far larger than any the program writes: it is not read.
    void hugeLineAppliesNothing()
    {
        QFETCH(int, line);
        QList<QByteArray> lines = styledFile.split('\n');
        lines.insert(line - 1, QByteArray(10 * 1024 * 1024, 'A') + '\r');
        WindowState state;
        const qint64 before = threadProcessorMs();
        const QString problem = loadThenSave(lines.join('\n'), &state);
        const qint64 took = threadProcessorMs() - before;
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY(state.Label1.style == CaptionStyle {});
        QVERIFY(state.CommonDialog1 == DialogRecord {});
        // Processor time: reading the line at all, or scanning it over and over, would take seconds.
        QVERIFY2(took < 5000, qPrintable(QStringLiteral("took %1 ms of processor time").arg(took)));
    }

    void invalidText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("lead byte at the end") << QByteArray("Arial\x82");
        QTest::newRow("lead byte before a line end") << QByteArray("\x82\r\x82");
        QTest::newRow("unassigned lead byte") << QByteArray("\x85\x40");
        QTest::newRow("byte 0xFD") << QByteArray("\xFD\xFE\xFF");
        QTest::newRow("bad trail byte") << QByteArray("\x82\x7F");
        QTest::newRow("UTF-8 cut short") << QByteArray("\xE3\x82");
        QTest::newRow("UTF-8 overlong slash") << QByteArray("\xC0\xAF");
        QTest::newRow("UTF-8 surrogate") << QByteArray("\xED\xA0\x80");
        QTest::newRow("UTF-8 above U+10FFFF") << QByteArray("\xF4\x90\x80\x80");
        QTest::newRow("UTF-8 lone continuation") << QByteArray("\x80\x80\x80");
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF");
        QTest::newRow("UTF-16") << QByteArray("\xFF\xFE"
                                              "A\0r\0",
            6);
    }

    // Bytes that are no text in either encoding, in every line.
    void invalidText()
    {
        QFETCH(QByteArray, text);
        const QList<QByteArray> lines = styledFile.split('\n');
        for (int line = 0; line < 8; ++line) {
            for (const bool replace : { false, true }) {
                QList<QByteArray> changed = lines;
                changed[line] = (replace ? QByteArray() : changed[line].chopped(1)) + text + '\r';
                const QString problem = loadThenSave(changed.join('\n'));
                QVERIFY2(problem.isEmpty(),
                    qPrintable(QStringLiteral("line %1 %2: %3")
                                   .arg(line + 1)
                                   .arg(replace ? u"replaced" : u"appended")
                                   .arg(problem)));
            }
        }
    }

    // The photograph's file changed between two runs: the clock starts with everything else
    // applied, no photograph, and the path still saved.
    void pictureChanged_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("deleted") << QStringLiteral("deleted");
        QTest::newRow("replaced by a text file") << QStringLiteral("text");
        QTest::newRow("cut in half") << QStringLiteral("truncated");
        QTest::newRow("emptied") << QStringLiteral("empty");
        QTest::newRow("replaced by a folder") << QStringLiteral("folder");
        QTest::newRow("replaced by a named pipe") << QStringLiteral("pipe");
    }

    void pictureChanged()
    {
        QFETCH(QString, change);
        const QString folder = m_folder.filePath(QStringLiteral("picture-") + change);
        QVERIFY(QDir().mkpath(folder));
        const QString settingsPath = folder + QStringLiteral("/sorvane.dat");
        const QString picturePath = folder + QStringLiteral("/photo 写真.jpg");

        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(QColor(20, 120, 220));
        QPainter(&picture).fillRect(0, 0, 32, 24, Qt::yellow);
        QVERIFY(picture.save(picturePath, "JPEG", 90));
        const auto loader = [](const QString& name) {
            return Picture(std::make_shared<const QImage>(loadPicture(name, QSize(321, 241))));
        };

        // The first run chooses the picture and a style, and saves them.
        WindowState first;
        first.Label1.style.faceName = QStringLiteral("DejaVu Sans");
        first.Label1.style.size = FontSize::fromPoints(11.5);
        first.Label1.style.foreColor = 0x0000FF;
        first.CommonDialog1.FileName = picturePath;
        SaveSettings(first, settingsPath);
        WindowState check;
        LoadSettings(check, settingsPath, loader);
        QVERIFY2(check.Image1Picture, "the picture did not load before it was changed");

        const QByteArray whole = fileBytes(picturePath);
        if (change == u"deleted") {
            QVERIFY(QFile::remove(picturePath));
        } else if (change == u"text") {
            writeBytes(picturePath, "This is no picture.\n");
        } else if (change == u"truncated") {
            writeBytes(picturePath, whole.left(whole.size() / 2));
        } else if (change == u"empty") {
            writeBytes(picturePath, {});
        } else if (change == u"folder") {
            QVERIFY(QFile::remove(picturePath));
            QVERIFY(QDir().mkdir(picturePath));
        } else if (change == u"pipe") {
            QVERIFY(QFile::remove(picturePath));
            QVERIFY(::mkfifo(QFile::encodeName(picturePath).constData(), 0600) == 0);
        }

        // The next run: a pipe that nobody writes must not keep the clock from starting.
        WindowState next;
        QVERIFY2(endsWhileNobodyWrites(picturePath, [&] { LoadSettings(next, settingsPath, loader); }),
            "the load waited for a writer to the pipe");
        QVERIFY(!next.Image1Picture);
        QVERIFY(next.Label1.style == first.Label1.style);
        QVERIFY(next.Label2.style == first.Label1.style);
        QCOMPARE(next.CommonDialog1.FileName, picturePath);
        QCOMPARE(next.CommonDialog1.Color, ColorValue(0x0000FF));

        // The close writes what the first run wrote, the path included.
        const QString firstRunFile = folder + QStringLiteral("/first.dat");
        SaveSettings(first, firstRunFile);
        SaveSettings(next, settingsPath);
        QCOMPARE(fileBytes(settingsPath), fileBytes(firstRunFile));
    }
};

QTEST_GUILESS_MAIN(TestSettingsDamage)

#include "tst_settingsdamage.moc"
