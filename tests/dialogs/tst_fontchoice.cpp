/*
 * Checks the functions behind the font dialog that work on a DialogRecord without opening the
 * dialog. They decide what the dialog starts from, derive the shown size and a typed family name,
 * and write each pick (family, points, colour, whole font) back into the record. Each
 * with-function takes a record and one picked value and returns the updated record. A pinned
 * application font makes the default family and size that several rows expect known in advance.
 */
#include "dialogs/fontchoice.h"
#include "screen/screencolor.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QTest>

#include <cmath>

using System = QFontDatabase::WritingSystem;
// Registers the list type so QTest can store it in rows and QFETCH can read it back in
// sampleWritingSystem.
Q_DECLARE_METATYPE(QList<System>)

namespace {

// The application's default font here, pinned so that the sizes it gives are known.
constexpr int defaultPoints = 11;

// A face no system has, drawn by whatever stand-in the system gives it.
const QString missingFace = QStringLiteral("Sorvane No Such Face");

// Sets only the flags, face and size; every other field keeps DialogRecord's defaults, so rows
// comparing whole records see the same values on both sides.
DialogRecord fontRecord(qint32 flags, const QString& face, float size)
{
    DialogRecord record;
    record.Flags = flags;
    record.FontName = face;
    record.FontSize = size;
    return record;
}

} // namespace

