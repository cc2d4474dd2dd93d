#!/usr/bin/env bash
# Screenshots of the clock as a Wayland client: KWin, which draws the window's frame itself, and
# mutter and weston, which draw none, so that the clock draws its own title bar (active, and
# inactive behind a second window). Each in English and in Hebrew. Every compositor runs nested
# in a private Xvfb; this script installs nothing and takes the shots of the compositors it finds
# (kwin_wayland, mutter, weston). KWin and mutter are too large for the test run; the test run's
# e2e_sway and e2e_wayland keep their own screenshots of sway and weston.
# Usage: tools/desktop-screenshots.sh [SORVANE_BINARY [FOLDER [DESKTOP...]]]
#        (defaults: build/sorvane, docs/desktops, and kwin mutter weston)
set -euo pipefail
cd "$(dirname "$0")/.."

BINARY=$(realpath "${1:-build/sorvane}")
OUT=$(realpath -m "${2:-docs/desktops}")
DESKTOPS=("${@:3}")
[ ${#DESKTOPS[@]} -gt 0 ] || DESKTOPS=(kwin mutter weston)
# The output each compositor draws into, and the room left around a window in its shot.
OUTPUT_SIZE=(800 600)
MARGIN=16
# Each step that waits gives up after this long.
WAIT_SECONDS=${SORVANE_SHOT_WAIT:-60}

for tool in Xvfb dbus-daemon import convert xdotool; do
    command -v "$tool" >/dev/null || {
        echo "missing tool: $tool" >&2
        exit 1
    }
done
[ -x "$BINARY" ] || {
    echo "no clock at $BINARY; build it first" >&2
    exit 1
}
mkdir -p "$OUT"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/sorvane-shots.XXXXXX")
PIDS=()
stop_all() {
    local i
    # The clocks first, the display last.
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do
        kill "${PIDS[i]}" 2>/dev/null || continue
        wait "${PIDS[i]}" 2>/dev/null || true
    done
    PIDS=()
}
trap 'stop_all; rm -rf "$WORK"' EXIT

now_ms() { echo $(($(date +%s%N) / 1000000)); }
wait_until() {
    local deadline=$(($(now_ms) + WAIT_SECONDS * 1000))
    until "$@"; do
        [ "$(now_ms)" -ge "$deadline" ] && return 1
        sleep 0.2
    done
}

# A picture for the window: a gradient, which keeps the shots small.
PICTURE="$WORK/picture.png"
convert -size 320x240 gradient:'#3a6186-#89253e' "$PICTURE"

# A private display and session bus, and a clean home, for one compositor's run.
start_session() {
    local run=$1
    RUN="$WORK/$run"
    mkdir -p "$RUN/home/.config"
    mkdir -m 700 "$RUN/runtime"
    export HOME="$RUN/home" XDG_CONFIG_HOME="$RUN/home/.config" XDG_RUNTIME_DIR="$RUN/runtime"
    : >"$RUN/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$RUN/display" 2>"$RUN/xvfb.log" &
    PIDS+=($!)
    wait_until grep -q '^[0-9][0-9]*$' "$RUN/display" || {
        echo "Xvfb did not start (see $RUN/xvfb.log)" >&2
        exit 1
    }
    DISPLAY=":$(cat "$RUN/display")"
    export DISPLAY
    local bus
    mapfile -t bus < <(dbus-daemon --session --fork --print-address=1 --print-pid=1)
    export DBUS_SESSION_BUS_ADDRESS=${bus[0]}
    PIDS+=("${bus[1]}")
    # The desktop entry and icons where an installed clock has them, so that the desktop finds
    # the clock's icon by its application id.
    export XDG_DATA_HOME="$RUN/home/.local/share"
    mkdir -p "$XDG_DATA_HOME/applications" "$XDG_DATA_HOME/icons"
    cp data/io.github.sorvane.Sorvane.desktop "$XDG_DATA_HOME/applications/"
    cp -r data/icons/hicolor "$XDG_DATA_HOME/icons/"
    export WAYLAND_DISPLAY="sorvane-shots"
}

compositor_up() { [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ]; }

start_kwin() {
    # KWin's binary carries a file capability, which a container may refuse to execute with;
    # a copy runs without it.
    cp "$(command -v kwin_wayland)" "$RUN/kwin_wayland"
    KWIN_COMPOSE=Q "$RUN/kwin_wayland" --x11-display "$DISPLAY" --socket "$WAYLAND_DISPLAY" \
        --width "${OUTPUT_SIZE[0]}" --height "${OUTPUT_SIZE[1]}" >"$RUN/compositor.log" 2>&1 &
    PIDS+=($!)
}

start_weston() {
    weston --backend=x11-backend.so --use-pixman --no-config --idle-time=0 --width="${OUTPUT_SIZE[0]}" \
        --height="${OUTPUT_SIZE[1]}" --socket="$WAYLAND_DISPLAY" >"$RUN/compositor.log" 2>&1 &
    PIDS+=($!)
}

start_mutter() {
    MUTTER_DEBUG_DUMMY_MODE_SPECS="${OUTPUT_SIZE[0]}x${OUTPUT_SIZE[1]}" \
        mutter --nested --wayland --no-x11 --wayland-display "$WAYLAND_DISPLAY" >"$RUN/compositor.log" 2>&1 &
    PIDS+=($!)
}

# Starts a clock from a program folder of its own in the language given (english, hebrew).
start_clock() {
    local language=$1 folder
    folder=$(mktemp -d "$RUN/program.XXXXXX")
    cp "$BINARY" "$folder/sorvane"
    cp "$(dirname "$BINARY")/libsorvane_heif.so" "$folder/" 2>/dev/null || true
    # The settings file: bold 14.25 pt in white, and the picture.
    printf '%s\r\n' $'\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e' 14.25 True False False False \
        16777215 "$PICTURE" >"$folder/sorvane.dat"
    local lang=en_GB.UTF-8
    [ "$language" = hebrew ] && lang=he_IL.UTF-8
    (cd / && exec env -u DISPLAY LANG="$lang" LANGUAGE= LC_ALL= QT_QPA_PLATFORM=wayland \
        TZ=America/St_Johns "$folder/sorvane") >>"$RUN/sorvane.log" 2>&1 &
    PIDS+=($!)
}

# The output, once it holds still: two shots in a row the same. A shot is kept as screen.png.
LAST_SUM=
output_still() {
    local sum
    # The pointer rests outside the output, so that no cursor moves over a window.
    xdotool mousemove 1020 760
    import -window root "png:$RUN/root.png" 2>/dev/null || return 1
    convert "$RUN/root.png" -crop "${OUTPUT_SIZE[0]}x${OUTPUT_SIZE[1]}+0+0" +repage "$RUN/screen.png" || return 1
    sum=$(convert "$RUN/screen.png" rgb:- | md5sum)
    [ "$sum" = "$LAST_SUM" ] && return 0
    LAST_SUM=$sum
    return 1
}

# The box around what differs from the empty desktop, as "w h x y"; nothing when nothing does.
changed_box() {
    local box
    box=$(convert "$RUN/empty.png" "$RUN/screen.png" -compose difference -composite -colorspace gray \
        -threshold 4% -trim -format '%w %h %X %Y' info: 2>/dev/null)
    # An image all of one colour trims to a single pixel.
    [[ "$box" == "1 1 "* ]] || echo "${box//+/}"
}

# The output holds still, and something other than the box BEFORE has changed on it.
settled_on_new() {
    output_still || return 1
    BOX=$(changed_box)
    [ -n "$BOX" ] && [ "$BOX" != "$BEFORE" ]
}

# shot NAME [W H X Y]: once the output settles on a change, the box of what changed, or the box
# given, and a margin, kept as NAME.png; sets BOX to the changed box.
shot() {
    local name=$1 w h x y
    shift
    BEFORE=$BOX
    LAST_SUM=
    wait_until settled_on_new || {
        echo "$name: the output did not settle on a new window (see $RUN)" >&2
        exit 1
    }
    read -r w h x y <<<"${*:-$BOX}"
    x=$((x > MARGIN ? x - MARGIN : 0))
    y=$((y > MARGIN ? y - MARGIN : 0))
    convert "$RUN/screen.png" -crop "$((w + 2 * MARGIN))x$((h + 2 * MARGIN))+$x+$y" +repage \
        -strip -colors 128 "png8:$OUT/$name.png"
    echo "$OUT/$name.png: $(identify -format '%wx%h' "$OUT/$name.png"), $(stat -c %s "$OUT/$name.png") bytes"
}

# The box KEEP ("w h x y") of the output, as an md5 sum of its pixels, from a new screenshot.
box_sum() {
    local w h x y
    read -r w h x y <<<"$KEEP"
    xdotool mousemove 1020 760
    import -window root "png:$RUN/root.png" 2>/dev/null || return 1
    convert "$RUN/root.png" -crop "${OUTPUT_SIZE[0]}x${OUTPUT_SIZE[1]}+0+0" +repage "$RUN/screen.png" || return 1
    convert "$RUN/screen.png" -crop "${w}x${h}+${x}+${y}" +repage rgb:- | md5sum
}

# The box KEEP holds still and differs from what it showed as BEFORE_SUM: the output as a whole
# never holds still while a window on it moves.
box_settled() {
    local sum
    sum=$(box_sum) || return 1
    [ "$sum" != "$BEFORE_SUM" ] && [ "$sum" = "$LAST_SUM" ] && return 0
    LAST_SUM=$sum
    return 1
}

for desktop in "${DESKTOPS[@]}"; do
    case $desktop in
    kwin) command=kwin_wayland ;;
    *) command=$desktop ;;
    esac
    if ! command -v "$command" >/dev/null; then
        echo "$command is not installed: no shots of $desktop" >&2
        continue
    fi
    for language in english hebrew; do
        start_session "$desktop-$language"
        "start_$desktop"
        wait_until compositor_up || {
            echo "$desktop did not open its socket (see $RUN/compositor.log)" >&2
            exit 1
        }
        LAST_SUM=
        wait_until output_still || {
            echo "$desktop: the empty output did not settle (see $RUN)" >&2
            exit 1
        }
        # weston draws its pointer where it last was on the output: in a corner, clear of windows.
        [ "$desktop" = weston ] && xdotool mousemove 1 $((OUTPUT_SIZE[1] - 1)) && LAST_SUM= && wait_until output_still
        cp "$RUN/screen.png" "$RUN/empty.png"
        BOX=
        start_clock "$language"
        shot "$desktop-$language"
        if [ "$desktop" != kwin ]; then
            # Another window takes the keyboard; the first one, alone in its shot, turns inactive.
            # weston would place a second clock over the first; its small test window it does not.
            first=$BOX
            if [ "$desktop" = weston ]; then
                KEEP=$first
                BEFORE_SUM=$(box_sum)
                weston-simple-shm >/dev/null 2>&1 &
                PIDS+=($!)
                LAST_SUM=
                wait_until box_settled || {
                    echo "weston: the first clock did not change once another window came (see $RUN)" >&2
                    exit 1
                }
                read -r w h x y <<<"$first"
                convert "$RUN/screen.png" -crop "$((w + 2 * MARGIN))x$((h + 2 * MARGIN))+$((x - MARGIN))+$((y - MARGIN))" \
                    +repage -strip -colors 128 "png8:$OUT/$desktop-$language-inactive.png"
                echo "$OUT/$desktop-$language-inactive.png"
            else
                start_clock "$language"
                # shellcheck disable=SC2086
                shot "$desktop-$language-inactive" $first
            fi
        fi
        stop_all
    done
done
