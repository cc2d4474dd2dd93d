#!/bin/bash
# A session that ends without a close keeps the choices made in it, and a clock that runs past
# midnight shows the new day's date. One case per run:
#   display   the X server ends under the clock, as at a logout without a session manager
#   kill      the clock is killed (kill -9) as soon as the colour chosen in the dialog shows
#   wayland   the Wayland compositor (weston) ends under a native Wayland clock
#   midnight  a fake clock starts at 23:59:50; after midnight the date caption is, pixel for
#             pixel, that of a clock started on the new day
# Usage: e2e_session.sh SORVANE_BINARY ARTIFACT_FOLDER CASE

. "$(dirname "$0")/lib.sh"

CASE=${3:?a case: display, kill, wayland or midnight}

if command -v compare-im6.q16 >/dev/null; then
    IM_COMPARE=compare-im6.q16
else
    IM_COMPARE=compare
fi
TIME_BOX=(184 8 137 33)
DATE_BOX=(8 8 169 33)
RED="255 0 0"

# Red letters in both captions of a fresh screenshot of the clock's window; sets SHOT.
red_letters() {
    SHOT=$(screenshot "$1") || return 1
    [ "$(count_near "$SHOT" "${TIME_BOX[@]}" "$RED" 40)" -ge 30 ] \
        && [ "$(count_near "$SHOT" "${DATE_BOX[@]}" "$RED" 40)" -ge 30 ]
}

# Double-clicks the time on X11, types red into the colour dialog and presses its OK (Return).
choose_red_on_x11() {
    local found dialog
    double_click 250 20
    found=$(wait_for_new_window "$CLOCK_WINDOW") || fail "expected the colour dialog after a double-click on the time"
    dialog=${found%% *}
    focus_window "$dialog"
    xdotool key alt+h ctrl+a
    xdotool type --delay 20 '#ff0000'
    xdotool key Return
}

# The settings file must hold red (0x000000FF) as the captions' colour.
expect_red_saved() {
    local file="$1/sorvane.dat" seen
    [ -f "$file" ] || fail "expected $2 to leave $file; there is none"
    seen=$(settings_line "$file" 7)
    [ "$seen" = "255" ] || fail "expected red (255) in line 7 of sorvane.dat $2; it holds \"$seen\" ($(hex_of "$file"))"
    [ "$(wc -l <"$file")" -eq 8 ] || fail "expected eight lines in sorvane.dat $2; it has $(wc -l <"$file")"
}

# The next start, on a fresh X display, shows red letters; its close writes the same bytes again.
expect_red_after_restart() {
    local folder=$1 saved
    saved=$(hex_of "$folder/sorvane.dat")
    start_clock "$folder"
    wait_until "$WAIT_SECONDS" red_letters restarted || fail "expected red letters after the restart (see $SHOT)"
    close_window "$CLOCK_WINDOW"
    expect_exit 0 "the close after the restart"
    [ "$(hex_of "$folder/sorvane.dat")" = "$saved" ] \
        || fail "expected the close to write the bytes the choice wrote: $saved; got $(hex_of "$folder/sorvane.dat")"
}

