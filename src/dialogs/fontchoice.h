#pragma once

#include "core/dialogrecord.h"

#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QList>
#include <QStringList>

class QPalette;

// The font dialog's rules: what it shows for the record it holds, and the record each of the
// user's changes makes of it. A face, size or colour left as shown keeps the record's own value,
// which the dialog may only be able to show approximately.

// Strikethrough, underline and colour are offered; without this flag they stay as the record has them.
constexpr qint32 fontDialogOffersEffects = 256;

// The record the dialog opens with: a missing face or a size the captions cannot take becomes
// what the dialog shows for it, and so does an invalid colour where the colour is offered.
DialogRecord fontDialogStart(const DialogRecord& record, const QPalette& palette);

// The installed family the captions are drawn with for a face name: a face that is not installed
// here is drawn with its stand-in.
QString shownFamily(const QString& faceName);

// The whole size from 1 to 512 points shown for a size; the default font's for one the captions cannot take.
int shownPoints(float size);

// The font the dialog's sample shows for the record.
QFont shownFont(const DialogRecord& choice);

// The family a name typed into the face field stands for: the one of that name, whatever its
// letter case, or else the first that begins with it; empty when none does.
QString familyTyped(const QStringList& families, const QString& typed);

// Another family picked. Picking the family already shown changes nothing, so a face drawn by its
// stand-in keeps its own name until the user leaves it.
DialogRecord withFamily(DialogRecord choice, const QString& family);

// Another whole size picked; the size already shown keeps the record's exact one.
DialogRecord withPoints(DialogRecord choice, int points);

// Another colour picked; the colour already shown keeps the record's value, a system colour too.
DialogRecord withColor(DialogRecord choice, const QColor& color, const QPalette& palette);

// The face, size, weight and slant of a font, with its underline and strikethrough where offered.
DialogRecord withFont(DialogRecord choice, const QFont& font);

// The writing system a face's sample is written in, from those the face covers: its own script,
// such as Japanese for a Japanese face, or Latin for a face made for Latin or for many scripts.
QFontDatabase::WritingSystem sampleWritingSystem(const QList<QFontDatabase::WritingSystem>& covered);
