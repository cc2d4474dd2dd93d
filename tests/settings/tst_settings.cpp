/*
 * Tests the settings file: SaveSettings writes a WindowState as eight CR LF lines, and
 * LoadSettings reads them back into the dialog record and the two captions' styles, then passes
 * the last line's path to a picture loader. FakeLoader stands in for that loader and records each
 * name it gets, so a test can tell whether the load reached the picture step. recordAfter and
 * styleAfter build the state expected after a load that stopped after a given number of steps.
 * Each test gets a fresh temporary folder from init, removed again in cleanup, and runs under the
 * C locale unless it sets and restores another. ShortWriteFile makes commitSettingsFile meet short
 * and failing writes, and ChoiceSaving is driven with a writer that can be made to throw.
 */
#include "blockingpipe.h"
#include "core/failure.h"
#include "picture/pictureloader.h"
#include "settings/settings.h"
#include "settings/settingsfile.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <new>

#include <sys/stat.h>

namespace {

// A file whose every line differs from the starting values, so each applied step shows.
const QByteArray completeFile(
    "Arial\r\n9.75\r\nFalse\r\nTrue\r\nTrue\r\nTrue\r\n255\r\n/pictures/photo.jpg\r\n");
// The complete file's eighth line; tests expect the picture loader to be called with exactly this
// name.
const QString completePicture = QStringLiteral("/pictures/photo.jpg");

// The complete file with its line (1 to 8) replaced.
QByteArray withLine(int line, const QByteArray& text)
{
    // Splitting on LF alone gives nine pieces: the eight lines, each still ending in CR, and an
    // empty piece after the last LF.
    QList<QByteArray> lines = completeFile.split('\n');
    // The CR is put back so the joined file keeps its CR LF ends; line must be 1 to 8. For
    // example, withLine(2, "big") gives "Arial\r\nbig\r\nFalse\r\n…".
    lines[line - 1] = text + '\r';
    return lines.join('\n');
}

// The dialog record after the first steps of loading the complete file.
DialogRecord recordAfter(int steps)
{
    // Steps follow the file's line order, so each field is set only once enough steps are counted:
    // recordAfter(3) has the face, the size and bold set, and every later field keeps its default.
    DialogRecord record;
    if (steps > 0)
        record.FontName = QStringLiteral("Arial");
    if (steps > 1)
        record.FontSize = 9.75f;
    if (steps > 2)
        record.FontBold = false;
    if (steps > 3)
        record.FontItalic = true;
    if (steps > 4)
        record.FontUnderline = true;
    if (steps > 5)
        record.FontStrikethru = true;
    if (steps > 6)
        record.Color = 255;
    if (steps > 7)
        record.FileName = completePicture;
    return record;
}

// A caption's style after the first steps of restyling it from the complete file.
CaptionStyle styleAfter(int steps)
{
    // Only seven steps, because a caption takes no file name; the eighth line goes only to the
    // record and the picture.
    CaptionStyle style;
    if (steps > 0)
        style.faceName = QStringLiteral("Arial");
    if (steps > 1)
        style.size = FontSize::fromPoints(9.75);
    if (steps > 2)
        style.bold = false;
    if (steps > 3)
        style.italic = true;
    if (steps > 4)
        style.underline = true;
    if (steps > 5)
        style.strikethrough = true;
    if (steps > 6)
        style.foreColor = 255;
    return style;
}

// A 2×2 green image in a shared const image, so tests can tell a loaded picture from the empty
// one.
Picture smallPicture()
{
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::green);
    return std::make_shared<const QImage>(image);
}

// Stands in for the picture loader: notes each name it is given, gives a small picture,
// the empty picture for "", and fails for the name it is told is missing.
struct FakeLoader {
    QStringList calls;
    QString missing;

    // The returned function captures this, so the FakeLoader must outlive every call, and all
    // calls land in its own list.
    PictureLoader loader()
    {
        return [this](const QString& name) {
            calls << name;
            // With missing empty nothing fails. The name is recorded before the throw, so a failed
            // call still shows in calls.
            if (!missing.isEmpty() && name == missing)
                throw Failure(QStringLiteral("Cannot read the picture %1").arg(name));
            // An empty name gives a default Picture, which the tests check as false with
            // !state.Image1Picture.
            return name.isEmpty() ? Picture() : smallPicture();
        };
    }
};

