#include "dialogs/qtdialogpresenter.h"

#include "commands/filefilter.h"
#include "dialogs/filetypebox.h"
#include "dialogs/fontdialog.h"
#include "screen/screencolor.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Without Flags 1 the colour dialog starts from black, as the record's colour is not asked for.
constexpr qint32 startFromColor = 1;

// The dialog opens on the folder and name of the last file; before one, on the user's pictures.
void startAt(QFileDialog& dialog, const QString& fileName)
{
    const QFileInfo start(fileName);
    if (!fileName.isEmpty() && start.absoluteDir().exists()) {
        dialog.setDirectory(start.absolutePath());
        dialog.selectFile(start.fileName());
        return;
    }
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    dialog.setDirectory(QDir(pictures).exists() ? pictures : QDir::homePath());
}

} // namespace

QtDialogPresenter::QtDialogPresenter(QWidget* window)
    : m_window(window)
{
}

std::optional<ColorValue> QtDialogPresenter::chooseColor(const DialogRecord& record)
{
    QColorDialog dialog(m_window);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    // A system colour starts the dialog from the colour that it shows here.
    dialog.setCurrentColor(
        record.Flags & startFromColor ? toQColor(record.Color, m_window->palette()) : QColor(Qt::black));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return fromQColor(dialog.selectedColor());
}

std::optional<DialogRecord> QtDialogPresenter::chooseFont(const DialogRecord& record)
{
    FontDialog dialog(record, m_window);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

std::optional<QString> QtDialogPresenter::chooseFile(const DialogRecord& record)
{
    // Flags ask another desktop's file dialog for a read-only box (1) or for invalid characters
    // in the name (256); this dialog has neither, so they change nothing here.
    QFileDialog dialog(m_window);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Patterns match whatever the letter case: a camera's PHOTO.JPG is a JPEG file too.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);

    const QList<FileFilter> entries = parseFileFilter(record.Filter);
    QStringList nameFilters;
    for (const FileFilter& entry : entries)
        nameFilters
            << QStringLiteral("%1 (%2)").arg(entry.description, entry.patterns.join(u' ')).simplified();
    if (!nameFilters.isEmpty()) {
        dialog.setNameFilters(nameFilters);
        const int index = record.FilterIndex >= 1 && record.FilterIndex <= nameFilters.size()
            ? record.FilterIndex - 1
            : 0;
        dialog.selectNameFilter(nameFilters[index]);
        showFilterDescriptions(dialog, entries);
    }

    startAt(dialog, record.FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath());
}
