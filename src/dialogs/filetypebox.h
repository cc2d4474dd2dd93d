#pragma once

#include "commands/filefilter.h"

class QFileDialog;

// Has the file dialog's type box list each entry's description as the filter gives it, spaces
// and all; the dialog goes on using its name filters by their place in the list. Qt's dialog
// simplifies the spaces of the name filters it lists and has no public way to set the texts, so
// this is the one place that reaches inside one of Qt's dialogs, to the type box by its object
// name. False, with a warning, when this Qt has no such box; a test holds that it is found.
bool showFilterDescriptions(QFileDialog& dialog, const QList<FileFilter>& entries);
