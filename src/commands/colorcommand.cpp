#include "commands/colorcommand.h"

#include "commands/commondialog.h"
#include "core/windowstate.h"

#include <exception>

void changeCaptionColor(WindowState& state, CommonDialog& dialog)
{
    DialogRecord& record = dialog.record();
    record.CancelError = true;
    try {
        record.Flags = 1;
        dialog.ShowColor();
        for (Label* label : { &state.Label1, &state.Label2 }) {
            CaptionStyle recoloured = label->style;
            recoloured.foreColor = record.Color;
            restyle(label->style, recoloured);
        }
    } catch (const std::exception&) {
        // The command ends here without a word; what it set before stays set.
    }
}
