#pragma once

#include <QString>
#include <QStringList>

class QDate;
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