// A save file on a disk with room for a number of bytes; past them a write takes nothing, or
// fails with the disk's error as a full disk does.
class ShortWriteFile : public QSaveFile {
public:
    // room is the number of bytes taken before the disk counts as full; withError chooses whether
    // a full disk then fails with an error or just takes nothing.
    ShortWriteFile(const QString& name, qint64 room, bool withError)
        : QSaveFile(name)
        , m_room(room)
        , m_withError(withError)
    {
    }

protected:
    qint64 writeData(const char* data, qint64 length) override
    {
        // Only a file with no room left fails. A write that crosses the limit first writes what
        // fits, so with room 32 and 64 bytes the first call returns 32 and the next call fails.
        if (m_room == 0 && m_withError) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        const qint64 written = QSaveFile::writeData(data, qMin(length, m_room));
        // qMax keeps a failed base write, which returns -1, from adding room back.
        m_room -= qMax(written, qint64(0));
        return written;
    }

private:
    qint64 m_room;
    bool m_withError;
};

} // namespace

class TestSettings : public QObject {
    Q_OBJECT

private:
    // Held by pointer so init can make a new folder for each test and cleanup can delete it;
    // deleting a QTemporaryDir removes the folder and its contents by default.
    QTemporaryDir* m_folder = nullptr;
    QString m_path;

private Q_SLOTS:
    // The C locale writes a point as decimal separator; tests that need another set it and restore
    // it themselves.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void init()
    {
        m_folder = new QTemporaryDir;
        QVERIFY(m_folder->isValid());
        // Only a path: the file does not exist until a test writes it.
        m_path = m_folder->filePath(QStringLiteral("sorvane.dat"));
    }

    void cleanup()
    {
        delete m_folder;
        m_folder = nullptr;
    }

    void firstCloseWritesTheSixtyFourByteFile()
    {
        SaveSettings(WindowState {}, m_path);
        const QByteArray expected = fileBytes(QStringLiteral(SORVANE_TEST_DATA "/settings/first-close.dat"));
        // Checks the reference file itself, so a damaged reference cannot pass the byte comparison
        // by accident.
        QCOMPARE(expected.size(), 64);
        // Compared as spaced hex, so a failure message shows the bytes that differ.
        QCOMPARE(fileBytes(m_path).toHex(' '), expected.toHex(' '));
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("face");
        // Sizes are given in ten-thousandths of a point so each row names an exact size: 142500 is
        // 14.25 points, 1 is the smallest size and 20480000, which is 2048 points, the largest.
        QTest::addColumn<qint64>("tenThousandths");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("underline");
        QTest::addColumn<bool>("strikethrough");
        QTest::addColumn<ColorValue>("color");
        QTest::addColumn<QString>("fileName");
        const QString gothic = QStringLiteral("ＭＳ ゴシック");
        QTest::newRow("first close") << gothic << qint64(142500) << true << false << false << false
                                     << windowTextColor << QString();
        QTest::newRow("whole size") << gothic << qint64(120000) << false << false << false << false
                                    << ColorValue(255) << QString();
        QTest::newRow("three quarters")
            << gothic << qint64(97500) << false << true << false << false << ColorValue(0) << QString();
        QTest::newRow("smallest size")
            << gothic << qint64(1) << false << false << true << false << ColorValue(0xFFFFFF) << QString();
        QTest::newRow("four places") << gothic << qint64(12345) << false << false << false << true
                                     << ColorValue(0x123456) << QString();
        // Eight digits, more than single precision holds: 1234.5678 would come back as 1234.5677.
        QTest::newRow("eight digits") << gothic << qint64(12345678) << false << false << false << false
                                      << ColorValue(0x123456) << QString();
        QTest::newRow("largest size")
            << gothic << qint64(20480000) << true << true << true << true << systemColor(5) << QString();
        QTest::newRow("Japanese face")
            << QStringLiteral("メイリオ") << qint64(105000) << true << false << true << false
            << ColorValue(0x0000FF) << QStringLiteral("/home/user/photo.jpg");
        QTest::newRow("path with spaces")
            << QStringLiteral("DejaVu Sans") << qint64(140000) << false << false << false << false
            << ColorValue(0xFF0000) << QStringLiteral("/home/user/My Pictures/summer day.jpg");
        QTest::newRow("Japanese path")
            << gothic << qint64(142500) << true << false << false << false << windowTextColor
            << QStringLiteral("/home/ユーザー/写真/桜 の 木.jpg");
        QTest::newRow("accented path") << gothic << qint64(142500) << true << false << false << false
                                       << windowTextColor << QStringLiteral("/home/user/Café/été.jpg");
        QTest::newRow("backslash path") << gothic << qint64(142500) << true << false << false << false
                                        << windowTextColor << QStringLiteral("C:\\写真\\海.bmp");
    }

