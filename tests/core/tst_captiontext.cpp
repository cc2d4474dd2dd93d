/*
 * Checks the caption texts the clock shows. The time is a twelve-hour reading with AM or PM in
 * front. The date is a locale's short date followed by its weekday. Other slots check the reading
 * direction of a text and the mark that keeps it whole inside a layout of the other direction.
 * CaptionLocale::from supplies the time separator that the formatters read, and TimeCaption and
 * DateCaption hold the last text, update it from a new reading and report whether it changed. Each
 * slot with a _data partner runs once per row, taking that row's values through QFETCH.
 */
#include "core/captiontext.h"

#include <QDate>
#include <QLocale>
#include <QTest>
#include <QTime>

class TestCaptionText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The hour is zero-padded and runs from 01 to 12, so hour 0 reads 12 and 13 reads 01. Seconds
    // are dropped, not rounded: 09:05:59 still reads AM 09:05, and 11:59:59 stays AM 11:59 until
    // noon turns it to PM 12:00.
    void timeText_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("expected");
        const QString colon = QStringLiteral(":");
        QTest::newRow("midnight") << QTime(0, 0, 0) << colon << QStringLiteral("AM 12:00");
        QTest::newRow("half past midnight") << QTime(0, 30, 15) << colon << QStringLiteral("AM 12:30");
        QTest::newRow("seconds never round up") << QTime(9, 5, 59) << colon << QStringLiteral("AM 09:05");
        QTest::newRow("last morning minute") << QTime(11, 59, 59) << colon << QStringLiteral("AM 11:59");
        QTest::newRow("noon") << QTime(12, 0, 0) << colon << QStringLiteral("PM 12:00");
        QTest::newRow("one in the afternoon") << QTime(13, 0, 0) << colon << QStringLiteral("PM 01:00");
        QTest::newRow("afternoon") << QTime(15, 7, 42) << colon << QStringLiteral("PM 03:07");
        QTest::newRow("last minute of the day") << QTime(23, 59, 59) << colon << QStringLiteral("PM 11:59");
        QTest::newRow("dot separator")
            << QTime(15, 7, 0) << QStringLiteral(".") << QStringLiteral("PM 03.07");
    }

    // A default CaptionLocale with only its separator set keeps the system locale out of the
    // formatter, so these rows give the same text on any machine.
    void timeText()
    {
        QFETCH(QTime, time);
        QFETCH(QString, separator);
        QFETCH(QString, expected);
        CaptionLocale locale;
        locale.timeSeparator = separator;
        QCOMPARE(::timeText(time, locale), expected);
    }

    // Walks all 24 whole hours under US English. Each text must be exactly 8 characters in the
    // form "AM 01:00", so mid(3, 2) is the hour, which must lie in 1..12. The first two characters
    // must be AM for hours 0 to 11 and PM from 12 on.
    void everyHourIsOnTheTwelveHourClock()
    {
        const CaptionLocale locale = CaptionLocale::from(QLocale(QLocale::English, QLocale::UnitedStates));
        for (int hour = 0; hour < 24; ++hour) {
            const QString text = ::timeText(QTime(hour, 0), locale);
            QCOMPARE(text.size(), 8);
            const int shown = text.mid(3, 2).toInt();
            QVERIFY2(shown >= 1 && shown <= 12, qPrintable(text));
            QCOMPARE(text.left(2), hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
        }
    }

    // The expected text is the locale's numeric short date, a space, then the full weekday name in
    // that language. The C locale gives year-month-day with an English weekday, and the leap-day
    // row checks that 29 February is accepted and named Tuesday.
    void dateText_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("expected");
        const QLocale japanese(QLocale::Japanese, QLocale::Japan);
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("Japanese") << japanese << QDate(2000, 1, 3) << QStringLiteral("2000/01/03 月曜日");
        QTest::newRow("English") << english << QDate(2000, 1, 3) << QStringLiteral("1/3/2000 Monday");
        QTest::newRow("English leap day")
            << english << QDate(2000, 2, 29) << QStringLiteral("2/29/2000 Tuesday");
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << QDate(2000, 1, 3)
                                << QStringLiteral("03.01.2000 Montag");
        QTest::newRow("Finnish standalone weekday") << QLocale(QLocale::Finnish,
            QLocale::Finland) << QDate(2000, 1, 3) << QStringLiteral("3.1.2000 maanantai");
        QTest::newRow("C locale gives a numeric date")
            << QLocale::c() << QDate(2000, 1, 3) << QStringLiteral("2000-01-03 Monday");
        // Logical order, day first; the marks after the day and month keep each slash with its
        // number when the date is drawn right to left.
        QTest::newRow("Arabic") << QLocale(QLocale::Arabic, QLocale::Egypt) << QDate(2000, 1, 3)
                                << QStringLiteral("3\u200F/1\u200F/2000 الاثنين");
        QTest::newRow("Hebrew") << QLocale(QLocale::Hebrew, QLocale::Israel) << QDate(2000, 1, 3)
                                << QStringLiteral("3.1.2000 יום שני");
    }

    // The CaptionLocale is built from the row's own QLocale, so the date form and the weekday name
    // come from the same locale as the expectation.
    void dateText()
    {
        QFETCH(QLocale, locale);
        QFETCH(QDate, date);
        QFETCH(QString, expected);
        QCOMPARE(::dateText(date, CaptionLocale::from(locale)), expected);
    }

    // The first five rows take their text from dateText itself, so the direction follows whatever
    // that formatter yields for each locale. In the Persian row the year comes first, so the
    // weekday name still decides. The hand-written rows show that the first letter wins, and that
    // a text with no letter at all, even an empty one, reads left to right.
    void readingDirection_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Qt::LayoutDirection>("expected");
        const QDate monday(2000, 1, 3);
        const auto date = [&](QLocale::Language language, QLocale::Country country) {
            return ::dateText(monday, CaptionLocale::from(QLocale(language, country)));
        };
        QTest::newRow("Arabic date") << date(QLocale::Arabic, QLocale::Egypt) << Qt::RightToLeft;
        QTest::newRow("Hebrew date") << date(QLocale::Hebrew, QLocale::Israel) << Qt::RightToLeft;
        QTest::newRow("Persian date, year first") << date(QLocale::Persian, QLocale::Iran) << Qt::RightToLeft;
        QTest::newRow("English date") << date(QLocale::English, QLocale::UnitedStates) << Qt::LeftToRight;
        QTest::newRow("Japanese date") << date(QLocale::Japanese, QLocale::Japan) << Qt::LeftToRight;
        // Digits and signs have no direction of their own: the first letter decides.
        QTest::newRow("digits, then an Arabic name") << QStringLiteral("3/1/2000 الاثنين") << Qt::RightToLeft;
        QTest::newRow("a Latin name, then Arabic") << QStringLiteral("Monday الاثنين") << Qt::LeftToRight;
        QTest::newRow("time") << QStringLiteral("PM 03:07") << Qt::LeftToRight;
        QTest::newRow("digits and signs only") << QStringLiteral("00:00:00") << Qt::LeftToRight;
        QTest::newRow("empty") << QString() << Qt::LeftToRight;
    }

    void readingDirection()
    {
        QFETCH(QString, text);
        QFETCH(Qt::LayoutDirection, expected);
        QCOMPARE(::readingDirection(text), expected);
    }

    // Only a mismatch changes the text. A left-to-right text in a right-to-left layout gains
    // U+200E, and a right-to-left text in a left-to-right layout gains U+200F. Japanese counts as
    // left to right, so among Hebrew it gains U+200E.
    void inLayout_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Qt::LayoutDirection>("layout");
        QTest::addColumn<QString>("expected");
        const QString leftToRightMark(QChar(0x200e));
        const QString rightToLeftMark(QChar(0x200f));
        QTest::newRow("English among English")
            << QStringLiteral("Colour…") << Qt::LeftToRight << QStringLiteral("Colour…");
        QTest::newRow("English among Arabic")
            << QStringLiteral("Colour…") << Qt::RightToLeft << QStringLiteral("Colour…") + leftToRightMark;
        QTest::newRow("Arabic among Arabic")
            << QStringLiteral("اللون…") << Qt::RightToLeft << QStringLiteral("اللون…");
        QTest::newRow("Hebrew among English")
            << QStringLiteral("צבע…") << Qt::LeftToRight << QStringLiteral("צבע…") + rightToLeftMark;
        QTest::newRow("Japanese among Hebrew")
            << QStringLiteral("色…") << Qt::RightToLeft << QStringLiteral("色…") + leftToRightMark;
    }

    // A text that reads against its surroundings ends in a mark of its own direction.
    void inLayout()
    {
        QFETCH(QString, text);
        QFETCH(Qt::LayoutDirection, layout);
        QFETCH(QString, expected);
        QCOMPARE(::inLayout(text, layout), expected);
    }

    // The expected separator is the one the locale's short time form puts between hours and
    // minutes. The Bulgarian, Low German and Dzongkha rows check that words quoted in that form,
    // or standing between the fields, are not taken for it.
    void timeSeparatorComesFromTheLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("separator");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << QStringLiteral(":");
        QTest::newRow("Japanese") << QLocale(QLocale::Japanese, QLocale::Japan) << QStringLiteral(":");
        QTest::newRow("Finnish") << QLocale(QLocale::Finnish, QLocale::Finland) << QStringLiteral(".");
        // The short time form quotes a word after the minutes, or before the hour.
        QTest::newRow("Bulgarian") << QLocale(QLocale::Bulgarian, QLocale::Bulgaria) << QStringLiteral(":");
        QTest::newRow("Low German") << QLocale(QLocale::LowGerman, QLocale::Germany) << QStringLiteral(".");
        // The word for "minute" stands between hours and minutes.
        QTest::newRow("Dzongkha") << QLocale(QLocale::Dzongkha, QLocale::Bhutan) << QStringLiteral(":");
    }

    void timeSeparatorComesFromTheLocale()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, separator);
        QCOMPARE(CaptionLocale::from(locale).timeSeparator, separator);
    }

    // A separator holding a letter, a mark or a digit would be read as part of the time.
    void everyLocaleGivesPunctuationAsTheSeparator()
    {
        // With every wildcard, matchingLocales lists all the locales Qt knows. The size check
        // keeps an empty or near-empty list from passing the loop trivially.
        const QList<QLocale> locales
            = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
        QVERIFY(locales.size() > 300);
        QStringList wrong;
        for (const QLocale& locale : locales) {
            const QString separator = CaptionLocale::from(locale).timeSeparator;
            // A separator passes only with one or two characters, none of them a letter, digit,
            // mark or space. Every locale that fails is gathered, so one run names them all
            // instead of stopping at the first.
            bool punctuation = !separator.isEmpty() && separator.size() <= 2;
            for (const QChar character : separator)
                punctuation = punctuation && !character.isLetterOrNumber() && !character.isMark()
                    && !character.isSpace();
            if (!punctuation)
                wrong << locale.name() + QStringLiteral(" gives \"") + separator + u'"';
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral(", "))));
    }

    // needsLocalTime tells whether an epoch second differs from the one last given to update.
    // Before any update every second needs a local time; after it, only that very second does not.
    void timeCaptionNeedsLocalTimeOnlyForAnotherSecond()
    {
        CaptionLocale locale;
        locale.timeSeparator = QStringLiteral(":");
        TimeCaption caption;
        const qint64 second = 946'912'062; // 2000-01-03 15:07:42 UTC
        QVERIFY(caption.needsLocalTime(second));
        caption.update(second, QTime(15, 7, 42), locale);
        QVERIFY(!caption.needsLocalTime(second));
        QVERIFY(caption.needsLocalTime(second + 1));
        // A clock set back, even by a second, is another reading too.
        QVERIFY(caption.needsLocalTime(second - 1));
    }

    // changed is true only when the shown text differs. A second within the minute, or the same
    // clock reading a day later, keeps PM 03:07. Crossing a minute, noon or midnight changes it,
    // and so does an hour shift that leaves the minute alone.
    void timeCaptionFollowsTheMinute_data()
    {
        QTest::addColumn<QTime>("shown");
        QTest::addColumn<qint64>("secondsLater");
        QTest::addColumn<QTime>("next");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("next second") << QTime(15, 7, 42) << qint64(1) << QTime(15, 7, 43) << false
                                     << QStringLiteral("PM 03:07");
        QTest::newRow("next minute") << QTime(15, 7, 59) << qint64(1) << QTime(15, 8, 0) << true
                                     << QStringLiteral("PM 03:08");
        QTest::newRow("midnight") << QTime(23, 59, 59) << qint64(1) << QTime(0, 0, 0) << true
                                  << QStringLiteral("AM 12:00");
        QTest::newRow("noon") << QTime(11, 59, 59) << qint64(1) << QTime(12, 0, 0) << true
                              << QStringLiteral("PM 12:00");
        // Same minute, another hour: a clock set back an hour, or a zone one hour to the east.
        QTest::newRow("clock set back an hour")
            << QTime(15, 7, 42) << qint64(-3600) << QTime(14, 7, 42) << true << QStringLiteral("PM 02:07");
        QTest::newRow("zone moved an hour")
            << QTime(15, 7, 42) << qint64(1) << QTime(16, 7, 43) << true << QStringLiteral("PM 04:07");
        QTest::newRow("a day later, same time")
            << QTime(15, 7, 42) << qint64(86'400) << QTime(15, 7, 42) << false << QStringLiteral("PM 03:07");
    }

    // The first update reports a change because the caption starts with no text. After the second
    // update, the same epoch second no longer needs a local time, whether or not the text changed.
    void timeCaptionFollowsTheMinute()
    {
        QFETCH(QTime, shown);
        QFETCH(qint64, secondsLater);
        QFETCH(QTime, next);
        QFETCH(bool, changed);
        QFETCH(QString, expected);
        CaptionLocale locale;
        locale.timeSeparator = QStringLiteral(":");
        TimeCaption caption;
        const qint64 second = 946'912'062;
        QVERIFY(caption.update(second, shown, locale));
        QCOMPARE(caption.text(), ::timeText(shown, locale));
        QVERIFY(caption.needsLocalTime(second + secondsLater));
        QCOMPARE(caption.update(second + secondsLater, next, locale), changed);
        QCOMPARE(caption.text(), expected);
        QVERIFY(!caption.needsLocalTime(second + secondsLater));
    }

    // Every date other than the shown one counts as a change: the next day, a leap day, a new
    // year, a day back, or a week later on the same weekday.
    void dateCaptionFollowsTheLocalDate_data()
    {
        QTest::addColumn<QDate>("shown");
        QTest::addColumn<QDate>("next");
        QTest::addColumn<bool>("changed");
        QTest::newRow("same day") << QDate(2000, 1, 3) << QDate(2000, 1, 3) << false;
        QTest::newRow("midnight") << QDate(2000, 1, 3) << QDate(2000, 1, 4) << true;
        QTest::newRow("end of February in a leap year") << QDate(2000, 2, 28) << QDate(2000, 2, 29) << true;
        QTest::newRow("new year") << QDate(1999, 12, 31) << QDate(2000, 1, 1) << true;
        // A clock set back, or a zone far to the west.
        QTest::newRow("a day back") << QDate(2000, 1, 3) << QDate(2000, 1, 2) << true;
        QTest::newRow("a week later, same weekday") << QDate(2000, 1, 3) << QDate(2000, 1, 10) << true;
    }

    // A German locale gives a numeric date, so any two different days give different texts. The
    // text is also compared with dateText after each update.
    void dateCaptionFollowsTheLocalDate()
    {
        QFETCH(QDate, shown);
        QFETCH(QDate, next);
        QFETCH(bool, changed);
        const CaptionLocale locale = CaptionLocale::from(QLocale(QLocale::German, QLocale::Germany));
        DateCaption caption;
        QVERIFY(caption.update(shown, locale));
        QCOMPARE(caption.text(), ::dateText(shown, locale));
        const QString before = caption.text();
        QCOMPARE(caption.update(next, locale), changed);
        QCOMPARE(caption.text(), ::dateText(next, locale));
        // An unchanged day keeps the very same string: nothing to repaint.
        QCOMPARE(caption.text().isSharedWith(before), !changed);
        // Repeating an update with the date already shown must report no change.
        QVERIFY(!caption.update(next, locale));
    }

    // Feeds the 59 following seconds of the same minute, each as a new epoch second with its own
    // local time. This shows that a new reading alone does not rebuild the text.
    void timeCaptionKeepsItsTextWithinTheMinute()
    {
        CaptionLocale locale;
        locale.timeSeparator = QStringLiteral(":");
        TimeCaption caption;
        caption.update(100, QTime(9, 5, 0), locale);
        const QString shown = caption.text();
        for (int second = 1; second < 60; ++second)
            caption.update(100 + second, QTime(9, 5, second), locale);
        // The very same string, not an equal copy: the caption neither allocates nor repaints.
        QVERIFY(caption.text().isSharedWith(shown));
        QCOMPARE(caption.text(), QStringLiteral("AM 09:05"));
    }
};

// The moc output is included below because the Q_OBJECT class is declared in this source file; the
// GUI-less main gives only a core application, which nothing here needs beyond.
QTEST_GUILESS_MAIN(TestCaptionText)
#include "tst_captiontext.moc"
