/*
 * Each Show method passes the record to the presenter and writes the answer back on OK. On Cancel,
 * cancelled() throws a Failure when CancelError is true; otherwise the record stays as it was.
 */
#include "commands/commondialog.h"

#include "core/failure.h"

CommonDialog::CommonDialog(DialogRecord& record, DialogPresenter& presenter)
    : m_record(record)
    , m_presenter(&presenter)
{
}

void CommonDialog::ShowColor()
{
    const std::optional<ColorValue> color = m_presenter->chooseColor(m_record);
    if (!color)
        return cancelled();
    m_record.Color = *color;
}

void CommonDialog::ShowFont()
{
    const std::optional<DialogRecord> chosen = m_presenter->chooseFont(m_record);
    if (!chosen)
        return cancelled();
    // This replaces the whole record, CancelError and Flags included, not just the font fields.
    m_record = *chosen;
}

void CommonDialog::ShowOpen()
{
    const std::optional<QString> fileName = m_presenter->chooseFile(m_record);
    if (!fileName)
        return cancelled();
    m_record.FileName = *fileName;
}

void CommonDialog::cancelled() const
{
    if (m_record.CancelError)
        throw Failure(QStringLiteral("The dialog was cancelled."));
}
