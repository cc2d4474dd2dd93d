#pragma once

class CommonDialog;
struct WindowState;

// Double-click on the time: the colour dialog's choice colours both captions, Label1 first.
// A cancelled dialog or any other failure ends it quietly, keeping what it had set.
void changeCaptionColor(WindowState& state, CommonDialog& dialog);
