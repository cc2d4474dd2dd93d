/*
 * Tests the conversions between settings values and cell text. sizeText, colorText and booleanText
 * write a value, and sizeText uses the decimal separator of the given locale without grouping.
 * cellText, cellNumber, cellSingle, cellBoolean and cellInt32 read a SettingsCell. An unset cell
 * reads as empty, zero or false, while text a reader refuses throws Failure. The locale tests
 * check that a size written under any locale reads back under the same locale and under each of
 * five locales with different separators.
 */
#include "core/failure.h"
#include "settings/settingstext.h"

#include <QLocale>
#include <QTest>

#include <QHash>

#include <optional>

// Lets SettingsCell, an optional string, be a QTest data column.
Q_DECLARE_METATYPE(SettingsCell)

namespace {

const SettingsCell unset = std::nullopt;

// Makes a set cell from a UTF-8 literal, so cell("") is set but empty, unlike unset.
SettingsCell cell(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

class TestSettingsText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sizeText_data()
    {
        // Sizes are given in ten-thousandths of a point: 142500 / 10000 is 14.25.
        QTest::addColumn<qint64>("tenThousandths");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("expected");
        const QLocale c = QLocale::c();
        const QLocale german(QLocale::German, QLocale::Germany);
        QTest::newRow("quarter") << qint64(142500) << c << QStringLiteral("14.25");
        QTest::newRow("whole") << qint64(120000) << c << QStringLiteral("12");
        QTest::newRow("three quarters") << qint64(97500) << c << QStringLiteral("9.75");
        // 1 ten-thousandth writes as 0.0001, so all four fraction digits are kept when they are
        // needed.
        QTest::newRow("smallest step") << qint64(1) << c << QStringLiteral("0.0001");
        // 100500 writes as 10.05: the inner zero stays and trailing zeros are dropped.
        QTest::newRow("inner zero kept") << qint64(100500) << c << QStringLiteral("10.05");
        QTest::newRow("largest") << qint64(20480000) << c << QStringLiteral("2048");
        // 1234.5678 has no group separator, so no separator can be mistaken for a decimal one.
        QTest::newRow("no grouping") << qint64(12345678) << c << QStringLiteral("1234.5678");
        QTest::newRow("zero") << qint64(0) << c << QStringLiteral("0");
        QTest::newRow("decimal comma") << qint64(142500) << german << QStringLiteral("14,25");
        // No grouping under German either, where the group separator would be a dot.
        QTest::newRow("no grouping with comma") << qint64(20480000) << german << QStringLiteral("2048");
    }

    void sizeText()
    {
        QFETCH(qint64, tenThousandths);
        QFETCH(QLocale, locale);
        QFETCH(QString, expected);
        // The leading :: reaches the free function instead of this test slot of the same name,
        // here and in the other slots.
        QCOMPARE(::sizeText(FontSize::fromTenThousandths(tenThousandths), locale), expected);
    }

    void colorText_data()
    {
        QTest::addColumn<ColorValue>("color");
        QTest::addColumn<QString>("expected");
        QTest::newRow("red") << ColorValue(255) << QStringLiteral("255");
        QTest::newRow("black") << ColorValue(0) << QStringLiteral("0");
        QTest::newRow("white") << ColorValue(0xFFFFFF) << QStringLiteral("16777215");
        // Colors are written as signed 32-bit decimals, so a value with the top bit set writes as
        // a negative number.
        QTest::newRow("window text") << windowTextColor << QStringLiteral("-2147483640");
    }

    void colorText()
    {
        QFETCH(ColorValue, color);
        QFETCH(QString, expected);
        QCOMPARE(::colorText(color), expected);
    }

    void booleanText()
    {
        QCOMPARE(::booleanText(true), QStringLiteral("True"));
        QCOMPARE(::booleanText(false), QStringLiteral("False"));
    }

    void cellText_data()
    {
        QTest::addColumn<SettingsCell>("cell");
        QTest::addColumn<QString>("expected");
        // An unset cell and an empty cell both give empty text.
        QTest::newRow("unset") << unset << QString();
        QTest::newRow("empty") << cell("") << QString();
        // Spaces around the text are kept; cellText does not trim.
        QTest::newRow("kept as it is") << cell(" ＭＳ ゴシック ") << QStringLiteral(" ＭＳ ゴシック ");
    }

    void cellText()
    {
        QFETCH(SettingsCell, cell);
        QFETCH(QString, expected);
        QCOMPARE(::cellText(cell), expected);
    }

    void cellNumber_data()
    {
        QTest::addColumn<SettingsCell>("cell");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<double>("expected");
        // An unset cell reads as 0 without failing, whereas the empty set cell below fails.
        QTest::newRow("unset") << unset << false << 0.0;
        QTest::newRow("decimal point") << cell("14.25") << false << 14.25;
        // A comma is accepted as the decimal separator even under the C locale.
        QTest::newRow("decimal comma") << cell("14,25") << false << 14.25;
        QTest::newRow("whole") << cell("12") << false << 12.0;
        // Spaces around the number are trimmed before it is read.
        QTest::newRow("spaces around") << cell(" 9.75 ") << false << 9.75;
        QTest::newRow("plus sign") << cell("+8") << false << 8.0;
        QTest::newRow("negative") << cell("-3.5") << false << -3.5;
        QTest::newRow("no integer digits") << cell(".5") << false << 0.5;
        QTest::newRow("no fraction digits") << cell("7.") << false << 7.0;
        QTest::newRow("empty") << cell("") << true << 0.0;
        QTest::newRow("spaces only") << cell("  ") << true << 0.0;
        QTest::newRow("letters") << cell("big") << true << 0.0;
        QTest::newRow("unit after") << cell("12pt") << true << 0.0;
        QTest::newRow("two separators") << cell("1.2.3") << true << 0.0;
        // Grouping is refused, since "1,234.5" would need the comma to be something other than a
        // decimal separator.
        QTest::newRow("grouping") << cell("1,234.5") << true << 0.0;
        // Exponents, nan and inf are refused, so only plain decimals are read.
        QTest::newRow("exponent") << cell("1e3") << true << 0.0;
        QTest::newRow("not a number") << cell("nan") << true << 0.0;
        QTest::newRow("infinity") << cell("inf") << true << 0.0;
        // Only ASCII digits count; full-width digits fail.
        QTest::newRow("full-width digits") << cell("１２") << true << 0.0;
        QTest::newRow("sign alone") << cell("-") << true << 0.0;
        QTest::newRow("separator alone") << cell(".") << true << 0.0;
        // The Arabic decimal separator is read under the C locale too, giving 20.5.
        QTest::newRow("Arabic decimal separator") << cell("20\u066B5") << false << 20.5;
        // Two different separators in one number fail, as two points do.
        QTest::newRow("Arabic separator and a point") << cell("1\u066B2.5") << true << 0.0;
    }

    void cellNumber()
    {
        QFETCH(SettingsCell, cell);
        QFETCH(bool, fails);
        QFETCH(double, expected);
        if (fails)
            QVERIFY_THROWS_EXCEPTION(Failure, ::cellNumber(cell, QLocale::c()));
        else
            QCOMPARE(::cellNumber(cell, QLocale::c()), expected);
    }

    void cellSingle()
    {
        QCOMPARE(::cellSingle(cell("14.25"), QLocale::c()), 14.25f);
        QCOMPARE(::cellSingle(unset, QLocale::c()), 0.0f);
        // 3.4e38 fits in a float, while 3.5e38 exceeds the largest float and fails rather than
        // becoming infinity.
        QCOMPARE(::cellSingle(cell("340000000000000000000000000000000000000"), QLocale::c()), 3.4e38f);
        QVERIFY_THROWS_EXCEPTION(
            Failure, ::cellSingle(cell("350000000000000000000000000000000000000"), QLocale::c()));
        // An empty set cell fails for cellSingle as it does for cellNumber.
        QVERIFY_THROWS_EXCEPTION(Failure, ::cellSingle(cell(""), QLocale::c()));
    }

    // The size a user's locale writes comes back the same under that locale, for every locale
    // this system knows, whatever its decimal separator.
    void sizeReadsBackUnderEveryLocale()
    {
        // Every locale Qt knows; more than 100 guards against a system that has so few that the
        // loop would prove little.
        const QList<QLocale> locales
            = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
        QVERIFY(locales.size() > 100);
        // 205025 is 20.5025 points, so the separator and all four fraction digits must survive.
        const FontSize size = FontSize::fromTenThousandths(205025);
        for (const QLocale& locale : locales) {
            const QString text = ::sizeText(size, locale);
            try {
                // The number read is turned back into a FontSize and must give the same
                // ten-thousandths.
                QCOMPARE(FontSize::fromPoints(::cellNumber(text, locale)), size);
            } catch (const Failure&) {
                QFAIL(qPrintable(QStringLiteral("%1 does not read back under %2").arg(text, locale.name())));
            }
        }
    }

    void sizeWrittenUnderOneLocaleReadUnderAnother_data()
    {
        QTest::addColumn<QLocale>("writer");
        QTest::addColumn<QLocale>("reader");
        QTest::addColumn<QString>("written");
        const QLocale c = QLocale::c();
        const QLocale german(QLocale::German, QLocale::Germany);
        const QLocale finnish(QLocale::Finnish, QLocale::Finland);
        const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
        const QLocale persian(QLocale::Persian, QLocale::Iran);
        // Five locales that write a point, a comma or the Arabic separator, paired each with each
        // for 25 rows.
        const QList<std::pair<const char*, QLocale>> all { { "C", c }, { "de_DE", german },
            { "fi_FI", finnish }, { "ar_EG", arabic }, { "fa_IR", persian } };
        // The written text depends only on the writer, so it is looked up by the writer's name.
        const QHash<QString, QString> expected { { QStringLiteral("C"), QStringLiteral("20.5") },
            { QStringLiteral("de_DE"), QStringLiteral("20,5") },
            { QStringLiteral("fi_FI"), QStringLiteral("20,5") },
            { QStringLiteral("ar_EG"), QStringLiteral("20\u066B5") },
            { QStringLiteral("fa_IR"), QStringLiteral("20\u066B5") } };
        // Row names take the form "de_DE read under C".
        for (const auto& [writerName, writer] : all)
            for (const auto& [readerName, reader] : all)
                QTest::addRow("%s read under %s", writerName, readerName)
                    << writer << reader << expected.value(QString::fromLatin1(writerName));
    }

    // Every separator that a locale writes is one that no number without grouping can use for
    // anything else, so a file carried to a machine of another locale keeps its size.
    void sizeWrittenUnderOneLocaleReadUnderAnother()
    {
        QFETCH(QLocale, writer);
        QFETCH(QLocale, reader);
        QFETCH(QString, written);
        // 205000 ten-thousandths is 20.5 points.
        const FontSize size = FontSize::fromTenThousandths(205000);
        QCOMPARE(::sizeText(size, writer), written);
        // Every reader accepts every writer's separator, for both the double and the float
        // reading.
        QCOMPARE(::cellNumber(written, reader), 20.5);
        QCOMPARE(::cellSingle(written, reader), 20.5f);
    }

    void cellBoolean_data()
    {
        QTest::addColumn<SettingsCell>("cell");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("expected");
        QTest::newRow("unset") << unset << false << false;
        QTest::newRow("True") << cell("True") << false << true;
        QTest::newRow("False") << cell("False") << false << false;
        // Case is ignored and surrounding whitespace, tabs included, is trimmed.
        QTest::newRow("lower case") << cell("true") << false << true;
        QTest::newRow("upper case") << cell("FALSE") << false << false;
        QTest::newRow("spaces around") << cell(" True\t") << false << true;
        QTest::newRow("empty") << cell("") << true << false;
        // Numbers are refused as booleans, so neither -1 nor 0 reads.
        QTest::newRow("number") << cell("-1") << true << false;
        QTest::newRow("zero") << cell("0") << true << false;
        QTest::newRow("other word") << cell("Yes") << true << false;
        QTest::newRow("cut short") << cell("Tru") << true << false;
        // Anything after the word makes the cell fail.
        QTest::newRow("more after") << cell("True False") << true << false;
    }

    void cellBoolean()
    {
        QFETCH(SettingsCell, cell);
        QFETCH(bool, fails);
        QFETCH(bool, expected);
        if (fails)
            QVERIFY_THROWS_EXCEPTION(Failure, ::cellBoolean(cell));
        else
            QCOMPARE(::cellBoolean(cell), expected);
    }

    void cellInt32_data()
    {
        QTest::addColumn<SettingsCell>("cell");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<qint32>("expected");
        QTest::newRow("unset") << unset << false << 0;
        QTest::newRow("red") << cell("255") << false << 255;
        QTest::newRow("window text") << cell("-2147483640") << false << qint32(windowTextColor);
        QTest::newRow("largest") << cell("2147483647") << false << qint32(2147483647);
        // Written as -2147483647 - 1 because 2147483648 does not fit in a 32-bit int before it is
        // negated.
        QTest::newRow("smallest") << cell("-2147483648") << false << qint32(-2147483647 - 1);
        QTest::newRow("spaces around") << cell(" 7 ") << false << 7;
        QTest::newRow("plus sign") << cell("+5") << false << 5;
        QTest::newRow("leading zeros") << cell("007") << false << 7;
        QTest::newRow("empty") << cell("") << true << 0;
        // Values one past either end of the 32-bit range fail rather than wrapping.
        QTest::newRow("one above the range") << cell("2147483648") << true << 0;
        QTest::newRow("one below the range") << cell("-2147483649") << true << 0;
        QTest::newRow("far above the range") << cell("99999999999999999999") << true << 0;
        QTest::newRow("fraction") << cell("12.0") << true << 0;
        // A hexadecimal prefix is refused; only decimal digits are read.
        QTest::newRow("hexadecimal") << cell("&HFF") << true << 0;
        QTest::newRow("letters") << cell("red") << true << 0;
    }

    void cellInt32()
    {
        QFETCH(SettingsCell, cell);
        QFETCH(bool, fails);
        QFETCH(qint32, expected);
        if (fails)
            QVERIFY_THROWS_EXCEPTION(Failure, ::cellInt32(cell));
        else
            QCOMPARE(::cellInt32(cell), expected);
    }
};

QTEST_GUILESS_MAIN(TestSettingsText)
#include "tst_settingstext.moc"
