#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <limits>

class QLocale;
class QTime;

// What the caption texts take from the user's locale.
struct CaptionLocale {
    QString timeSeparator;
    // A QDate::toString() pattern for the locale's short date.
    QString shortDateFormat;
    // Full weekday names, Monday first.
    QStringList weekdayNames;

    static CaptionLocale from(const QLocale& locale);
};

// "AM/PM hh:mm": "PM 03:07".
QString timeText(const QTime& time, const CaptionLocale& locale);

// "ddddd aaaa": "2000/01/03 月曜日".
QString dateText(const QDate& date, const CaptionLocale& locale);

// The direction a caption's text reads in: that of its first character that has one, so an
// Arabic date reads right to left under any desktop language and an English one left to right.
// A text with no such character, digits and signs only, reads left to right.
Qt::LayoutDirection readingDirection(QStringView text);

// A text to show among others laid out in a direction: one that reads the other way ends in a
// directional mark, so that a trailing ellipsis or stop stays at its end, as in "Colour…" on a
// right-to-left desktop that has no words of its own for it.
QString inLayout(QStringView text, Qt::LayoutDirection layout);

// The time caption's text from tick to tick, so that a tick that cannot change it costs a
// comparison: local time, which reads the time zone, is needed once a second, and the text is
// rebuilt only when the hour or minute it shows changes.
class TimeCaption {
public:
    // Whether a clock reading, in whole seconds since the epoch, needs its local time: it does
    // whenever it is another second than the last one given to update(), ahead or back.
    bool needsLocalTime(qint64 utcSeconds) const { return utcSeconds != m_utcSeconds; }

    // Takes the local time of the reading; gives whether the text changed.
    bool update(qint64 utcSeconds, const QTime& localTime, const CaptionLocale& locale);

    const QString& text() const { return m_text; }

private:
    qint64 m_utcSeconds = std::numeric_limits<qint64>::min();
    int m_hour = -1;
    int m_minute = -1;
    QString m_text;
};

// The date caption's text from day to day: rebuilt whenever the local date differs from the one
// it shows, whether midnight passed, the machine woke the next day or the time zone changed.
class DateCaption {
public:
    // Takes the local date of a reading; gives whether the text changed.
    bool update(const QDate& localDate, const CaptionLocale& locale);

    const QString& text() const { return m_text; }

private:
    QDate m_date;
    QString m_text;
};
