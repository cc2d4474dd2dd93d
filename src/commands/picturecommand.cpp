#include "commands/picturecommand.h"

#include "commands/commondialog.h"
#include "core/windowstate.h"

#include <exception>

QString pictureFilter()
{
    // The spaces line the descriptions up in the dialog's list; they are part of the texts.
    return QStringLiteral("All Files (*.*)  |*.*|") + QStringLiteral("Bitmap   (*.bmp)|*.bmp|")
        + QStringLiteral("Gif        (*.gif)|*.gif|") + QStringLiteral("JPEG     (*.jpg)|*.jpg");
}

void changePicture(WindowState& state, CommonDialog& dialog, const PictureRequest& loadPicture)
{
    DialogRecord& record = dialog.record();
    try {
        record.Filter = pictureFilter();
        record.FilterIndex = 1;
        dialog.ShowOpen();
        state.Image1Picture = Picture();
        loadPicture(record.FileName);
    } catch (const std::exception&) {
        // The command ends here without a word; what it set before stays set.
    }
}
