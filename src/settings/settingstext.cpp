#include "settings/settingstext.h"

#include "core/failure.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// The decimal separator of Arabic and Persian, U+066B.
constexpr QChar arabicDecimalSeparator(0x066B);

Failure notA(const char* kind, const QString& text)
{
    return Failure(
        QStringLiteral("\"%1\" in the settings file is no %2.").arg(text, QLatin1StringView(kind)));
}

// from_chars takes neither a plus sign nor surrounding spaces, which a hand-edited file may hold.
QByteArray plainDigits(const QString& text)
{
    QByteArray digits = text.trimmed().toLatin1();
    if (digits.startsWith('+'))
        digits.remove(0, 1);
    return digits;
}

// A sign, then ASCII digits with at most one "." among them when a fraction is allowed.
// A plain scan: the rule is short, and a regular expression would be compiled for it at every start.
bool isPlainNumber(QStringView text, bool fractionAllowed)
{
    text = text.trimmed();
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-'))
        text = text.sliced(1);
    bool digits = false;
    bool separator = false;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits = true;
        else if (fractionAllowed && !separator && c == u'.')
            separator = true;
        else
            return false;
    }
    return digits;
}

} // namespace

QString sizeText(FontSize size, const QLocale& locale)
{
    const qint64 value = size.tenThousandths();
    const quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    QString text = value < 0 ? QStringLiteral("-") : QString();
    text += QString::number(magnitude / 10000);
    quint64 fraction = magnitude % 10000;
    if (fraction != 0) {
        QString digits = QString::number(fraction).rightJustified(4, u'0');
        while (digits.endsWith(u'0'))
            digits.chop(1);
        text += locale.decimalPoint() + digits;
    }
    return text;
}

QString booleanText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

QString colorText(ColorValue value)
{
    return QString::number(value);
}

QString cellText(const SettingsCell& cell)
{
    return cell.value_or(QString());
}

double cellNumber(const SettingsCell& cell, const QLocale& locale)
{
    if (!cell)
        return 0.0;
    // The writer's separator is its user's; these are the ones that cannot mean anything else.
    QString text = *cell;
    if (const QString separator = locale.decimalPoint(); !separator.isEmpty())
        text.replace(separator, QStringLiteral("."));
    text.replace(u',', u'.');
    text.replace(arabicDecimalSeparator, u'.');
    if (!isPlainNumber(text, true))
        throw notA("number", *cell);
    const QByteArray digits = plainDigits(text);
    double value = 0.0;
    const auto result = std::from_chars(digits.cbegin(), digits.cend(), value, std::chars_format::fixed);
    if (result.ec != std::errc() || result.ptr != digits.cend() || !std::isfinite(value))
        throw notA("number", *cell);
    return value;
}

float cellSingle(const SettingsCell& cell, const QLocale& locale)
{
    const double value = cellNumber(cell, locale);
    if (std::abs(value) > double(std::numeric_limits<float>::max()))
        throw notA("single-precision number", *cell);
    return float(value);
}

bool cellBoolean(const SettingsCell& cell)
{
    if (!cell)
        return false;
    const QString word = cell->trimmed();
    if (word.compare(u"True", Qt::CaseInsensitive) == 0)
        return true;
    if (word.compare(u"False", Qt::CaseInsensitive) == 0)
        return false;
    throw notA("boolean", *cell);
}

qint32 cellInt32(const SettingsCell& cell)
{
    if (!cell)
        return 0;
    if (!isPlainNumber(*cell, false))
        throw notA("whole number", *cell);
    const QByteArray digits = plainDigits(*cell);
    qint32 value = 0;
    const auto result = std::from_chars(digits.cbegin(), digits.cend(), value);
    if (result.ec != std::errc() || result.ptr != digits.cend())
        throw notA("32-bit number", *cell);
    return value;
}
