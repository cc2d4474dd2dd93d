#!/bin/bash
# The clock as a native Wayland client of sway, which draws the frames of its windows: the clock
# wears sway's title bar and none of its own, keeps its place and its window through a full
# screen it refuses, and a close from the compositor saves the settings. Run in English, or in
# Hebrew with a second argument "hebrew".
# Usage: e2e_sway.sh SORVANE_BINARY ARTIFACT_FOLDER [hebrew]

. "$(dirname "$0")/lib.sh"

LANGUAGE_CASE=${3:-english}
# sway's headless output, and the colour of the title bar it draws for the focused window.
OUTPUT_SIZE=(800 600)
SWAY_TITLE_COLOUR="40 85 119"
PICTURE_COLOUR="255 0 255"
# Where the window is moved before the full screen: a place no compositor would pick for it.
PLACE=(113 87)

for tool in sway swaymsg grim python3 "$IM_CONVERT"; do
    command -v "$tool" >/dev/null || fail "missing tool: $tool (tools/install-deps.sh installs it)"
done

export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config"
mkdir -p "$HOME" "$XDG_CONFIG_HOME"
# sway will not run as root; as root it runs as nobody, in a runtime folder of nobody's that root
# reaches too.
run_sway=(sway)
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
if [ "$EUID" -eq 0 ]; then
    chmod 711 "$WORK"
    chown nobody: "$XDG_RUNTIME_DIR"
    run_sway=(setpriv --reuid=nobody --regid=nogroup --clear-groups sway)
fi
cat >"$WORK/sway.config" <<EOF
output HEADLESS-1 resolution ${OUTPUT_SIZE[0]}x${OUTPUT_SIZE[1]} position 0 0 bg #000000 solid_color
default_floating_border normal
EOF
chmod 644 "$WORK/sway.config"
env -u DISPLAY -u WAYLAND_DISPLAY WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    "${run_sway[@]}" -c "$WORK/sway.config" >"$ARTIFACTS/sway.log" 2>&1 &
# sway is the window manager here; the clean-up stops it.
# shellcheck disable=SC2034
WM_PID=$!
sockets_open() {
    WAYLAND_DISPLAY=$(cd "$XDG_RUNTIME_DIR" && ls wayland-? 2>/dev/null | head -n 1)
    SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock 2>/dev/null | head -n 1)
    [ -n "$WAYLAND_DISPLAY" ] && [ -n "$SWAYSOCK" ] && swaymsg -s "$SWAYSOCK" -t get_version >/dev/null 2>&1
}
wait_until "$WAIT_SECONDS" sockets_open || fail "sway did not open its sockets in $XDG_RUNTIME_DIR (see $ARTIFACTS/sway.log)"
export WAYLAND_DISPLAY SWAYSOCK
log "sway on $WAYLAND_DISPLAY"

# The clock's view in sway's tree as "id x y width height fullscreen border", the content's
# rectangle on the output.
view() {
    swaymsg -t get_tree | python3 -c '
import json, sys
def walk(node):
    yield node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield from walk(child)
for node in walk(json.load(sys.stdin)):
    if node.get("pid") == int(sys.argv[1]):
        x = node["rect"]["x"] + node["window_rect"]["x"]
        y = node["rect"]["y"] + node["window_rect"]["y"]
        print(node["id"], x, y, node["window_rect"]["width"], node["window_rect"]["height"],
              node["fullscreen_mode"], node["border"])
' "$CLOCK_PID"
}
VIEW=()
view_is() {
    read -r -a VIEW < <(view)
    [ "${#VIEW[@]}" -eq 7 ] && [ "${VIEW[3]}x${VIEW[4]} fullscreen ${VIEW[5]}" = "$1" ]
}
SHOT=
take_shot() {
    SHOT="$ARTIFACTS/$1.png"
    grim "$SHOT" 2>>"$ARTIFACTS/grim.log"
}
# The one-coloured picture fills the client area at the view's place.
picture_at_view() {
    local found
    take_shot "$1" || return 1
    found=$("$IM_CONVERT" "$SHOT" -fill black -fuzz 8% +opaque "rgb(${PICTURE_COLOUR// /,})" -trim \
        -format '%w %h %X %Y' info: 2>/dev/null)
    [ "$found" = "321 241 +${VIEW[1]} +${VIEW[2]}" ]
}

