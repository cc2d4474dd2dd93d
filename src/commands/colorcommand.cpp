#include "colorcommand.h"

#include "commondialog.h"
#include "windowstate.h"

#include <exception>

void changeCaptionColor(WindowState& state, CommonDialog& dialog)
{
    DialogRecord& record = dialog.record();
    record.CancelError = true;
    try {
        record.Flags = 1;
        dialog.ShowColor();
        state.Label1.style.setForeColor(record.Color);
        state.Label2.style.setForeColor(record.Color);
    } catch (const std::exception&) {
        // The command ends here without a word; what it set before stays set.
    }
}
