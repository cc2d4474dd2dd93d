#pragma once

#include <QString>
#include <QStringView>

// A path, a file name or a word the user typed, set apart from the sentence it is put into, so
// that in a sentence of the other reading direction it reads in its own: an Arabic or Hebrew
// sentence would otherwise carry "/home/user/sorvane.dat" backwards, its slashes taken for its own.
QString isolated(QStringView text);
