#!/bin/bash
# Another program resizes the clock, under a window manager that grants such requests to a
# window of fixed size: the clock takes its own size back, and no band of background shows
# beside the photograph.
# Usage: e2e_resize.sh SORVANE_BINARY ARTIFACT_FOLDER

. "$(dirname "$0")/lib.sh"

start_display icewm

folder=$(new_program_folder)
picture="$WORK/blue.png"
"$IM_CONVERT" -size 40x30 xc:'rgb(0,0,255)' "$picture" || fail "ImageMagick could not make the test picture"
write_settings "$folder/sorvane.dat" 14.25 True False False False -2147483640 "$picture"
start_clock "$folder"

client_size() { xwininfo -id "$CLOCK_WINDOW" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }
size_is() { [ "$(client_size)" = "$1" ]; }
# The photograph covers all but the client area's last column and row, whatever the size.
no_band() {
    SHOT=$(screenshot "$1") || return 1
    [ "$(count_near "$SHOT" 0 45 321 196 "0 0 255" 8)" -eq $((321 * 196)) ] \
        && [ "$(count_near "$SHOT" 321 0 1 242 "0 0 255" 60)" -eq 0 ]
}
wait_until "$WAIT_SECONDS" size_is 322x242 || fail "expected the clock at 322x242 at start; it is $(client_size)"
wait_until "$WAIT_SECONDS" no_band start || fail "expected the blue photograph over the window at start (in $SHOT)"

# The sizes the clock's window is given, in order, as X reports them to it.
command -v xev >/dev/null || fail "missing tool: xev (tools/install-deps.sh installs x11-utils)"
stdbuf -oL xev -id "$CLOCK_WINDOW" -event structure >"$WORK/xev.log" 2>&1 &
# It ends with the display.
sizes_given() { grep -o 'width [0-9]*, height [0-9]*' "$WORK/xev.log" | awk '{ print $2 $4 }' | tr ',' 'x'; }
# xev listens once a move of the window shows in its log; until then each try moves it again.
moves=0
move_seen() {
    moves=$((moves + 1))
    xdotool windowmove "$CLOCK_WINDOW" $((20 + moves % 2 * 20)) 40
    grep -q ConfigureNotify "$WORK/xev.log"
}
wait_until "$WAIT_SECONDS" move_seen || fail "xev reports no change of the clock's window after $moves moves"

# check_resize WHAT SIZE COMMAND...: the command asks for another size, which the window manager
# grants; then the clock must give itself its size back.
check_resize() {
    local what=$1 size=$2 before
    shift 2
    log "$what"
    before=$(sizes_given | wc -l)
    "$@" || fail "$what: the request failed"
    granted_then_restored() {
        sizes_given | tail -n +$((before + 1)) | awk -v size="$size" '
            $0 == size { granted = 1 } granted && $0 == "322x242" { restored = 1 } END { exit !restored }'
    }
    wait_until "$WAIT_SECONDS" granted_then_restored \
        || fail "$what: expected the window manager to grant $size and the clock to return to 322x242; sizes given: $(sizes_given | tail -n +$((before + 1)) | tr '\n' ' ')"
    size_is 322x242 || fail "$what: expected the client area at 322x242; it is $(client_size)"
    wait_until "$WAIT_SECONDS" no_band "$what" || fail "$what: expected no band beside the photograph (in $SHOT)"
}

check_resize "xdotool windowsize 600 500" 600x500 xdotool windowsize "$CLOCK_WINDOW" 600 500
check_resize "wmctrl -e to 700x300" 700x300 wmctrl -i -r "$CLOCK_WINDOW" -e 0,-1,-1,700,300
check_resize "xdotool windowsize 200 100" 200x100 xdotool windowsize "$CLOCK_WINDOW" 200 100

close_window "$CLOCK_WINDOW"
expect_exit 0 "the close after the resizes"
[ "$(settings_line "$folder/sorvane.dat" 8)" = "$picture" ] || fail "expected the picture's path kept in sorvane.dat"
log "passed"
