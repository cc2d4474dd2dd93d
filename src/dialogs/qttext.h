#pragma once

#include <QCoreApplication>
#include <QString>

// A text that Qt's own catalogue translates, for labels that stand where Qt's dialogs have the
// same words. It is taken through variables so that lupdate leaves it out of the program's catalogue.
inline QString qtText(const char* context, const char* sourceText)
{
    return QCoreApplication::translate(context, sourceText);
}