    void roundTrip()
    {
        QFETCH(QString, face);
        QFETCH(qint64, tenThousandths);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(bool, underline);
        QFETCH(bool, strikethrough);
        QFETCH(ColorValue, color);
        QFETCH(QString, fileName);

        WindowState saved;
        CaptionStyle& style = saved.Label1.style;
        style.faceName = face;
        // The size goes from ten-thousandths to points and back, the way a loaded value does, so
        // the exact compare below shows whether the file lost a place.
        style.size = FontSize::fromPoints(FontSize::fromTenThousandths(tenThousandths).points());
        style.bold = bold;
        style.italic = italic;
        style.underline = underline;
        style.strikethrough = strikethrough;
        style.foreColor = color;
        saved.CommonDialog1.FileName = fileName;
        SaveSettings(saved, m_path);

        WindowState loaded;
        FakeLoader pictures;
        LoadSettings(loaded, m_path, pictures.loader());

        QCOMPARE(loaded.Label1.style.size.tenThousandths(), tenThousandths);
        // Both captions are restyled from the same lines, so each must equal the saved style.
        QVERIFY(loaded.Label1.style == style);
        QVERIFY(loaded.Label2.style == style);
        const DialogRecord& record = loaded.CommonDialog1;
        QCOMPARE(record.FontName, face);
        // The record keeps the size as a float, so it is compared with the float of the points;
        // the eight-digit row could not be compared exactly there.
        QCOMPARE(record.FontSize, float(FontSize::fromTenThousandths(tenThousandths).points()));
        QCOMPARE(record.FontBold, bold);
        QCOMPARE(record.FontItalic, italic);
        QCOMPARE(record.FontUnderline, underline);
        QCOMPARE(record.FontStrikethru, strikethrough);
        QCOMPARE(record.Color, color);
        QCOMPARE(record.FileName, fileName);
        // Exactly one call, even for an empty path, which asks for the empty picture.
        QCOMPARE(pictures.calls, QStringList { fileName });
        // Saved again, the file is the one first written, its size line included.
        const QByteArray first = fileBytes(m_path);
        // Saving the loaded state must give the same bytes, so a load followed by a save changes
        // nothing in the file.
        SaveSettings(loaded, m_path);
        QCOMPARE(fileBytes(m_path), first);
    }

    void pathsOutsideTheCodePageAreWrittenInUtf8()
    {
        WindowState state;
        state.CommonDialog1.FileName = QStringLiteral("Café/été.jpg");
        SaveSettings(state, m_path);
        // Every line other than the path is the default state's; the path is the only line that
        // changes from the first-close file.
        QCOMPARE(fileBytes(m_path),
            QByteArray("\xEF\xBC\xAD\xEF\xBC\xB3 "
                       "\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF\r\n14.25\r\nTrue\r\n"
                       "False\r\nFalse\r\nFalse\r\n-2147483640\r\nCaf\xC3\xA9/\xC3\xA9t\xC3\xA9.jpg\r\n"));
    }

    void backslashStaysABackslashInCodePage932()
    {
        WindowState state;
        state.CommonDialog1.FileName = QStringLiteral("C:\\写真\\海.bmp");
        SaveSettings(state, m_path);
        // Only the file's last line, with its CR LF, is checked here.
        QVERIFY(fileBytes(m_path).endsWith(QByteArray::fromHex("433a5c8eca905e5c8a432e626d700d0a")));
    }

