#pragma once

#include <QByteArray>
#include <QString>

// The narrow code page of the settings file, as iconv names it.
constexpr const char* codePage932 = "CP932";

// The settings file's text is in the code page where that holds it exactly and cannot be taken
// for UTF-8; otherwise, and where this system lacks the code page, the whole file is UTF-8,
// without a byte-order mark.
QByteArray encodeSettingsText(const QString& text, const char* codePage = codePage932);

// UTF-8 when the bytes are valid UTF-8, code page 932 otherwise. Throws a Failure on bytes
// that are neither.
QString decodeSettingsBytes(const QByteArray& bytes);
