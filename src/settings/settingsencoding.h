#pragma once

#include <QByteArray>
#include <QString>

// The settings file's text is code page 932 where that holds it exactly and cannot be taken
// for UTF-8; otherwise the whole file is UTF-8, without a byte-order mark.
QByteArray encodeSettingsText(const QString& text);

// UTF-8 when the bytes are valid UTF-8, code page 932 otherwise. Throws a Failure on bytes
// that are neither.
QString decodeSettingsBytes(const QByteArray& bytes);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(const QByteArray& bytes);