    void decimalCommaLocaleWritesAComma()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // The guard puts the C locale back even when a QCOMPARE below returns early.
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
        SaveSettings(WindowState {}, m_path);
        QCOMPARE(fileBytes(m_path).split('\n').value(1), QByteArray("14,25\r"));

        WindowState loaded;
        // A size different from the file's, so the compare shows the file's value was applied.
        loaded.Label1.style.size = FontSize::fromPoints(9);
        FakeLoader pictures;
        LoadSettings(loaded, m_path, pictures.loader());
        QCOMPARE(loaded.Label1.style.size, FontSize::fromTenThousandths(142500));
        QCOMPARE(loaded.CommonDialog1.FontSize, 14.25f);
    }

    void load_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Steps applied on load: the record counts up to 8, each caption up to 7, and 0 for all
        // three means the whole file was refused.
        QTest::addColumn<int>("recordSteps");
        QTest::addColumn<int>("label1Steps");
        QTest::addColumn<int>("label2Steps");
        QTest::newRow("complete") << completeFile << 8 << 7 << 7;
        QTest::newRow("lone CR line ends") << QByteArray(completeFile).replace("\r\n", "\r") << 8 << 7 << 7;
        QTest::newRow("lone LF line ends") << QByteArray(completeFile).replace("\r\n", "\n") << 8 << 7 << 7;
        QTest::newRow("no line end after the last line") << completeFile.chopped(2) << 8 << 7 << 7;
        QTest::newRow("decimal comma") << withLine(2, "9,75") << 8 << 7 << 7;
        QTest::newRow("booleans in other cases")
            << QByteArray(completeFile).replace("False", " false ").replace("True", "TRUE") << 8 << 7 << 7;
        // The extra CR LF adds a ninth, empty line, and a file with nine lines is refused whole.
        QTest::newRow("one extra CR LF is a ninth line") << completeFile + "\r\n" << 0 << 0 << 0;
        QTest::newRow("NUL byte") << withLine(1, QByteArray("Ari\0al", 6)) << 0 << 0 << 0;
        QTest::newRow("invalid code page 932") << withLine(1, "Arial\x82") << 0 << 0 << 0;
        // 64 KiB of letters in the eighth line puts the file past the size it may have.
        QTest::newRow("larger than 64 KiB") << withLine(8, QByteArray(64 * 1024, 'a')) << 0 << 0 << 0;
        // A line that does not convert stops the record there, and neither caption is restyled;
        // from the rows, the captions change only once every line has converted.
        QTest::newRow("letters-only size") << withLine(2, "big") << 1 << 0 << 0;
        QTest::newRow("empty size") << withLine(2, "") << 1 << 0 << 0;
        QTest::newRow("no boolean") << withLine(4, "Maybe") << 3 << 0 << 0;
        QTest::newRow("empty boolean") << withLine(6, "") << 5 << 0 << 0;
        // One past the largest signed 32-bit value, so the colour does not convert and the record
        // stops after six steps.
        QTest::newRow("colour beyond 32 bits") << withLine(7, "2147483648") << 6 << 0 << 0;
    }

    void load()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, recordSteps);
        QFETCH(int, label1Steps);
        QFETCH(int, label2Steps);
        writeBytes(m_path, bytes);
        // Descriptors open before the load; leftOpenSince is expected to return an empty string,
        // meaning no descriptor the load opened is left.
        const QStringList openBefore = openDescriptors();

        WindowState state;
        FakeLoader pictures;
        LoadSettings(state, m_path, pictures.loader());
        // The file is closed on every way out, a load that stops half-way included.
        QCOMPARE(leftOpenSince(openBefore), QString());

        QVERIFY(state.CommonDialog1 == recordAfter(recordSteps));
        QVERIFY(state.Label1.style == styleAfter(label1Steps));
        QVERIFY(state.Label2.style == styleAfter(label2Steps));
        // The picture comes after the captions, so the loader is called only when Label2 took all
        // seven steps.
        const bool pictureStep = label2Steps == 7;
        QCOMPARE(pictures.calls, pictureStep ? QStringList { completePicture } : QStringList {});
        QCOMPARE(bool(state.Image1Picture), pictureStep);
        // Saving after a load that stopped part-way must also close everything it opens.
        SaveSettings(state, m_path);
        QCOMPARE(leftOpenSince(openBefore), QString());
    }

    void missingFileAppliesNothing()
    {
        WindowState state;
        FakeLoader pictures;
        LoadSettings(state, m_path, pictures.loader());
        // With no file, every part keeps its starting value and the loader is never called.
        QVERIFY(state.CommonDialog1 == DialogRecord {});
        QVERIFY(state.Label1.style == CaptionStyle {});
        QVERIFY(state.Label2.style == CaptionStyle {});
        QVERIFY(!state.Image1Picture);
        QVERIFY(pictures.calls.isEmpty());
    }

    void settingsThatAreNoFileApplyNothingAndDoNotWait()
    {
        // A pipe would block the start until something wrote to it.
        QVERIFY(::mkfifo(QFile::encodeName(m_path).constData(), 0600) == 0);
        WindowState state;
        FakeLoader pictures;
        // LoadSettings has to return with nobody writing to the pipe; a pipe is not a regular
        // file, so nothing is applied.
        QVERIFY(endsWhileNobodyWrites(m_path, [&] { LoadSettings(state, m_path, pictures.loader()); }));
        QVERIFY(state.CommonDialog1 == DialogRecord {});
        QVERIFY(state.Label1.style == CaptionStyle {});
        QVERIFY(pictures.calls.isEmpty());
    }

    void emptyFileGivesUnsetValuesThenStopsAtTheFaceName()
    {
        writeBytes(m_path, {});
        WindowState state;
        FakeLoader pictures;
        LoadSettings(state, m_path, pictures.loader());

        DialogRecord unset;
        // An empty file gives the record unset values, its size 0 and its face name empty; the
        // captions then refuse the empty face name and stay as they started.
        unset.FontSize = 0.0f;
        QVERIFY(state.CommonDialog1 == unset);
        QCOMPARE(state.CommonDialog1.FontName, QString());
        QVERIFY(state.Label1.style == CaptionStyle {});
        QVERIFY(state.Label2.style == CaptionStyle {});
        QVERIFY(pictures.calls.isEmpty());
    }

    void sevenLinesLoadTheEmptyPicture()
    {
        // withLine(8, "") ends "255\r\n\r\n", and chopping two bytes leaves seven lines, the
        // seventh still with its CR LF, so no eighth line at all.
        writeBytes(m_path, withLine(8, "").chopped(2));
        WindowState state;
        // An earlier path and picture, so the test shows a missing eighth line clears both.
        state.CommonDialog1.FileName = QStringLiteral("/earlier/photo.jpg");
        state.Image1Picture = smallPicture();
        FakeLoader pictures;
        LoadSettings(state, m_path, pictures.loader());

        DialogRecord expected = recordAfter(8);
        expected.FileName.clear();
        QVERIFY(state.CommonDialog1 == expected);
        QVERIFY(state.Label1.style == styleAfter(7));
        QVERIFY(state.Label2.style == styleAfter(7));
        // The loader is still called, with an empty name, and gives the empty picture.
        QCOMPARE(pictures.calls, QStringList { QString() });
        QVERIFY(!state.Image1Picture);
    }

    void valueACaptionRefuses_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("label1Steps");
        QTest::newRow("empty face name") << 1 << QByteArray() << 0;
        QTest::newRow("face name of spaces") << 1 << QByteArray("   ") << 0;
        // The record takes these values, since they convert, but a caption refuses them.
        QTest::newRow("size 0") << 2 << QByteArray("0") << 1;
        QTest::newRow("negative size") << 2 << QByteArray("-2") << 1;
        QTest::newRow("size above 2048") << 2 << QByteArray("2048.5") << 1;
        // 16777216 is 2^24, one past the largest 24-bit RGB value.
        QTest::newRow("colour above RGB") << 7 << QByteArray("16777216") << 6;
        QTest::newRow("unknown system colour") << 7 << QByteArray("-2147483000") << 6;
    }

    // The record takes any value that converts; the caption's refusal ends the load there.
    void valueACaptionRefuses()
    {
        QFETCH(int, line);
        QFETCH(QByteArray, text);
        QFETCH(int, label1Steps);
        writeBytes(m_path, withLine(line, text));
        WindowState state;
        FakeLoader pictures;
        LoadSettings(state, m_path, pictures.loader());

        // The record took every line, the path included, though a caption refused a value.
        QCOMPARE(state.CommonDialog1.FileName, completePicture);
        QVERIFY(state.Label1.style == styleAfter(label1Steps));
        // Label2 is restyled only after Label1 took all seven steps, so a refusal leaves it
        // untouched.
        QVERIFY(state.Label2.style == CaptionStyle {});
        QVERIFY(pictures.calls.isEmpty());
    }

    void missingPictureKeepsEverythingElse()
    {
        writeBytes(m_path, completeFile);
        WindowState state;
        // Kept aside to check that a picture that fails to load leaves the shown one in place.
        const Picture shown = smallPicture();
        state.Image1Picture = shown;
        FakeLoader pictures;
        pictures.missing = completePicture;
        LoadSettings(state, m_path, pictures.loader());

        QVERIFY(state.CommonDialog1 == recordAfter(8));
        QVERIFY(state.Label1.style == styleAfter(7));
        QVERIFY(state.Label2.style == styleAfter(7));
        QCOMPARE(pictures.calls, QStringList { completePicture });
        // Compares the shared pointers, so it must be the same image object, not an equal copy.
        QCOMPARE(state.Image1Picture, shown);

        // The path that did not load is saved again.
        SaveSettings(state, m_path);
        // The record still holds the path that failed, so the next save keeps it.
        QVERIFY(fileBytes(m_path).endsWith("\r\n/pictures/photo.jpg\r\n"));
    }

    void anyExceptionEndsTheLoadQuietly()
    {
        writeBytes(m_path, completeFile);
        WindowState state;
        // std::bad_alloc is not a Failure, yet the load still ends without letting it out; the
        // captions were already fully restyled before the picture step.
        LoadSettings(state, m_path, [](const QString&) -> Picture { throw std::bad_alloc(); });
        QVERIFY(state.Label2.style == styleAfter(7));
        QVERIFY(!state.Image1Picture);
    }

    void restartKeepsTheSettingsUnderTheUsersLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QByteArray>("sizeLine");
        QTest::newRow("C") << QLocale::c() << QByteArray("20.5");
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << QByteArray("20,5");
        QTest::newRow("fi_FI") << QLocale(QLocale::Finnish, QLocale::Finland) << QByteArray("20,5");
        // For these two locales the separator is a multi-byte character, so the size line is not
        // ASCII.
        QTest::newRow("ar_EG") << QLocale(QLocale::Arabic, QLocale::Egypt)
                               << QByteArray("20\xD9\xAB"
                                             "5");
        QTest::newRow("fa_IR") << QLocale(QLocale::Persian, QLocale::Iran)
                               << QByteArray("20\xD9\xAB"
                                             "5");
    }

    // A user whose locale writes another decimal separator gets the whole file back at the next start.
    void restartKeepsTheSettingsUnderTheUsersLocale()
    {
        QFETCH(QLocale, locale);
        QFETCH(QByteArray, sizeLine);
        // A default-constructed QLocale is the current default, kept here so the guard can restore
        // it.
        const QLocale before;
        QLocale::setDefault(locale);
        const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });

        WindowState saved;
        saved.Label1.style.size = FontSize::fromPoints(20.5);
        // A colour besides the size, so the colour line also makes the round trip under the
        // locale.
        saved.Label1.style.foreColor = 0x00336699;
        saved.CommonDialog1.FileName = completePicture;
        SaveSettings(saved, m_path);
        QVERIFY(fileBytes(m_path).contains(QByteArray("\r\n" + sizeLine + "\r\n")));

        WindowState loaded;
        FakeLoader pictures;
        LoadSettings(loaded, m_path, pictures.loader());
        QCOMPARE(loaded.Label1.style, saved.Label1.style);
        QCOMPARE(loaded.Label2.style, saved.Label1.style);
        QCOMPARE(loaded.CommonDialog1.FontSize, 20.5f);
        QCOMPARE(loaded.CommonDialog1.Color, 0x00336699);
        QCOMPARE(pictures.calls, QStringList { completePicture });
        QVERIFY(loaded.Image1Picture);
    }

    void realPictureLoaderShowsThePicture()
    {
        // Non-Latin letters and a space in the name, so the real loader is given the path as it
        // was saved.
        const QString pictureFile = m_folder->filePath(QStringLiteral("写真 1.png"));
        QImage picture(4, 3, QImage::Format_RGB32);
        picture.fill(QColor(200, 10, 30));
        QVERIFY(picture.save(pictureFile, "PNG"));
        WindowState saved;
        saved.CommonDialog1.FileName = pictureFile;
        SaveSettings(saved, m_path);

        WindowState state;
        LoadSettings(state, m_path, [](const QString& name) {
            // loadPicture scales to 321×241, and the solid fill keeps its colour at the centre
            // pixel.
            return std::make_shared<const QImage>(loadPicture(name, QSize(321, 241)));
        });
        QVERIFY(state.Image1Picture);
        QCOMPARE(state.Image1Picture->size(), QSize(321, 241));
        QCOMPARE(state.Image1Picture->pixelColor(160, 120), QColor(200, 10, 30));
        QCOMPARE(state.CommonDialog1.FileName, pictureFile);
    }

    void saveReplacesADamagedFile()
    {
        // Extra lines make a file that a load would refuse; the save must replace it whole with
        // the first-close bytes.
        writeBytes(m_path, completeFile + "\r\nextra\r\nlines\r\n");
        SaveSettings(WindowState {}, m_path);
        QCOMPARE(fileBytes(m_path), fileBytes(QStringLiteral(SORVANE_TEST_DATA "/settings/first-close.dat")));
    }

    void pathWithALineBreakIsNotWritten()
    {
        WindowState saved;
        saved.Label1.style.foreColor = 255;
        // A path holding a line feed cannot be one line, so the save writes eight lines with an
        // empty path line and still keeps the colour.
        saved.CommonDialog1.FileName = QStringLiteral("/photos/two\nlines.jpg");
        SaveSettings(saved, m_path);
        QCOMPARE(fileBytes(m_path).count("\r\n"), 8);

        WindowState loaded;
        FakeLoader pictures;
        LoadSettings(loaded, m_path, pictures.loader());
        QCOMPARE(loaded.Label1.style.foreColor, 255);
        QCOMPARE(loaded.Label2.style.foreColor, 255);
        QCOMPARE(loaded.CommonDialog1.FileName, QString());
    }

    void saveCreatesAMissingFolder()
    {
        // Two folder levels under the temporary folder do not exist yet; the save has to make
        // them.
        const QString path = m_folder->filePath(QStringLiteral("config/sorvane/sorvane.dat"));
        SaveSettings(WindowState {}, path);
        QCOMPARE(fileBytes(path).size(), 64);
    }

    void doubledSeparatorIsUsedAsItIs()
    {
        // The doubled slash is passed through as it is, and must reach the same file as m_path, as
        // the compare below shows.
        const QString path = m_folder->path() + QStringLiteral("//sorvane.dat");
        WindowState saved;
        saved.Label1.style.faceName = QStringLiteral("Arial");
        SaveSettings(saved, path);
        WindowState loaded;
        FakeLoader pictures;
        LoadSettings(loaded, path, pictures.loader());
        QCOMPARE(loaded.Label1.style.faceName, QStringLiteral("Arial"));
        QCOMPARE(fileBytes(m_path), fileBytes(path));
    }

    // A choice's save that failed is tried again with the next choice, even one that leaves the
    // state as the failed one wanted it; once written, the same state is not written again.
    void choiceSavingWritesWhatTheFileDoesNotHold()
    {
        QStringList writes;
        bool failing = true;
        const SettingsWriter write = [&](const QString& path, const QByteArray& bytes) {
            // Records the seventh line, the colour, of every write tried, whether or not it fails.
            writes << QString::fromLatin1(bytes.split('\n').value(6).trimmed());
            // Thrown before writing, so a failed save never creates the file.
            if (failing)
                throw std::bad_alloc();
            writeSettingsFile(path, bytes);
        };
        WindowState state;
        ChoiceSaving saving;
        saving.remember(state);
        // The state equals the remembered one, so the save succeeds without calling the writer.
        QVERIFY(saving.save(state, m_path, write));
        QCOMPARE(writes, QStringList());
        QVERIFY(!QFile::exists(m_path));

        state.Label1.style.foreColor = 255;
        // The writer throws, so the save reports false and no file appears.
        QVERIFY(!saving.save(state, m_path, write));
        QVERIFY(!QFile::exists(m_path));
        failing = false;
        QVERIFY(saving.save(state, m_path, write));
        QCOMPARE(fileBytes(m_path), settingsBytes(state));
        // The file already holds this state, so no third write: the two entries are the failed try
        // and the write that succeeded.
        QVERIFY(saving.save(state, m_path, write));
        QCOMPARE(writes, QStringList({ QStringLiteral("255"), QStringLiteral("255") }));

        // Back to the start's colour is a change of the file too.
        state.Label1.style.foreColor = WindowState().Label1.style.foreColor;
        // The colour now differs from what the file holds, so it is written even though it equals
        // the remembered state.
        QVERIFY(saving.save(state, m_path, write));
        QCOMPARE(writes.size(), 3);
        QCOMPARE(fileBytes(m_path), settingsBytes(WindowState {}));
    }

    void failedSaveSaysWhy_data()
    {
        QTest::addColumn<QString>("blocker");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("folder in the file's place")
            << QStringLiteral("sorvane.dat") << QStringLiteral("sorvane.dat");
        QTest::newRow("file in the folder's place")
            << QStringLiteral("program") << QStringLiteral("program/sorvane.dat");
    }

    void failedSaveSaysWhy()
    {
        QFETCH(QString, blocker);
        QFETCH(QString, fileName);
        const QString blockerPath = m_folder->filePath(blocker);
        // The blocker is a folder where the file should go, or a file where its folder should go.
        if (fileName == blocker)
            QVERIFY(QDir().mkdir(blockerPath));
        else
            writeBytes(blockerPath, "in the way");
        const QString path = m_folder->filePath(fileName);
        const QStringList openBefore = openDescriptors();
        try {
            SaveSettings(WindowState {}, path);
            QFAIL("The save did not fail.");
        } catch (const Failure& failure) {
            // The path set apart from the sentence, as it reads in its own direction.
            const QString prefix = QStringLiteral("Cannot save the settings to %1: ")
                                       .arg(QChar(0x2068) + path + QChar(0x2069));
            QVERIFY2(failure.description().startsWith(prefix), qPrintable(failure.description()));
            // Something must follow the prefix: the reason the save failed.
            QVERIFY2(failure.description().size() > prefix.size(), qPrintable(failure.description()));
        }
        QCOMPARE(leftOpenSince(openBefore), QString());
        // The failed save leaves nothing in the folder beside the blocker.
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
            QStringList { blocker });
    }

    void failedWriteKeepsTheOldFile_data()
    {
        QTest::addColumn<qint64>("room");
        QTest::addColumn<bool>("withError");
        QTest::addColumn<QString>("reason");
        QTest::newRow("short write") << qint64(32) << false
                                     << QStringLiteral("only 32 of 64 bytes could be written");
        QTest::newRow("write error") << qint64(0) << true << QStringLiteral("No space left on device");
        QTest::newRow("disk full part-way")
            << qint64(32) << true << QStringLiteral("No space left on device");
    }

    void failedWriteKeepsTheOldFile()
    {
        QFETCH(qint64, room);
        QFETCH(bool, withError);
        QFETCH(QString, reason);
        writeBytes(m_path, completeFile);
        {
            ShortWriteFile file(m_path, room, withError);
            // Unbuffered, so each write reaches writeData at once and the room limit applies to
            // it.
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            try {
                commitSettingsFile(
                    file, fileBytes(QStringLiteral(SORVANE_TEST_DATA "/settings/first-close.dat")));
                QFAIL("The save did not fail.");
            } catch (const Failure& failure) {
                // The reason is the file's error string, or the count of bytes written when a
                // write took too little without an error.
                QCOMPARE(failure.description(),
                    QStringLiteral("Cannot save the settings to %1: %2")
                        .arg(QChar(0x2068) + m_path + QChar(0x2069), reason));
            }
        }
        // The ShortWriteFile was destroyed without a commit, and QSaveFile then discards its data,
        // so the old file stays unchanged.
        QCOMPARE(fileBytes(m_path), completeFile);
        // No temporary file is left beside the settings file.
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
            QStringList { QStringLiteral("sorvane.dat") });
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
