#include "core/isolated.h"

QString isolated(QStringView text)
{
    // FIRST STRONG ISOLATE: the text takes the direction of its first letter, whatever surrounds it.
    constexpr char16_t firstStrongIsolate = 0x2068;
    constexpr char16_t popDirectionalIsolate = 0x2069;
    return QChar(firstStrongIsolate) + text.toString() + QChar(popDirectionalIsolate);
}
