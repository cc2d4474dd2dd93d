#include "core/captiontext.h"

#include <QDate>
#include <QLocale>
#include <QTime>

namespace {

// Whether a separator is punctuation: a word between hour and minute (the Tibetan "minute" of
// dz_BT) would make the time too wide for its box and unreadable as a clock.
bool isPunctuation(QStringView separator)
{
    for (const QChar character : separator)
        if (character.isLetterOrNumber() || character.isMark())
            return false;
    return true;
}

// The separator that the locale's short time form puts after the hour.
QString timeSeparatorOf(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    qsizetype at = 0;
    while (at < format.size() && format[at] != u'h' && format[at] != u'H')
        ++at;
    if (at == format.size())
        return QStringLiteral(":");
    while (at < format.size() && (format[at] == u'h' || format[at] == u'H'))
        ++at;
    QString separator;
    while (at < format.size() && format[at] != u'm' && format[at] != u'\'')
        separator += format[at++];
    separator = separator.trimmed();
    return separator.isEmpty() || !isPunctuation(separator) ? QStringLiteral(":") : separator;
}

// A clock's date reads better with the whole year, as desktop short dates give it. A plain scan
// keeps the regular expression engine, its compiling and its memory out of the start.
QString withFourDigitYear(const QString& format)
{
    QString result;
    result.reserve(format.size() + 2);
    qsizetype at = 0;
    while (at < format.size()) {
        qsizetype end = at;
        while (end < format.size() && format[end] == format[at])
            ++end;
        result += end - at == 2 && format[at] == u'y' ? QStringView(u"yyyy")
                                                      : QStringView(format).sliced(at, end - at);
        at = end;
    }
    return result;
}

} // namespace

CaptionLocale CaptionLocale::from(const QLocale& locale)
{
    CaptionLocale result;
    result.timeSeparator = timeSeparatorOf(locale);
    // The C locale's short form spells the month; a numeric ISO date suits a clock better.
    result.shortDateFormat = locale.language() == QLocale::C
        ? QStringLiteral("yyyy-MM-dd")
        : withFourDigitYear(locale.dateFormat(QLocale::ShortFormat));
    for (int day = 1; day <= 7; ++day)
        result.weekdayNames << locale.standaloneDayName(day, QLocale::LongFormat);
    return result;
}

QString timeText(const QTime& time, const CaptionLocale& locale)
{
    const int hour = time.hour();
    const int twelveHour = hour % 12 == 0 ? 12 : hour % 12;
    QString text;
    text.reserve(8);
    text += hour < 12 ? u"AM " : u"PM ";
    text += QChar(u'0' + twelveHour / 10);
    text += QChar(u'0' + twelveHour % 10);
    text += locale.timeSeparator;
    text += QChar(u'0' + time.minute() / 10);
    text += QChar(u'0' + time.minute() % 10);
    return text;
}

bool TimeCaption::update(qint64 utcSeconds, const QTime& localTime, const CaptionLocale& locale)
{
    m_utcSeconds = utcSeconds;
    if (localTime.hour() == m_hour && localTime.minute() == m_minute)
        return false;
    m_hour = localTime.hour();
    m_minute = localTime.minute();
    m_text = timeText(localTime, locale);
    return true;
}

bool DateCaption::update(const QDate& localDate, const CaptionLocale& locale)
{
    if (localDate == m_date)
        return false;
    m_date = localDate;
    m_text = dateText(localDate, locale);
    return true;
}

QString dateText(const QDate& date, const CaptionLocale& locale)
{
    // Formatting with the C locale keeps the digits and separators that the pattern holds.
    const QString day = QLocale::c().toString(date, locale.shortDateFormat);
    return day + u' ' + locale.weekdayNames.value(date.dayOfWeek() - 1);
}

Qt::LayoutDirection readingDirection(QStringView text)
{
    return text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

QString inLayout(QStringView text, Qt::LayoutDirection layout)
{
    const Qt::LayoutDirection own = readingDirection(text);
    if (own == layout || layout == Qt::LayoutDirectionAuto)
        return text.toString();
    // A mark of the text's own direction after it holds the signs at its end to that direction.
    constexpr char16_t leftToRightMark = 0x200e;
    constexpr char16_t rightToLeftMark = 0x200f;
    return text.toString() + QChar(own == Qt::LeftToRight ? leftToRightMark : rightToLeftMark);
}
