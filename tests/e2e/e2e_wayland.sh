#!/bin/bash
# The clock as a native Wayland client of weston, which draws no frames: the clock, which asks
# for the compositor's, draws its own title bar, with minimise and close but no maximise;
# maximise and full screen asked for by the compositor leave it running at its size, and a close
# from the title bar saves the settings.
# Usage: e2e_wayland.sh SORVANE_BINARY ARTIFACT_FOLDER

. "$(dirname "$0")/lib.sh"

# The title bar's buttons, from the client area's top-left corner: a bar 30 pixels high with
# 18-pixel buttons, close and minimise from the right. Qt's own bar would draw a maximise button
# between them, its box's sides in this band, as "x y w h".
CLOSE_BUTTON=(305 -15)
MAXIMISE_BAND=(274 -19 24 7)
# The middle of the title, where the clock's name stands, as "x y w h".
TITLE_BAND=(120 -22 82 14)
# The time caption's box in the client area, as "x y w h".
TIME_BOX=(184 8 137 33)
# weston draws its output into a window of this size at the display's top-left corner.
OUTPUT_SIZE=(800 600)
PICTURE_COLOUR="255 0 255"

for tool in weston weston-simple-shm Xvfb xdotool import "$IM_CONVERT"; do
    command -v "$tool" >/dev/null || fail "missing tool: $tool (tools/install-deps.sh installs it)"
done

start_xvfb
# weston with its X11 back end is the compositor, so xdotool's pointer and keys reach it as a
# seat's input. Its socket lies in the private runtime folder.
export WAYLAND_DISPLAY=sorvane-e2e
weston --backend=x11-backend.so --use-pixman --no-config --idle-time=0 \
    --width="${OUTPUT_SIZE[0]}" --height="${OUTPUT_SIZE[1]}" --socket="$WAYLAND_DISPLAY" \
    >"$ARTIFACTS/weston.log" 2>&1 &
# weston is the window manager here too; the clean-up stops it.
# shellcheck disable=SC2034
WM_PID=$!
wait_until "$WAIT_SECONDS" test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" \
    || fail "weston did not open its socket $XDG_RUNTIME_DIR/$WAYLAND_DISPLAY (see $ARTIFACTS/weston.log)"
log "weston on $WAYLAND_DISPLAY inside display $DISPLAY"

