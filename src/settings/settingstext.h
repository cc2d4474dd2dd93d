#pragma once

#include "core/captionstyle.h"
#include "core/colorvalue.h"

#include <QLocale>
#include <QString>

#include <optional>

// One line of the settings file while it is read: unset when the file ended before it.
using SettingsCell = std::optional<QString>;

// The texts written for each value.

// Integer digits, then only when there is a fraction the locale's decimal separator and one
// to four digits: "14.25", "12".
QString sizeText(FontSize size, const QLocale& locale);
// "True" or "False".
QString booleanText(bool value);
// Signed decimal, so a system colour is negative: "-2147483640".
QString colorText(ColorValue value);

// The conversions of a cell read. An unset cell gives empty text, 0 or false; an empty text
// or one that is no such value throws a Failure.

QString cellText(const SettingsCell& cell);
// Takes the locale's decimal separator, and whichever locale wrote the file "." "," or the
// Arabic "٫" too, none of which can be taken for anything else in a number without grouping.
double cellNumber(const SettingsCell& cell, const QLocale& locale);
// As cellNumber, and a Failure beyond the single-precision range.
float cellSingle(const SettingsCell& cell, const QLocale& locale);
// "True" or "False" in any letter case.
bool cellBoolean(const SettingsCell& cell);
// Whole numbers within the signed 32-bit range.
qint32 cellInt32(const SettingsCell& cell);