// The font dialog's rules on the record it holds, without the dialog.
class TestFontChoice : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest runs this before any slot or data slot. The defaults that fontDialogStart and
    // shownPoints fall back to are therefore already this 11-point font when the rows are built.
    void initTestCase() { QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), defaultPoints)); }

    // fontDialogStart repairs what the dialog cannot show. A blank face becomes the default
    // family, and a size of 0, below 0, above 2048 or NaN becomes the default 11 points, while
    // 2048 itself stays. The colour 0x01123456 starts as 0x00123456 with flags 257, but is left
    // unchanged with flags 1.
    void startShowsWhatTheRecordCannotHold_data()
    {
        QTest::addColumn<DialogRecord>("record");
        QTest::addColumn<DialogRecord>("start");
        const QString defaultFamily = QFontInfo(QGuiApplication::font()).family();
        const DialogRecord plain = fontRecord(257, missingFace, 14.25f);
        QTest::newRow("a face and size it holds") << plain << plain;
        DialogRecord noFace = plain;
        noFace.FontName = QStringLiteral("  ");
        QTest::newRow("no face") << noFace << fontRecord(257, defaultFamily, 14.25f);
        for (const float size : { 0.0f, -3.0f, 2048.5f, std::nanf("") }) {
            DialogRecord odd = plain;
            odd.FontSize = size;
            // The row name is formatted with %g, so each bad size, NaN included, gets a row of its
            // own.
            QTest::addRow("size %g", double(size))
                << odd << fontRecord(257, missingFace, float(defaultPoints));
        }
        DialogRecord largest = plain;
        largest.FontSize = 2048.0f;
        QTest::newRow("the largest size") << largest << largest;
        DialogRecord badColor = plain;
        badColor.Color = 0x01123456;
        DialogRecord shownColor = plain;
        shownColor.Color = 0x00123456;
        QTest::newRow("a colour that is none, offered") << badColor << shownColor;
        badColor.Flags = shownColor.Flags = 1;
        QTest::newRow("a colour that is none, not offered") << badColor << badColor;
        DialogRecord system = plain;
        // A system colour is kept as the record holds it, not resolved against the palette.
        system.Color = windowTextColor;
        QTest::newRow("a system colour") << system << system;
    }

    void startShowsWhatTheRecordCannotHold()
    {
        QFETCH(DialogRecord, record);
        QFETCH(DialogRecord, start);
        QCOMPARE(fontDialogStart(record, QPalette()), start);
    }

    // The shown points are the size rounded, with halves up, and held to 1..512, so 600 shows 512.
    // A size the start would replace (0, above 2048, or NaN) shows the default 11 instead.
    void shownPoints_data()
    {
        QTest::addColumn<float>("size");
        QTest::addColumn<int>("points");
        QTest::newRow("exact quarter") << 14.25f << 14;
        QTest::newRow("half rounds up") << 14.5f << 15;
        QTest::newRow("below one") << 0.4f << 1;
        QTest::newRow("above the dialog's largest") << 600.0f << 512;
        QTest::newRow("above the captions' largest") << 2049.0f << defaultPoints;
        QTest::newRow("zero") << 0.0f << defaultPoints;
        QTest::newRow("not a number") << std::nanf("") << defaultPoints;
    }

    void shownPoints()
    {
        QFETCH(float, size);
        QFETCH(int, points);
        QCOMPARE(::shownPoints(size), points);
    }

    // Typed text is matched against the start of a name, ignoring case, and a name equal to the
    // whole text wins over an earlier, longer one. So "dejavu sans" picks DejaVu Sans although
    // DejaVu Sans Mono comes first. Nothing typed, or no name beginning that way, gives an empty
    // string.
    void familyTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("family");
        QTest::newRow("whole name before a longer one")
            << QStringLiteral("dejavu sans") << QStringLiteral("DejaVu Sans");
        QTest::newRow("beginning of a name")
            << QStringLiteral("DejaVu Sans M") << QStringLiteral("DejaVu Sans Mono");
        QTest::newRow("other letter case") << QStringLiteral("ipa") << QStringLiteral("IPAGothic");
        QTest::newRow("nothing typed") << QString() << QString();
        QTest::newRow("no such beginning") << QStringLiteral("Sans") << QString();
    }

    void familyTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, family);
        const QStringList families { QStringLiteral("DejaVu Sans Mono"), QStringLiteral("DejaVu Sans"),
            QStringLiteral("IPAGothic") };
        QCOMPARE(::familyTyped(families, typed), family);
    }

    // A face drawn by a stand-in keeps its name while the stand-in stays picked.
    void familyPicked()
    {
        const DialogRecord record = fontRecord(257, missingFace, 14.25f);
        const QString standIn = shownFamily(missingFace);
        QVERIFY(!standIn.isEmpty() && standIn != missingFace);
        QCOMPARE(withFamily(record, standIn), record);
        QCOMPARE(withFamily(record, QString()), record);
        QCOMPARE(withFamily(record, QStringLiteral("IPAGothic")).FontName, QStringLiteral("IPAGothic"));
        QCOMPARE(withFamily(record, QStringLiteral("IPAGothic")).FontSize, 14.25f);
    }

    // With a pick of 14, which is the rounded 14.25, the exact 14.25 is kept, so accepting the
    // size as shown loses nothing. A pick of 513 or 0 is out of range and leaves the size alone.
    void pointsPicked_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<float>("size");
        QTest::newRow("the size shown keeps the exact one") << 14 << 14.25f;
        QTest::newRow("another") << 15 << 15.0f;
        QTest::newRow("the largest") << 512 << 512.0f;
        QTest::newRow("too large") << 513 << 14.25f;
        QTest::newRow("none") << 0 << 14.25f;
    }

    void pointsPicked()
    {
        QFETCH(int, points);
        QFETCH(float, size);
        QCOMPARE(withPoints(fontRecord(257, missingFace, 14.25f), points).FontSize, size);
    }

    // A pick equal to the palette's active Text colour, or an invalid colour, keeps
    // windowTextColor, and with flags 1 no pick is taken at all. Red 255,0,0 is stored as
    // ColorValue 0x000000FF.
    void colorPicked_data()
    {
        QTest::addColumn<qint32>("flags");
        QTest::addColumn<QColor>("picked");
        QTest::addColumn<ColorValue>("color");
        const QColor text(10, 20, 30);
        QTest::newRow("the system colour as shown") << 257 << text << windowTextColor;
        QTest::newRow("another colour") << 257 << QColor(255, 0, 0) << ColorValue(0x000000FF);
        QTest::newRow("no colour") << 257 << QColor() << windowTextColor;
        QTest::newRow("colour not offered") << 1 << QColor(255, 0, 0) << windowTextColor;
    }

    void colorPicked()
    {
        QFETCH(qint32, flags);
        QFETCH(QColor, picked);
        QFETCH(ColorValue, color);
        QPalette palette;
        palette.setColor(QPalette::Active, QPalette::Text, QColor(10, 20, 30));
        DialogRecord record = fontRecord(flags, missingFace, 14.25f);
        record.Color = windowTextColor;
        // Checks first that windowTextColor resolves through this palette to 10,20,30, the colour
        // the first row picks.
        QCOMPARE(toQColor(windowTextColor, palette), QColor(10, 20, 30));
        QCOMPARE(withColor(record, picked, palette).Color, color);
    }

    void fontPicked_data()
    {
        QTest::addColumn<qint32>("flags");
        QTest::addColumn<bool>("effects");
        QTest::newRow("effects offered") << 257 << true;
        QTest::newRow("effects not offered") << 1 << false;
    }

    // Face, size, bold and italic are taken from the font whatever the flags. Underline and
    // strike-out are taken only with flags 257. DemiBold counts as bold and Medium does not, and
    // the second pick shows that bold and italic are cleared as well as set.
    void fontPicked()
    {
        QFETCH(qint32, flags);
        QFETCH(bool, effects);
        DialogRecord record = fontRecord(flags, missingFace, 14.25f);
        QFont font(QStringLiteral("IPAGothic"), 20);
        font.setWeight(QFont::DemiBold);
        font.setItalic(true);
        font.setUnderline(true);
        font.setStrikeOut(true);
        const DialogRecord picked = withFont(record, font);
        QCOMPARE(picked.FontName, QStringLiteral("IPAGothic"));
        QCOMPARE(picked.FontSize, 20.0f);
        QVERIFY(picked.FontBold);
        QVERIFY(picked.FontItalic);
        QCOMPARE(picked.FontUnderline, effects);
        QCOMPARE(picked.FontStrikethru, effects);
        font.setWeight(QFont::Medium);
        font.setItalic(false);
        QVERIFY(!withFont(picked, font).FontBold);
        QVERIFY(!withFont(picked, font).FontItalic);
    }

    // The sample favours an East Asian script in the order Japanese, Simplified Chinese, then
    // Korean. Otherwise a lone non-Latin script wins over Latin, as Hebrew does. A face of many
    // scripts, of Latin and Vietnamese, or of none samples Latin. Without Latin, Devanagari is
    // picked over Bengali, and a symbol face samples Symbol.
    void sampleWritingSystem_data()
    {
        QTest::addColumn<QList<System>>("covered");
        QTest::addColumn<System>("sample");
        QTest::newRow("Japanese face") << QList<System> { System::Latin, System::Greek, System::Cyrillic,
            System::SimplifiedChinese, System::TraditionalChinese, System::Japanese }
                                       << System::Japanese;
        QTest::newRow("face of every East Asian script") << QList<System> { System::Latin,
            System::SimplifiedChinese, System::TraditionalChinese, System::Japanese, System::Korean }
                                                         << System::Japanese;
        QTest::newRow("Chinese face")
            << QList<System> { System::Latin, System::SimplifiedChinese, System::TraditionalChinese }
            << System::SimplifiedChinese;
        QTest::newRow("Korean face") << QList<System> { System::Latin, System::Korean } << System::Korean;
        QTest::newRow("Hebrew face with Latin")
            << QList<System> { System::Latin, System::Hebrew } << System::Hebrew;
        QTest::newRow("Arabic face alone") << QList<System> { System::Arabic } << System::Arabic;
        QTest::newRow("Latin face") << QList<System> { System::Latin, System::Vietnamese } << System::Latin;
        QTest::newRow("face for many scripts") << QList<System> { System::Latin, System::Greek,
            System::Cyrillic, System::Armenian, System::Hebrew, System::Arabic, System::Georgian }
                                               << System::Latin;
        QTest::newRow("Cyrillic face alone") << QList<System> { System::Cyrillic } << System::Cyrillic;
        QTest::newRow("Indian scripts without Latin")
            << QList<System> { System::Devanagari, System::Bengali } << System::Devanagari;
        QTest::newRow("symbols") << QList<System> { System::Symbol } << System::Symbol;
        QTest::newRow("nothing known") << QList<System>() << System::Latin;
    }

    void sampleWritingSystem()
    {
        QFETCH(QList<System>, covered);
        QFETCH(System, sample);
        QCOMPARE(::sampleWritingSystem(covered), sample);
    }
};

// Unlike the GUI-less main, QTEST_MAIN creates a GUI application object, which the font database
// and palette calls in these slots need.
QTEST_MAIN(TestFontChoice)
#include "tst_fontchoice.moc"
