/*
 * Rewrites each row of Qt's file-type box, found by its object name, with the description of the
 * entry at the same place.
 */
#include "dialogs/filetypebox.h"

#include <QComboBox>
#include <QFileDialog>

bool showFilterDescriptions(QFileDialog& dialog, const QList<FileFilter>& entries)
{
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    // A differing count means the rows and the entries no longer pair by place.
    if (!types || types->count() != entries.size()) {
        qWarning("Qt's file dialog has no type box named fileTypeCombo listing its %lld name filters; "
                 "the file types show simplified. Update showFilterDescriptions for this Qt.",
            qlonglong(entries.size()));
        return false;
    }
    for (int row = 0; row < types->count(); ++row)
        types->setItemText(row, entries[row].description);
    return true;
}
