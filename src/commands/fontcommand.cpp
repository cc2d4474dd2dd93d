#include "fontcommand.h"

#include "commondialog.h"
#include "windowstate.h"

#include <exception>

namespace {

void restyle(CaptionStyle& style, const DialogRecord& record)
{
    style.setFaceName(record.FontName);
    style.setSize(double(record.FontSize));
    style.setBold(record.FontBold);
    style.setItalic(record.FontItalic);
    style.setUnderline(record.FontUnderline);
    style.setStrikethrough(record.FontStrikethru);
    style.setForeColor(record.Color);
}

} // namespace

void changeCaptionFont(WindowState& state, CommonDialog& dialog)
{
    DialogRecord& record = dialog.record();
    record.CancelError = true;
    try {
        // Screen fonts only, with strikethrough, underline and colour offered.
        record.Flags = 257;
        dialog.ShowFont();
        restyle(state.Label1.style, record);
        restyle(state.Label2.style, record);
    } catch (const std::exception&) {
        // The command ends here without a word; what it set before stays set.
    }
}
