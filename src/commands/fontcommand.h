#pragma once

class CommonDialog;
struct WindowState;

// Double-click on the date: the font dialog's face, size, effects and colour go to both
// captions, one attribute at a time, Label1 first. A cancelled dialog or a value a caption
// refuses ends it quietly, keeping what it had set.
void changeCaptionFont(WindowState& state, CommonDialog& dialog);
