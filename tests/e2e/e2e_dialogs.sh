#!/bin/bash
# The three double-click commands through their real dialogs: each opens on a double-click,
# Escape cancels it, and answers typed on the keyboard show at once, are saved at close and
# come back after a restart.
# Usage: e2e_dialogs.sh SORVANE_BINARY ARTIFACT_FOLDER

. "$(dirname "$0")/lib.sh"

start_display

TIME_BOX=(184 8 137 33)
DATE_BOX=(8 8 169 33)
GREEN="0 255 0"

# open_dialog X Y TITLE: double-clicks a point and waits for the dialog; sets DIALOG.
open_dialog() {
    double_click "$1" "$2"
    expect_dialog "$3" "a double-click at $1,$2"
}

# Pixels of a colour in the time and date boxes of a fresh screenshot; sets SHOT, TIME_INK, DATE_INK.
measure_ink() {
    SHOT=$(screenshot "$2") || return 1
    TIME_INK=$(count_near "$SHOT" "${TIME_BOX[@]}" "$1" 40)
    DATE_INK=$(count_near "$SHOT" "${DATE_BOX[@]}" "$1" 40)
}

folder=$(new_program_folder)
# Blue over yellow, typed into the file dialog (xdotool cannot type non-Latin letters reliably);
# yellow over blue, named in Japanese, restored from the settings file.
picture="$WORK/sea photo's day.jpg"
"$IM_CONVERT" -size 40x30 xc:'rgb(0,0,255)' -fill 'rgb(230,230,0)' -draw 'rectangle 0,15 39,29' \
    -quality 95 "$picture" || fail "ImageMagick could not make the test picture"
japanese_picture="$WORK/海の 写真.jpg"
"$IM_CONVERT" -size 40x30 xc:'rgb(230,230,0)' -fill 'rgb(0,0,255)' -draw 'rectangle 0,15 39,29' \
    -quality 95 "$japanese_picture" || fail "ImageMagick could not make the test picture"
start_clock "$folder"

# ---- Colour: cancel, then type a colour into the dialog's HTML field.
log "colour dialog"
open_dialog 250 20 "Select Color"
xdotool key Escape
expect_dialog_closed "Escape"
no_green() { measure_ink "$GREEN" colour-cancelled && [ "$TIME_INK" -eq 0 ] && [ "$DATE_INK" -eq 0 ]; }
wait_until "$WAIT_SECONDS" no_green || fail "expected no green letters after a cancelled colour dialog; green pixels: time $TIME_INK, date $DATE_INK"

open_dialog 250 20 "Select Color"
xdotool key alt+h ctrl+a
xdotool type --delay 20 '#00ff00'
xdotool key Return
expect_dialog_closed "Return"
green_letters() { measure_ink "$GREEN" colour-chosen && [ "$TIME_INK" -ge 30 ] && [ "$DATE_INK" -ge 30 ]; }
wait_until "$WAIT_SECONDS" green_letters \
    || fail "expected green letters in both captions after choosing #00ff00; green pixels: time $TIME_INK, date $DATE_INK (in $SHOT)"
ink_before_font=$TIME_INK
log "green letters: $TIME_INK and $DATE_INK pixels"

# ---- Font: cancel, then choose a face, a size and underline with the keyboard.
log "font dialog"
open_dialog 50 20 "Select Font"
xdotool key Escape
expect_dialog_closed "Escape"
measure_ink "$GREEN" font-cancelled || fail "could not take a screenshot"
[ "$TIME_INK" -le $((ink_before_font + ink_before_font / 10)) ] \
    || fail "expected the captions unchanged after a cancelled font dialog; time ink went from $ink_before_font to $TIME_INK"

open_dialog 50 20 "Select Font"
# The face field has the keyboard when the dialog opens.
xdotool key ctrl+a
xdotool type --delay 20 'DejaVu Sans Mono'
xdotool key alt+s ctrl+a
xdotool type --delay 20 '20'
# A check box that a mnemonic ticks is ticked a moment later; a click ticks it at once.
click_word "$DIALOG" Underline
xdotool key Return
expect_dialog_closed "Return"
larger_letters() {
    measure_ink "$GREEN" font-chosen && [ "$TIME_INK" -ge $((ink_before_font * 13 / 10)) ] && [ "$DATE_INK" -ge 30 ]
}
wait_until "$WAIT_SECONDS" larger_letters \
    || fail "expected larger, underlined green letters after the font dialog; time ink $ink_before_font before, $TIME_INK after (in $SHOT)"
log "larger letters: $ink_before_font -> $TIME_INK pixels"