folder=$(new_program_folder)
"$IM_CONVERT" -size 40x30 "xc:rgb(${PICTURE_COLOUR// /,})" "$folder/picture.png" || fail "ImageMagick could not make the test picture"
write_settings "$folder/sorvane.dat" 14.25 True False False False 32768 "$folder/picture.png"
saved=$(hex_of "$folder/sorvane.dat")

language=(LANG=en_GB.UTF-8 LANGUAGE=)
[ "$LANGUAGE_CASE" = hebrew ] && language=(LANG=he_IL.UTF-8 LANGUAGE=)
log "start as a Wayland client ($LANGUAGE_CASE)"
(cd / && exec env -u DISPLAY "${language[@]}" LC_ALL= QT_QPA_PLATFORM=wayland TZ=America/St_Johns \
    "$folder/sorvane") >>"$ARTIFACTS/sorvane.log" 2>&1 &
CLOCK_PID=$!

log "sway's frame, none of the clock's own"
# Without a bar of its own the window is the client area alone.
wait_until "$WAIT_SECONDS" view_is "322x242 fullscreen 0" \
    || fail "expected the clock's 322x242 window; sway has: ${VIEW[*]:-nothing} (see $ARTIFACTS/sorvane.log)"
[ "${VIEW[6]}" = normal ] || fail "expected sway to draw the clock's title bar; its border is ${VIEW[6]}"
wait_until "$WAIT_SECONDS" picture_at_view start || fail "expected the picture at ${VIEW[1]},${VIEW[2]} (see $SHOT)"
# sway's title bar stands right above the client area, in sway's colour across the window.
title=$(count_near "$SHOT" "${VIEW[1]}" $((VIEW[2] - 12)) 322 4 "$SWAY_TITLE_COLOUR" 10)
[ "$title" -ge 600 ] || fail "expected sway's title bar above the window; $title of its pixels there (see $SHOT)"
cp "$SHOT" "$ARTIFACTS/sway-$LANGUAGE_CASE.png"
first_id=${VIEW[0]}

log "moved, then full screen from the compositor"
swaymsg "[pid=$CLOCK_PID] move position ${PLACE[0]} ${PLACE[1]}" >/dev/null || fail "sway did not move the window"
first=("${VIEW[1]}" "${VIEW[2]}")
moved_away() { view_is "322x242 fullscreen 0" && [ "${VIEW[1]} ${VIEW[2]}" != "${first[*]}" ]; }
wait_until "$WAIT_SECONDS" moved_away || fail "expected sway to move the window from ${first[*]}"
moved=("${VIEW[1]}" "${VIEW[2]}")
swaymsg "[pid=$CLOCK_PID] fullscreen enable" >/dev/null || fail "sway refused the full screen"
# sway answers the window's request for the normal state with a new layout of the same window.
back_in_place() {
    view_is "322x242 fullscreen 0" && [ "${VIEW[1]} ${VIEW[2]}" = "${moved[*]}" ] && picture_at_view fullscreen
}
wait_until "$WAIT_SECONDS" back_in_place \
    || fail "expected the window back at ${moved[*]} after the full screen; sway has ${VIEW[*]:-nothing} (see $SHOT)"
[ "${VIEW[0]}" = "$first_id" ] || fail "expected the same window after the full screen; sway's view $first_id became ${VIEW[0]}"
process_alive "$CLOCK_PID" || fail "expected the clock to keep running after the full screen"
log "kept at ${moved[*]}, the same view $first_id"

log "close from the compositor"
rm "$folder/sorvane.dat"
swaymsg "[pid=$CLOCK_PID] kill" >/dev/null || fail "sway could not ask the window to close"
expect_exit 0 "sway's close"
[ "$(hex_of "$folder/sorvane.dat" 2>/dev/null)" = "$saved" ] \
    || fail "expected the close to write the settings read at the start: $saved; got: $(hex_of "$folder/sorvane.dat" 2>&1)"
log "passed"