# The client area's top-left corner on the screen, found by the one-coloured picture that
# fills it; the compositor places a new window where it likes.
CLIENT_X=
CLIENT_Y=
SHOT=
# The last screenshot of each step is kept for a failure's record.
take_shot() {
    SHOT="$ARTIFACTS/$1.png"
    # The pointer rests outside the output, so that no cursor is drawn over the window.
    xdotool mousemove 1000 750
    import -window root "png:$SHOT" 2>>"$ARTIFACTS/import.log"
}
# Another window's place, as "w h x y", is left out of the search: its pattern holds the
# picture's colour too.
OTHER_BOX=()
picture_found() {
    local width height x y hidden=()
    take_shot "$1" || return 1
    if [ "${#OTHER_BOX[@]}" -eq 4 ]; then
        # with the margin of the window around its moving pattern
        hidden=(-draw "rectangle $((OTHER_BOX[2] - 20)),$((OTHER_BOX[3] - 20)) $((OTHER_BOX[2] + OTHER_BOX[0] + 20)),$((OTHER_BOX[3] + OTHER_BOX[1] + 20))")
    fi
    read -r width height x y < <("$IM_CONVERT" "$SHOT" -crop "${OUTPUT_SIZE[0]}x${OUTPUT_SIZE[1]}+0+0" +repage \
        -fill black -fuzz 8% +opaque "rgb(${PICTURE_COLOUR// /,})" "${hidden[@]}" -trim -format '%w %h %X %Y' info: 2>/dev/null)
    [ "$width $height" = "321 241" ] || return 1
    CLIENT_X=${x#+}
    CLIENT_Y=${y#+}
}
# A window in the normal state shows its title bar above the client area; a full-screen one
# stands alone on black and a maximised one would fill the output.
title_bar_shown() {
    [ "$(count_near "$SHOT" $((CLIENT_X + 40)) $((CLIENT_Y - 28)) 60 4 "0 0 0" 30)" -eq 0 ]
}
shown_normal() {
    picture_found "$1" && title_bar_shown
}
# What a request changes shows within a few frames; the screen is judged once it holds still:
# two screenshots in a row the same, the first after the request.
LAST_SHOT_SUM=
screen_still() {
    local sum
    take_shot "$1" || return 1
    sum=$(md5sum <"$SHOT")
    [ "$sum" = "$LAST_SHOT_SUM" ] && return 0
    LAST_SHOT_SUM=$sum
    return 1
}
expect_running() {
    process_alive "$CLOCK_PID" \
        || fail "expected the clock to keep running $1; it ended: $(tail -n 3 "$ARTIFACTS/sorvane.log" | tr '\n' ' ')"
}
expect_shown_normal() {
    LAST_SHOT_SUM=
    wait_until "$WAIT_SECONDS" screen_still "$1" || fail "expected the screen to hold still $2 (see $SHOT)"
    expect_running "$2"
    wait_until "$WAIT_SECONDS" shown_normal "$1" \
        || fail "expected the clock's 321x241 picture under its title bar $2 (see $SHOT and $ARTIFACTS/sorvane.log)"
    log "shown at $CLIENT_X,$CLIENT_Y $2"
}
click_client() {
    xdotool mousemove $((CLIENT_X + $1)) $((CLIENT_Y + $2)) click 1
}
# Keys go to weston's window while the pointer is over it; weston gives them to the active window.
compositor_key() {
    xdotool mousemove 1 $((OUTPUT_SIZE[1] - 1)) key "$1"
}
time_caption() {
    "$IM_CONVERT" "$SHOT" -crop "${TIME_BOX[2]}x${TIME_BOX[3]}+$((CLIENT_X + TIME_BOX[0]))+$((CLIENT_Y + TIME_BOX[1]))" \
        +repage -depth 8 rgb:- | md5sum
}
# The time caption changes once a minute; that new frame is where a compositor checks
# the window's size against its state.
expect_next_minute_drawn() {
    local what=$1 before
    before=$(time_caption)
    minute_drawn() {
        process_alive "$CLOCK_PID" || return 0
        shown_normal "minute" && [ "$(time_caption)" != "$before" ]
    }
    POLL_SECONDS=0.5 wait_until 65 minute_drawn || fail "expected the time caption to change within a minute $what (see $SHOT)"
    expect_running "$what"
    log "the next minute is drawn $what"
}

folder=$(new_program_folder)
"$IM_CONVERT" -size 40x30 "xc:rgb(${PICTURE_COLOUR// /,})" "$folder/picture.png" || fail "ImageMagick could not make the test picture"
write_settings "$folder/sorvane.dat" 14.25 True False False False 32768 "$folder/picture.png"
saved=$(hex_of "$folder/sorvane.dat")

log "start as a Wayland client"
(cd / && exec env -u DISPLAY QT_QPA_PLATFORM=wayland TZ=Asia/Kolkata "$folder/sorvane") >>"$ARTIFACTS/sorvane.log" 2>&1 &
CLOCK_PID=$!
expect_shown_normal start "after the start"
# A window that has shown a frame since it became active is where a compositor may find
# nothing to answer when the window asks back for the normal state.
expect_next_minute_drawn "after the start"

log "the title bar offers no maximise"
ink=$(count_near "$SHOT" $((CLIENT_X + MAXIMISE_BAND[0])) $((CLIENT_Y + MAXIMISE_BAND[1])) \
    "${MAXIMISE_BAND[2]}" "${MAXIMISE_BAND[3]}" "0 0 0" 60)
[ "$ink" -eq 0 ] || fail "expected no maximise button on the title bar; $ink dark pixels stand where Qt draws one (see $SHOT)"

log "the title dims while another window is active, and stays readable"
# The title's ink: black while the window is active; a grey that still reads at 4.5:1 on the bar
# (about 107 of 255) while another is.
title_ink() {
    count_near "$SHOT" $((CLIENT_X + TITLE_BAND[0])) $((CLIENT_Y + TITLE_BAND[1])) "${TITLE_BAND[2]}" "${TITLE_BAND[3]}" "$1" "$2"
}
shown_active() { shown_normal active && [ "$(title_ink "0 0 0" 30)" -gt 10 ]; }
shown_inactive() { shown_normal inactive && [ "$(title_ink "0 0 0" 30)" -eq 0 ] && [ "$(title_ink "107 107 107" 12)" -gt 10 ]; }
wait_until "$WAIT_SECONDS" shown_active || fail "expected the title in black while the clock is active (see $SHOT)"
# weston gives the keyboard to a new window, and places it anywhere on its output: over the
# clock's title, at times. The other window animates, so its place is where two screenshots in a
# row differ, found the same twice over: the clock's own title changes once as the other window
# takes the keyboard. One that covers any of the clock is closed and another started.
LAST_OTHER_BOX=
other_window_found() {
    local before="$ARTIFACTS/other-before.png"
    take_shot other-window || return 1
    mv "$SHOT" "$before"
    take_shot other-window || return 1
    read -r -a OTHER_BOX < <("$IM_CONVERT" "$before" "$SHOT" -compose difference -composite -threshold 0 \
        -trim -format '%w %h %X %Y' info: 2>/dev/null | tr -d '+')
    [ "${#OTHER_BOX[@]}" -eq 4 ] && [ "${OTHER_BOX[0]}" -gt 50 ] && [ "${OTHER_BOX[1]}" -gt 50 ] || return 1
    [ "${OTHER_BOX[*]}" = "$LAST_OTHER_BOX" ] && return 0
    LAST_OTHER_BOX="${OTHER_BOX[*]}"
    return 1
}
other_window_covers_clock() {
    local width height x y
    read -r width height x y <<<"${OTHER_BOX[*]}"
    ((x - 20 < CLIENT_X + 321 && x + width + 20 > CLIENT_X && y - 20 < CLIENT_Y + 241 && y + height + 20 > CLIENT_Y - 30))
}
other=
for try in 1 2 3 4 5 6 7 8; do
    weston-simple-shm >>"$ARTIFACTS/other-window.log" 2>&1 &
    other=$!
    LAST_OTHER_BOX=
    wait_until "$WAIT_SECONDS" other_window_found || fail "expected another window to show on weston (see $SHOT)"
    other_window_covers_clock || break
    log "weston placed the other window over the clock (${OTHER_BOX[*]}); another is started"
    kill "$other"
    wait "$other" 2>/dev/null
    other=
    OTHER_BOX=()
done
[ -n "$other" ] || fail "weston placed the other window over the clock eight times in a row (see $SHOT)"
wait_until "$WAIT_SECONDS" shown_inactive || fail "expected a grey title while another window is active (see $SHOT)"
kill "$other"
wait "$other" 2>/dev/null
OTHER_BOX=()
# A click on the title, which gives the keyboard to no part of the window.
click_client 60 -15
wait_until "$WAIT_SECONDS" shown_active || fail "expected the title in black again once the clock is active (see $SHOT)"

log "maximise, then full screen, from the compositor"
compositor_key super+shift+m
expect_shown_normal maximise-key "after the compositor's maximise key"
compositor_key super+shift+f
expect_shown_normal fullscreen-key "after the compositor's full-screen key"
expect_next_minute_drawn "after maximise and full screen"

log "close from the title bar"
# The settings were read at the start; the close must write them again.
rm "$folder/sorvane.dat"
click_client "${CLOSE_BUTTON[@]}"
expect_exit 0 "a click on the title bar's close button"
[ "$(hex_of "$folder/sorvane.dat" 2>/dev/null)" = "$saved" ] \
    || fail "expected the close to write the settings read at the start: $saved; got: $(hex_of "$folder/sorvane.dat" 2>&1)"
log "passed"
