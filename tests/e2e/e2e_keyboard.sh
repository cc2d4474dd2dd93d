#!/bin/bash
# No mouse at all: Tab and Return open the colour dialog, whose colour is chosen with keys; the
# menu key and Shift+F10 open the menu of the three commands, whose entries open the file and
# the font dialogs. A focus frame shows only once a key was pressed, and the next start shows
# the colour.
# Usage: e2e_keyboard.sh SORVANE_BINARY ARTIFACT_FOLDER

. "$(dirname "$0")/lib.sh"

start_display

TIME_BOX=(184 8 137 33)
DATE_BOX=(8 8 169 33)
GREEN="0 255 0"
WHITE="255 255 255"

# Windows of the clock that the window manager does not manage: its menu.
menu_shown() {
    local managed id
    managed=$(windows_of "$CLOCK_PID" | awk '{ print $1 }')
    for id in $(xdotool search --onlyvisible --pid "$CLOCK_PID" 2>/dev/null); do
        id=$(printf '0x%08x' "$id")
        [[ " $managed " == *" $id "* ]] || { MENU=$id; return 0; }
    done
    return 1
}

# open_menu KEY...: the keys open the menu; its entry of the focused part is picked.
open_menu() {
    xdotool key "$@"
    wait_until "$WAIT_SECONDS" menu_shown || fail "expected the menu after the key $*; no menu appeared"
    local text
    # A margin round the menu lets its last line be read as well as the others.
    import -window "$MENU" "png:$WORK/menu.png" 2>>"$ARTIFACTS/import.log" \
        && "$IM_CONVERT" "$WORK/menu.png" -bordercolor white -border 20 "$ARTIFACTS/menu.png" \
        || fail "could not take a screenshot of the menu"
    text=$(read_text "$ARTIFACTS/menu.png")
    says "$text" "Colour" "Font" "Picture" || fail "expected the menu to offer Colour…, Font… and Picture…; it reads \"$text\""
}

white_on_edge() {
    SHOT=$(screenshot "$1") || return 1
    count_near "$SHOT" "${TIME_BOX[0]}" "${TIME_BOX[1]}" "${TIME_BOX[2]}" 1 "$WHITE" 0
}

folder=$(new_program_folder)
start_clock "$folder"
focus_window "$CLOCK_WINDOW"

# ---- Untouched, the window shows no frame: no white anywhere.
shot=$(screenshot untouched) || fail "could not take a screenshot"
[ "$(count_near "$shot" 0 0 322 242 "$WHITE" 0)" -eq 0 ] || fail "expected no focus frame before a key was pressed (in $shot)"

# ---- Tab round the three parts back to the time; its frame shows; Return opens the colour dialog.
log "Tab and Return"
xdotool key Tab Tab Tab
framed() { [ "$(white_on_edge framed)" -ge 40 ]; }
wait_until "$WAIT_SECONDS" framed || fail "expected a focus frame along the time's top edge after Tab (in $SHOT)"
xdotool key Return
expect_dialog "Select Color" "Tab and Return"
xdotool key alt+h ctrl+a
xdotool type --delay 20 '#00ff00'
xdotool key Return
expect_dialog_closed "Return"
focus_window "$CLOCK_WINDOW"
green_letters() {
    SHOT=$(screenshot "$1") || return 1
    [ "$(count_near "$SHOT" "${TIME_BOX[@]}" "$GREEN" 40)" -ge 30 ] && [ "$(count_near "$SHOT" "${DATE_BOX[@]}" "$GREEN" 40)" -ge 30 ]
}
wait_until "$WAIT_SECONDS" green_letters colour-chosen || fail "expected green letters after the colour chosen with keys (in $SHOT)"

# ---- The menu key on the time picks Colour…; two entries down is Picture…, the file dialog.
log "menu key"
open_menu Menu
xdotool key Down Down Return
expect_dialog "Open" "the menu key and Picture…"
xdotool key Escape
expect_dialog_closed "Escape"
focus_window "$CLOCK_WINDOW"

# ---- Shift+F10 on the date picks Font….
log "Shift+F10"
xdotool key Tab
open_menu shift+F10
xdotool key Return
expect_dialog "Select Font" "Shift+F10 on the date and Return"
xdotool key Escape
expect_dialog_closed "Escape"
focus_window "$CLOCK_WINDOW"

close_window "$CLOCK_WINDOW"
expect_exit 0 "the close after the keyboard's commands"
seen=$(settings_line "$folder/sorvane.dat" 7)
[ "$seen" = 65280 ] || fail "expected the green chosen with keys, 65280, in line 7 of sorvane.dat; it is \"$seen\""

# ---- The next start shows it.
log "restart"
start_clock "$folder"
wait_until "$WAIT_SECONDS" green_letters restarted || fail "expected green letters after a restart (in $SHOT)"
close_window "$CLOCK_WINDOW"
expect_exit 0 "the close after the restart"
log "passed"
