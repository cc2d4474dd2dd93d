#include "commands/fontcommand.h"

#include "commands/commondialog.h"
#include "core/windowstate.h"

#include <exception>

void changeCaptionFont(WindowState& state, CommonDialog& dialog)
{
    DialogRecord& record = dialog.record();
    record.CancelError = true;
    try {
        // Screen fonts only, with strikethrough, underline and colour offered.
        record.Flags = 257;
        dialog.ShowFont();
        const CaptionStyle chosen = captionStyleOf(record);
        restyle(state.Label1.style, chosen);
        restyle(state.Label2.style, chosen);
    } catch (const std::exception&) {
        // The command ends here without a word; what it set before stays set.
    }
}
