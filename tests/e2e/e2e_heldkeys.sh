#!/bin/bash
# A held key runs one command and leaves its dialog alone: with the X server's auto-repeat on,
# Return, Space and keypad Enter held down for 1.5 s on each part from a fresh start open the
# part's dialog, which is still open once the key is let go; Escape cancels it, and the close
# writes the first-close file, untouched by the key's repeats.
# Usage: e2e_heldkeys.sh SORVANE_BINARY ARTIFACT_FOLDER

. "$(dirname "$0")/lib.sh"

start_display

xset r on
xset r rate 660 25
xset q | grep -q 'auto repeat: *on' || fail "expected the X server's auto-repeat on; xset q says: $(xset q | grep -i repeat)"

# held KEY TABS TITLE PART: from a fresh start, Tab TABS times, hold KEY 1.5 s, let it go.
held() {
    local key=$1 tabs=$2 title=$3 part=$4 folder what
    what="$key held on the $part"
    log "$what"
    folder=$(new_program_folder)
    start_clock "$folder"
    focus_window "$CLOCK_WINDOW"
    ((tabs > 0)) && xdotool key --delay 50 $(printf 'Tab %.0s' $(seq "$tabs"))
    # Holding the key this long is the input: the server repeats it from 660 ms on, 25 times a second.
    xdotool keydown "$key"
    sleep 1.5
    xdotool keyup "$key"
    expect_dialog "$title" "$what"
    window_gone "$DIALOG" && fail "expected the \"$title\" dialog still open after $what was let go; it closed"
    xdotool key Escape
    expect_dialog_closed "Escape after $what"
    focus_window "$CLOCK_WINDOW"
    close_window "$CLOCK_WINDOW"
    expect_exit 0 "the close after $what"
    expect_first_close_file "$folder/sorvane.dat" "the close after $what and Escape"
}

for key in Return space KP_Enter; do
    held "$key" 0 "Select Color" time
    held "$key" 1 "Select Font" date
    held "$key" 2 "Open" photograph
done
log "passed"
