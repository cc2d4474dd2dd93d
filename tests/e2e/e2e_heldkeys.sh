#!/bin/bash
# A held key runs one command and leaves its dialog alone, with the X server's auto-repeat on:
# - Return, Space and keypad Enter held down for 1.5 s on each part from a fresh start open the
#   part's dialog, which is still open once the key is let go; Escape cancels it, and the close
#   writes the first-close file, untouched by the key's repeats;
# - the menu key, then Return held 2 s on each entry: the entry's dialog opens and stays open,
#   and nothing is chosen;
# - a dialog opened by one press of Return, keypad Enter or Space, then the key held 2 s inside
#   it (Space on the dialog's default button, given the keyboard with Tab): the dialog is answered
#   and closes, no dialog opens again, and the settings file is the one a single press in the
#   dialog writes.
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

# Windows of the clock that the window manager does not manage: its menu.
menu_shown() {
    local managed id
    managed=$(windows_of "$CLOCK_PID" | awk '{ print $1 }')
    for id in $(xdotool search --onlyvisible --pid "$CLOCK_PID" 2>/dev/null); do
        id=$(printf '0x%08x' "$id")
        [[ " $managed " == *" $id "* ]] || return 0
    done
    return 1
}

# held_in_menu TABS TITLE PART: the menu key on the part picks its entry; Return held 2 s on it.
held_in_menu() {
    local tabs=$1 title=$2 part=$3 folder what
    what="Return held on the menu's entry for the $part"
    log "$what"
    folder=$(new_program_folder)
    start_clock "$folder"
    focus_window "$CLOCK_WINDOW"
    ((tabs > 0)) && xdotool key --delay 50 $(printf 'Tab %.0s' $(seq "$tabs"))
    xdotool key Menu
    wait_until "$WAIT_SECONDS" menu_shown || fail "expected the menu after the menu key on the $part; no menu appeared"
    xdotool keydown Return
    sleep 2
    xdotool keyup Return
    expect_dialog "$title" "$what"
    window_gone "$DIALOG" && fail "expected the \"$title\" dialog still open after $what was let go; it closed"
    xdotool key Escape
    expect_dialog_closed "Escape after $what"
    focus_window "$CLOCK_WINDOW"
    close_window "$CLOCK_WINDOW"
    expect_exit 0 "the close after $what"
    expect_first_close_file "$folder/sorvane.dat" "the close after $what and Escape"
}

held_in_menu 0 "Select Color" time
held_in_menu 1 "Select Font" date
held_in_menu 2 "Open" photograph

# A picture saved before the start, which the file dialog starts on, so that a key answers it.
PICTURE="$WORK/halves.gif"
cp "$(dirname "$0")/../data/pictures/halves.gif" "$PICTURE"
saved_folder() {
    local folder
    folder=$(new_program_folder)
    write_settings "$folder/sorvane.dat" 14.25 True False False False -2147483640 "$PICTURE"
    echo "$folder"
}

# Each window of the clock other than its own and the dialog $DIALOG that shows until the file
# $1 is removed, one line each.
watch_other_dialogs() {
    local stop=$1
    while [ -e "$stop" ]; do
        windows_of "$CLOCK_PID" | awk -v clock="$CLOCK_WINDOW" -v dialog="$DIALOG" '$1 != clock && $1 != dialog { print $1 }'
        sleep 0.1
    done | sort -u
}

# answered_held KEY TABS TITLE PART [MOVE...]: one press of KEY opens the part's dialog; the keys
# MOVE, if any, then give the dialog's default button the keyboard; KEY held 2 s in it answers the
# dialog once. The settings file must be the one of a single press in the dialog.
answered_held() {
    local key=$1 tabs=$2 title=$3 part=$4 folder what once held stop seen
    shift 4
    local move=("$@")
    what="$key held in the \"$title\" dialog"
    log "$what"
    folder=$(saved_folder)
    start_clock "$folder"
    focus_window "$CLOCK_WINDOW"
    ((tabs > 0)) && xdotool key --delay 50 $(printf 'Tab %.0s' $(seq "$tabs"))
    xdotool key "$key"
    expect_dialog "$title" "$key on the $part"
    ((${#move[@]} > 0)) && xdotool key --delay 50 "${move[@]}"
    xdotool key "$key"
    expect_dialog_closed "one press of $key in it"
    close_window "$CLOCK_WINDOW"
    expect_exit 0 "the close after one press of $key in the \"$title\" dialog"
    once=$(hex_of "$folder/sorvane.dat")

    folder=$(saved_folder)
    start_clock "$folder"
    focus_window "$CLOCK_WINDOW"
    ((tabs > 0)) && xdotool key --delay 50 $(printf 'Tab %.0s' $(seq "$tabs"))
    xdotool key "$key"
    expect_dialog "$title" "$key on the $part"
    ((${#move[@]} > 0)) && xdotool key --delay 50 "${move[@]}"
    stop="$WORK/watching"
    touch "$stop"
    watch_other_dialogs "$stop" >"$WORK/dialogs" &
    local watcher=$!
    # Holding the key this long is the input, as above.
    xdotool keydown "$key"
    sleep 2
    xdotool keyup "$key"
    expect_dialog_closed "$what"
    # A dialog open again would hold the close back: the window is blocked while it is open.
    close_window "$CLOCK_WINDOW"
    expect_exit 0 "the close after $what"
    rm -f "$stop"
    wait "$watcher"
    seen=$(wc -l <"$WORK/dialogs")
    [ "$seen" -eq 0 ] || fail "expected no other dialog while $what; the clock showed $seen more: $(tr '\n' ' ' <"$WORK/dialogs")"
    held=$(hex_of "$folder/sorvane.dat")
    [ "$held" = "$once" ] || fail "expected the file of one press in the dialog after $what: $once; got $held"
}

for key in Return KP_Enter; do
    answered_held "$key" 0 "Select Color" time
    answered_held "$key" 1 "Select Font" date
    answered_held "$key" 2 "Open" photograph
done
# Space presses the button that has the keyboard, which none of these dialogs gives one at its
# start: in the colour and font dialogs OK comes just before Cancel, last in the Tab order; in the
# file dialog Open comes two after the file name, which has the keyboard.
answered_held space 0 "Select Color" time shift+Tab shift+Tab
answered_held space 1 "Select Font" date shift+Tab shift+Tab
answered_held space 2 "Open" photograph Tab Tab
log "passed"