# ---- Picture: cancel (after the colour command a cancel changes nothing), then type a path.
log "file dialog"
open_dialog 160 150 "Open"
xdotool key Escape
expect_dialog_closed "Escape"
still_empty() {
    SHOT=$(screenshot picture-cancelled) || return 1
    background=$(pixel_at "$SHOT" 321 241)
    [ "$(count_near "$SHOT" 0 45 321 196 "$background" 0)" -eq $((321 * 196)) ]
}
wait_until "$WAIT_SECONDS" still_empty || fail "expected no photograph after a cancelled file dialog (in $SHOT)"
open_dialog 160 150 "Open"
xdotool type --delay 20 "$picture"
xdotool key Return
expect_dialog_closed "Return"
# picture_shown [TOP BOTTOM]: the picture's top half and bottom half colours show.
picture_shown() {
    local top=${1:-0 0 255} bottom=${2:-230 230 0}
    SHOT=$(screenshot picture) || return 1
    [ "$(count_near "$SHOT" 100 60 1 1 "$top" 48)" -eq 1 ] && [ "$(count_near "$SHOT" 300 220 1 1 "$bottom" 48)" -eq 1 ]
}
wait_until "$WAIT_SECONDS" picture_shown \
    || fail "expected the chosen picture, blue over yellow; saw $(pixel_at "$SHOT" 100 60) at 100,60 and $(pixel_at "$SHOT" 300 220) at 300,220 (in $SHOT)"
log "picture shown"

close_window "$CLOCK_WINDOW"
expect_exit 0 "the close after the three dialogs"
file="$folder/sorvane.dat"
expected=("DejaVu Sans Mono" "20" "False" "False" "True" "False" "65280")
for line in 1 2 3 4 5 6 7; do
    seen=$(settings_line "$file" "$line")
    [ "$seen" = "${expected[line - 1]}" ] || fail "expected line $line of sorvane.dat to be \"${expected[line - 1]}\"; it is \"$seen\""
done
seen=$(settings_line "$file" 8)
[ "$seen" = "$picture" ] || fail "expected line 8 of sorvane.dat to be \"$picture\"; it is \"$seen\""
[ "$(wc -l <"$file")" -eq 8 ] || fail "expected eight lines in sorvane.dat; it has $(wc -l <"$file")"
saved=$(hex_of "$file")

# ---- After a restart everything is back.
log "restart"
start_clock "$folder"
all_back() {
    picture_shown && measure_ink "$GREEN" restarted && [ "$TIME_INK" -ge $((ink_before_font * 13 / 10)) ] && [ "$DATE_INK" -ge 30 ]
}
wait_until "$WAIT_SECONDS" all_back \
    || fail "expected the green, larger letters over the chosen picture after a restart; time ink $TIME_INK (in $SHOT)"
# The colour dialog now starts from the saved colour: OK at once keeps it.
open_dialog 250 20 "Select Color"
xdotool key Return
expect_dialog_closed "Return"
close_window "$CLOCK_WINDOW"
expect_exit 0 "the close after the restart"
seen=$(hex_of "$file")
[ "$seen" = "$saved" ] || fail "expected the same settings written again; before: $saved; after: $seen"

# ---- A Japanese picture path, in code page 932 as the clock writes it, read back at start.
log "Japanese picture path"
head -n 7 "$file" >"$WORK/seven.dat"
{ cat "$WORK/seven.dat"; printf '%s\r\n' "$(printf '%s' "$japanese_picture" | iconv -f UTF-8 -t CP932)"; } >"$file"
saved=$(hex_of "$file")
start_clock "$folder"
wait_until "$WAIT_SECONDS" picture_shown "230 230 0" "0 0 255" \
    || fail "expected the Japanese-named picture, yellow over blue; saw $(pixel_at "$SHOT" 100 60) at 100,60 (in $SHOT)"
close_window "$CLOCK_WINDOW"
expect_exit 0 "the close with a Japanese picture path"
seen=$(hex_of "$file")
[ "$seen" = "$saved" ] || fail "expected the Japanese path written back in code page 932; before: $saved; after: $seen"

# ---- The first close's file names a face this system draws with a stand-in: OK at once in the
# font dialog, which shows the stand-in, writes the file back as it was.
log "font dialog left as shown"
write_settings "$file" 14.25 True False False False -2147483640 ""
start_clock "$folder"
open_dialog 50 20 "Select Font"
xdotool key Return
expect_dialog_closed "Return"
close_window "$CLOCK_WINDOW"
expect_exit 0 "the close after an unchanged font dialog"
expect_first_close_file "$file" "the close after an unchanged font dialog"
log "passed"