# Ends the private X display and its window manager, and starts a new one.
restart_display() {
    [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null
    [ -n "$WM_PID" ] && wait "$WM_PID" 2>/dev/null
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
    [ -n "$XVFB_PID" ] && wait "$XVFB_PID" 2>/dev/null
    WM_PID=
    XVFB_PID=
    start_display
}

# The clock ends by itself; prints its exit code.
wait_for_clock_end() {
    wait_until "$WAIT_SECONDS" eval '! process_alive "$CLOCK_PID"' \
        || fail "expected the clock to end $1 within ${WAIT_SECONDS}s; it is still running"
    wait "$CLOCK_PID"
    log "the clock ended $1 with exit code $?"
    CLOCK_PID=
    CLOCK_WINDOW=
}

case_display() {
    start_display
    local folder
    folder=$(new_program_folder)
    start_clock "$folder"
    choose_red_on_x11
    wait_until "$WAIT_SECONDS" red_letters chosen || fail "expected red letters after choosing #ff0000 (see $SHOT)"
    log "red chosen; the X server ends"
    kill "$XVFB_PID"
    wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=
    wait_for_clock_end "after its X server ended"
    expect_red_saved "$folder" "after the X server ended"
    restart_display
    expect_red_after_restart "$folder"
}

case_kill() {
    start_display
    local folder
    folder=$(new_program_folder)
    start_clock "$folder"
    choose_red_on_x11
    wait_until "$WAIT_SECONDS" red_letters chosen || fail "expected red letters after choosing #ff0000 (see $SHOT)"
    log "kill -9, as soon as the red letters show"
    kill -KILL "$CLOCK_PID"
    wait "$CLOCK_PID" 2>/dev/null
    CLOCK_PID=
    expect_red_saved "$folder" "after kill -9"
    expect_red_after_restart "$folder"
}

case_wayland() {
    local tool
    for tool in weston Xvfb xdotool import "$IM_CONVERT"; do
        command -v "$tool" >/dev/null || fail "missing tool: $tool (tools/install-deps.sh installs it)"
    done
    start_xvfb
    export WAYLAND_DISPLAY=sorvane-e2e
    local output=(800 600)
    weston --backend=x11-backend.so --use-pixman --no-config --idle-time=0 \
        --width="${output[0]}" --height="${output[1]}" --socket="$WAYLAND_DISPLAY" \
        >"$ARTIFACTS/weston.log" 2>&1 &
    local weston_pid=$!
    wait_until "$WAIT_SECONDS" test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" \
        || fail "weston did not open its socket (see $ARTIFACTS/weston.log)"

    local folder magenta="255 0 255" client_x="" client_y="" root="$ARTIFACTS/screen.png"
    folder=$(new_program_folder)
    # A picture of one colour finds the client area where the compositor put the window.
    "$IM_CONVERT" -size 40x30 "xc:rgb(255,0,255)" "$folder/picture.png" || fail "ImageMagick could not make the test picture"
    write_settings "$folder/sorvane.dat" 14.25 True False False False -2147483640 "$folder/picture.png"
    (cd / && exec env -u DISPLAY QT_QPA_PLATFORM=wayland "$folder/sorvane") >>"$ARTIFACTS/sorvane.log" 2>&1 &
    CLOCK_PID=$!
    root_shot() {
        xdotool mousemove 1000 750
        import -window root "png:$root" 2>>"$ARTIFACTS/import.log"
    }
    client_found() {
        local width height x y
        root_shot || return 1
        read -r width height x y < <("$IM_CONVERT" "$root" -crop "${output[0]}x${output[1]}+0+0" +repage \
            -fill black -fuzz 8% +opaque "rgb(${magenta// /,})" -trim -format '%w %h %X %Y' info: 2>/dev/null)
        [ "$width $height" = "321 241" ] || return 1
        client_x=${x#+}
        client_y=${y#+}
    }
    wait_until "$WAIT_SECONDS" client_found || fail "expected the clock's picture on weston's output (see $root)"
    log "clock at $client_x,$client_y on weston"
    # The dialog changes far more of the output than the clocks' minutes do.
    local before="$ARTIFACTS/before-dialog.png"
    root_shot && cp "$root" "$before" || fail "could not take a screenshot"
    xdotool mousemove $((client_x + 250)) $((client_y + 20)) click --repeat 2 --delay 80 1
    dialog_shown() {
        local changed
        root_shot || return 1
        changed=$("$IM_COMPARE" -metric AE "$before" "$root" null: 2>&1 | cut -d' ' -f1)
        [ "${changed%.*}" -gt 50000 ] 2>/dev/null
    }
    wait_until "$WAIT_SECONDS" dialog_shown || fail "expected the colour dialog on weston after a double-click on the time (see $root)"
    # Keys reach weston's window while the pointer is over it; weston gives them to the dialog.
    xdotool mousemove 1 $((output[1] - 1))
    xdotool key alt+h ctrl+a
    xdotool type --delay 20 '#ff0000'
    xdotool key Return
    red_on_weston() {
        root_shot || return 1
        [ "$(count_near "$root" $((client_x + TIME_BOX[0])) $((client_y + TIME_BOX[1])) "${TIME_BOX[2]}" "${TIME_BOX[3]}" "$RED" 40)" -ge 30 ]
    }
    wait_until "$WAIT_SECONDS" red_on_weston || fail "expected red letters on weston after choosing #ff0000 (see $root)"
    log "red chosen; weston ends"
    kill "$weston_pid"
    wait "$weston_pid" 2>/dev/null
    wait_for_clock_end "after its compositor ended"
    unset WAYLAND_DISPLAY
    expect_red_saved "$folder" "after the compositor ended"
    openbox --sm-disable >"$ARTIFACTS/openbox.log" 2>&1 &
    WM_PID=$!
    wait_until "$WAIT_SECONDS" wm_lists_clients || fail "openbox did not start on $DISPLAY"
    expect_red_after_restart "$folder"
}

case_midnight() {
    local library
    if [ -n "${SORVANE_SANITIZED:-}" ]; then
        log "SKIP: libfaketime cannot be preloaded into a sanitized clock; the plain build runs this case"
        exit 77
    fi
    library=$(find /usr/lib /usr/lib64 -path '*faketime/libfaketimeMT.so.1' 2>/dev/null | head -n 1)
    [ -n "$library" ] || fail "missing libfaketime (tools/install-deps.sh installs the faketime package)"
    start_display
    local folder
    folder=$(new_program_folder)
    # A zone east of Greenwich: a date worked out in UTC would turn five and a half hours early.
    # Under AddressSanitizer the preloaded library comes before its runtime, which it then allows.
    local fake=(env TZ=Asia/Kolkata LD_PRELOAD="$library" FAKETIME_DONT_FAKE_MONOTONIC=1
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")
    date_box() { "$IM_CONVERT" "$1" -crop "${DATE_BOX[2]}x${DATE_BOX[3]}+${DATE_BOX[0]}+${DATE_BOX[1]}" +repage -depth 8 rgb:- | md5sum; }

    # A window just mapped may show black until its first paint: a date is read once drawn.
    local before after fresh
    date_drawn() {
        local face
        SHOT=$(screenshot "$1") || return 1
        # The window's uncovered corner shows its face colour, once it is drawn.
        face=$(pixel_at "$SHOT" 321 241)
        [ "$face" != "0 0 0" ] && [ "$(count_near "$SHOT" "${DATE_BOX[@]}" "$face" 0)" -ge 1000 ] \
            && [ "$(count_near "$SHOT" "${DATE_BOX[@]}" "0 0 0" 60)" -ge 30 ] && DATE_SHOWN=$(date_box "$SHOT")
    }
    start_clock "$folder" "${fake[@]}" FAKETIME="@2026-12-13 23:59:45"
    wait_until "$WAIT_SECONDS" date_drawn before-midnight || fail "expected the date caption drawn (see $SHOT)"
    before=$DATE_SHOWN
    new_day() { date_drawn after-midnight && [ "$DATE_SHOWN" != "$before" ]; }
    POLL_SECONDS=0.5 wait_until 60 new_day || fail "expected the date caption to change after midnight (see $SHOT)"
    after=$DATE_SHOWN
    local after_shot=$SHOT
    log "the date caption changed after midnight"
    kill -KILL "$CLOCK_PID"
    wait "$CLOCK_PID" 2>/dev/null

    start_clock "$folder" "${fake[@]}" FAKETIME="@2026-12-14 00:00:20"
    wait_until "$WAIT_SECONDS" date_drawn new-day || fail "expected the date caption drawn (see $SHOT)"
    fresh=$DATE_SHOWN
    [ "$after" = "$fresh" ] \
        || fail "expected the date caption after midnight ($after_shot) to be the one of a start on the new day ($SHOT)"
    close_window "$CLOCK_WINDOW"
    expect_exit 0 "the close on the new day"
}

case $CASE in
display | kill | wayland | midnight) "case_$CASE" ;;
*) fail "unknown case $CASE" ;;
esac
log "passed"
