#!/bin/bash
# The clock as a user meets it: first start, the window, the close, a restart with saved
# settings and a photograph, and double-clicks on the uncovered edge.
# Usage: e2e_lifecycle.sh SORVANE_BINARY ARTIFACT_FOLDER

. "$(dirname "$0")/lib.sh"

start_display

# Time caption box and date caption box, as "x y w h".
TIME_BOX=(184 8 137 33)
DATE_BOX=(8 8 169 33)

# ---- First start without a settings file.
log "first start without a settings file"
folder=$(new_program_folder)
start_clock "$folder"

title=$(xprop -id "$CLOCK_WINDOW" _NET_WM_NAME | sed -n 's/.*= "\(.*\)"$/\1/p')
[ "$title" = "Sorvane" ] || fail "expected the window title \"Sorvane\", saw \"$title\""
size=$(xwininfo -id "$CLOCK_WINDOW" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
[ "$size" = "322x242" ] || fail "expected a client area of 322x242, saw $size"

# The background shows in the uncovered bottom-right pixel; the time caption appears with
# the first tick, so wait for letters in both caption boxes.
captions_drawn() {
    shot=$(screenshot first-start) || return 1
    background=$(pixel_at "$shot" 321 241)
    time_letters=$((137 * 33 - $(count_near "$shot" "${TIME_BOX[@]}" "$background" 0)))
    date_letters=$((169 * 33 - $(count_near "$shot" "${DATE_BOX[@]}" "$background" 0)))
    [ "$time_letters" -ge 40 ] && [ "$date_letters" -ge 40 ]
}
wait_until "$WAIT_SECONDS" captions_drawn \
    || fail "expected letters in both caption boxes; pixels unlike the background: time $time_letters, date $date_letters (in $shot)"
# With no picture the rest of the client area is the background.
empty=$(count_near "$shot" 0 45 322 197 "$background" 0)
[ "$empty" -eq $((322 * 197)) ] \
    || fail "expected the client area below the captions to be all background ($background); $((322 * 197 - empty)) pixels differ"
BACKGROUND=$background
log "background is $BACKGROUND; captions drawn"

close_window "$CLOCK_WINDOW"
expect_exit 0 "a close from the window manager"
expect_first_close_file "$folder/sorvane.dat" "the first close"
[ -z "$(ls -A "$XDG_CONFIG_HOME")" ] || fail "expected nothing in the configuration folder, found: $(ls -R "$XDG_CONFIG_HOME")"

# ---- A saved red colour and a photograph.
log "restart with red captions over a photograph"
# Four quadrants of colours far from red and from the background: blue, green / yellow, cyan.
picture="$folder/four colours.jpg"
"$IM_CONVERT" -size 40x30 xc:'rgb(0,0,255)' \
    -fill 'rgb(0,200,0)' -draw 'rectangle 20,0 39,14' \
    -fill 'rgb(230,230,0)' -draw 'rectangle 0,15 19,29' \
    -fill 'rgb(0,200,200)' -draw 'rectangle 20,15 39,29' \
    -quality 95 "$picture" || fail "ImageMagick could not make the test picture"
write_settings "$folder/sorvane.dat" 14.25 True False False False 255 "$picture"
saved=$(hex_of "$folder/sorvane.dat")
start_clock "$folder"

red_letters() {
    shot=$(screenshot red-over-picture) || return 1
    time_red=$(count_near "$shot" "${TIME_BOX[@]}" "255 0 0" 40)
    date_red=$(count_near "$shot" "${DATE_BOX[@]}" "255 0 0" 40)
    [ "$time_red" -ge 30 ] && [ "$date_red" -ge 30 ]
}
wait_until "$WAIT_SECONDS" red_letters \
    || fail "expected red letters in both caption boxes; red pixels: time $time_red, date $date_red (in $shot)"

# The picture is stretched over 321x241: each quadrant's colour lies where the stretch puts it,
# also under the captions, whose boxes paint nothing but their letters.
check_colour_at() {
    local x=$1 y=$2 colour=$3 what=$4 seen
    seen=$(pixel_at "$shot" "$x" "$y")
    [ "$(count_near "$shot" "$x" "$y" 1 1 "$colour" 48)" -eq 1 ] \
        || fail "expected $what ($colour) at $x,$y; saw $seen (in $shot)"
}
check_colour_at 2 50 "0 0 255" "the picture's blue top-left quadrant"
check_colour_at 150 110 "0 0 255" "the picture's blue top-left quadrant"
check_colour_at 170 50 "0 200 0" "the picture's green top-right quadrant"
check_colour_at 318 110 "0 200 0" "the picture's green top-right quadrant"
check_colour_at 2 238 "230 230 0" "the picture's yellow bottom-left quadrant"
check_colour_at 150 130 "230 230 0" "the picture's yellow bottom-left quadrant"
check_colour_at 320 240 "0 200 200" "the picture's cyan bottom-right quadrant up to the last covered pixel"
green_under_time=$(count_near "$shot" "${TIME_BOX[@]}" "0 200 0" 48)
[ "$green_under_time" -ge $((137 * 33 / 2)) ] \
    || fail "expected the picture to show around the time's letters; only $green_under_time green pixels in its box"
blue_under_date=$(count_near "$shot" "${DATE_BOX[@]}" "0 0 255" 48)
[ "$blue_under_date" -ge $((169 * 33 / 2)) ] \
    || fail "expected the picture to show around the date's letters; only $blue_under_date blue pixels in its box"
red_elsewhere=$(count_near "$shot" 0 45 321 196 "255 0 0" 40)
[ "$red_elsewhere" -eq 0 ] || fail "expected no red below the captions; saw $red_elsewhere red pixels"
column=$(count_near "$shot" 321 0 1 242 "$BACKGROUND" 0)
[ "$column" -eq 242 ] || fail "expected the right-most column all in the background $BACKGROUND; $((242 - column)) pixels differ"
row=$(count_near "$shot" 0 241 322 1 "$BACKGROUND" 0)
[ "$row" -eq 322 ] || fail "expected the bottom row all in the background $BACKGROUND; $((322 - row)) pixels differ"
log "red letters over the stretched picture; edge in the background colour"

# ---- Double-clicks on the uncovered column and row open nothing.
for point in "100 241" "321 120" "321 241"; do
    set -- $point
    double_click "$1" "$2"
    # Nothing may appear: this wait has to run its full length.
    if extra=$(WAIT_SECONDS=2 wait_for_new_window "$CLOCK_WINDOW"); then
        fail "expected no window after a double-click at $1,$2 (uncovered edge); saw \"$extra\""
    fi
done
# The same double-click one pixel inside the photograph does open its dialog.
double_click 100 240
dialog=$(wait_for_new_window "$CLOCK_WINDOW") \
    || fail "expected the file dialog after a double-click at 100,240 (photograph's bottom row); no window appeared"
xdotool key --window "${dialog%% *}" Escape
wait_until "$WAIT_SECONDS" window_gone "${dialog%% *}" || fail "expected Escape to close \"${dialog#* }\""
log "double-clicks on the uncovered edge opened nothing; inside the photograph its dialog"

close_window "$CLOCK_WINDOW"
expect_exit 0 "the close after the restart"
seen=$(hex_of "$folder/sorvane.dat")
[ "$seen" = "$saved" ] || fail "expected the close to write back the same settings; before: $saved; after: $seen"
# ---- A photograph that is no longer a picture: the clock starts with the rest applied.
for kind in deleted "text file" "cut-off JPEG" "named pipe"; do
    log "saved photograph: $kind"
    folder=$(new_program_folder)
    picture="$folder/photo of the day.jpg"
    case "$kind" in
    deleted) ;;
    "text file") echo "no picture here" >"$picture" ;;
    "cut-off JPEG")
        "$IM_CONVERT" -size 400x300 plasma:fractal -quality 90 "$WORK/whole.jpg" || fail "ImageMagick could not make a picture"
        head -c $(($(stat -c %s "$WORK/whole.jpg") / 2)) "$WORK/whole.jpg" >"$picture"
        ;;
    "named pipe") mkfifo "$picture" ;;
    esac
    write_settings "$folder/sorvane.dat" 14.25 True False False False 255 "$picture"
    saved=$(hex_of "$folder/sorvane.dat")
    start_clock "$folder"
    wait_until "$WAIT_SECONDS" red_letters \
        || fail "expected red letters although the photograph is a $kind; red pixels: time $time_red, date $date_red (in $shot)"
    background=$(pixel_at "$shot" 321 241)
    empty=$(count_near "$shot" 0 45 321 196 "$background" 0)
    [ "$empty" -eq $((321 * 196)) ] || fail "expected no photograph when it is a $kind; $((321 * 196 - empty)) pixels differ from the background"
    close_window "$CLOCK_WINDOW"
    expect_exit 0 "the close with a photograph that is a $kind"
    seen=$(hex_of "$folder/sorvane.dat")
    [ "$seen" = "$saved" ] || fail "expected the path kept when the photograph is a $kind; before: $saved; after: $seen"
done
log "passed"
