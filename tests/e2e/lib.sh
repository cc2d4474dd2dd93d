# Helpers for the end-to-end tests: a private X display with a window manager, the clock
# started from a fresh program folder, real input through xdotool and real screenshots.
# A test script sources this file with the clock binary and an artefact folder as its arguments.

set -u

SORVANE_BINARY=${1:?the sorvane binary to test}
ARTIFACTS=${2:?a folder for the screenshots of a failed run}
# A further argument picks one case of a script; its artefacts go to a folder of their own.
TEST_NAME=$(basename "$0" .sh)${3:+-$3}
ARTIFACTS="$ARTIFACTS/$TEST_NAME"

# Every wait is bounded; a slow machine may stretch them through the environment.
WAIT_SECONDS=${SORVANE_E2E_WAIT:-20}

WORK=$(mktemp -d "${TMPDIR:-/tmp}/sorvane-e2e.XXXXXX")
XVFB_PID=
WM_PID=
CLOCK_PID=
CLOCK_WINDOW=

rm -rf "$ARTIFACTS"
mkdir -p "$ARTIFACTS"

if command -v convert-im6.q16 >/dev/null; then
    IM_CONVERT=convert-im6.q16
else
    IM_CONVERT=convert
fi

log() { echo "[$TEST_NAME] $*"; }

cleanup() {
    local status=$?
    if [ -n "$CLOCK_PID" ] && kill -0 "$CLOCK_PID" 2>/dev/null; then
        kill -KILL "$CLOCK_PID" 2>/dev/null
        wait "$CLOCK_PID" 2>/dev/null
    fi
    [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null && wait "$WM_PID" 2>/dev/null
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
    local mount
    while read -r mount; do
        umount "$mount" 2>/dev/null || umount -l "$mount" 2>/dev/null
    done < <(cat "$WORK/mounts" 2>/dev/null)
    rm -rf "$WORK"
    # SORVANE_E2E_KEEP=1 keeps a passed run's screenshots too, for a person to look at.
    if [ "$status" -eq 0 ] && [ -z "${SORVANE_E2E_KEEP:-}" ]; then
        rm -rf "$ARTIFACTS"
    else
        echo "[$TEST_NAME] screenshots and logs of this run are kept in $ARTIFACTS" >&2
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

fail() {
    echo "[$TEST_NAME] FAIL: $*" >&2
    [ -n "$XVFB_PID" ] && screenshot_root "failure" >/dev/null 2>&1
    exit 1
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# wait_until SECONDS COMMAND...: runs the command until it succeeds; fails after the time.
# POLL_SECONDS (0.05) is the pause between tries: a wait for the next minute, whose check takes a
# screenshot, tries every half second instead: a tenth of the screenshots.
wait_until() {
    local seconds=$1
    shift
    local deadline=$(($(now_ms) + seconds * 1000))
    until "$@"; do
        [ "$(now_ms)" -ge "$deadline" ] && return 1
        sleep "${POLL_SECONDS:-0.05}"
    done
}

require_tools() {
    local tool missing=()
    for tool in Xvfb openbox xdotool wmctrl xwininfo xprop tesseract import "$IM_CONVERT"; do
        command -v "$tool" >/dev/null || missing+=("$tool")
    done
    [ ${#missing[@]} -eq 0 ] || fail "missing tools: ${missing[*]} (tools/install-deps.sh installs them)"
}

# A private X display, and the environment every test starts from.
start_xvfb() {
    export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_RUNTIME_DIR="$WORK/runtime"
    mkdir -p "$HOME" "$XDG_CONFIG_HOME"
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"
    local attempt
    for attempt in 1 2 3; do
        : >"$WORK/display"
        Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$WORK/display" 2>"$ARTIFACTS/xvfb.log" &
        XVFB_PID=$!
        if wait_until "$WAIT_SECONDS" grep -q '^[0-9][0-9]*$' "$WORK/display"; then
            break
        fi
        kill "$XVFB_PID" 2>/dev/null
        wait "$XVFB_PID" 2>/dev/null
        XVFB_PID=
    done
    [ -n "$XVFB_PID" ] || fail "Xvfb did not start (see $ARTIFACTS/xvfb.log)"
    export DISPLAY=":$(cat "$WORK/display")"
    unset WAYLAND_DISPLAY
    export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 LANG=C.UTF-8 TZ=America/St_Johns
}

wm_lists_clients() { xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -q '^_NET_CLIENT_LIST(WINDOW)'; }

# The display and the window manager, private to this test: openbox, or the one named.
start_display() {
    local manager=${1:-openbox}
    require_tools
    command -v "$manager" >/dev/null || fail "missing window manager: $manager (tools/install-deps.sh installs it)"
    start_xvfb
    case $manager in
    openbox) openbox --sm-disable >"$ARTIFACTS/$manager.log" 2>&1 & ;;
    *) "$manager" >"$ARTIFACTS/$manager.log" 2>&1 & ;;
    esac
    WM_PID=$!
    wait_until "$WAIT_SECONDS" wmctrl -m >/dev/null 2>&1 || fail "the window manager did not start on $DISPLAY"
    # openbox names itself before it manages windows; a window mapped in between may stay
    # unmanaged and unmapped. Its list of clients comes once it is ready for them.
    wait_until "$WAIT_SECONDS" wm_lists_clients \
        || fail "$manager on $DISPLAY did not set _NET_CLIENT_LIST within ${WAIT_SECONDS}s"
    log "display $DISPLAY with $manager"
}

# A fresh program folder holding a copy of the clock; prints its path.
new_program_folder() {
    local folder
    folder=$(mktemp -d "$WORK/program.XXXXXX")
    cp "$SORVANE_BINARY" "$folder/sorvane"
    # The HEIF reader, which the clock loads from beside itself.
    cp "$(dirname "$SORVANE_BINARY")/libsorvane_heif.so" "$folder/"
    echo "$folder"
}

# Same, on a file system of its own with room for the binary and a few more KiB.
new_small_program_folder() {
    local spare_kib=$1 folder binary_kib
    folder=$(mktemp -d "$WORK/small.XXXXXX")
    binary_kib=$(( ($(stat -c %s "$SORVANE_BINARY") + 4095) / 4096 * 4 ))
    mount -t tmpfs -o "size=$((binary_kib + spare_kib))k" sorvane-e2e "$folder" 2>/dev/null || return 1
    # Called in command substitutions, so the mounts to undo are listed in a file.
    echo "$folder" >>"$WORK/mounts"
    cp "$SORVANE_BINARY" "$folder/sorvane" || return 1
    echo "$folder"
}

process_alive() {
    [ -e "/proc/$1" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null
}

# Managed windows of a process, as "id title" lines (window manager's client list).
windows_of() {
    wmctrl -lp 2>/dev/null | awk -v pid="$1" '$3 == pid { id = $1; $1 = $2 = $3 = $4 = ""; sub(/^ +/, ""); print id, $0 }'
}

clock_window_shown() {
    CLOCK_WINDOW=$(windows_of "$CLOCK_PID" | awk '$2 == "Sorvane" { print $1; exit }')
    [ -n "$CLOCK_WINDOW" ] && xwininfo -id "$CLOCK_WINDOW" 2>/dev/null | grep -q 'Map State: IsViewable'
}

# Starts the clock from a program folder and waits for its window. Further arguments are a
# command that execs the clock in its place, such as env with variables.
start_clock() {
    local folder=$1
    shift
    CLOCK_WINDOW=
    (cd / && exec "$@" "$folder/sorvane") >>"$ARTIFACTS/sorvane.log" 2>&1 &
    CLOCK_PID=$!
    wait_until "$WAIT_SECONDS" clock_window_shown \
        || fail "expected a window titled \"Sorvane\" within ${WAIT_SECONDS}s; windows seen: $(wmctrl -lp | tr '\n' ';')"
}

# Waits for the clock to end; fails unless it ends with the exit code given.
expect_exit() {
    local expected=$1 what=$2 status
    if ! wait_until "$WAIT_SECONDS" eval '! process_alive "$CLOCK_PID"'; then
        record_threads "$CLOCK_PID" >"$ARTIFACTS/threads.txt" 2>&1
        fail "expected the clock to end after $what within ${WAIT_SECONDS}s; it is still running (its threads: $ARTIFACTS/threads.txt)"
    fi
    wait "$CLOCK_PID"
    status=$?
    CLOCK_PID=
    CLOCK_WINDOW=
    [ "$status" -eq "$expected" ] || fail "expected exit code $expected after $what, got $status"
}

# Where each thread of a process that should have ended waits: its name, state and kernel wait,
# and the program's stacks where gdb is installed.
record_threads() {
    local task
    for task in /proc/"$1"/task/*; do
        echo "== thread $(basename "$task"): $(cat "$task/comm") $(grep '^State:' "$task/status") in $(cat "$task/wchan")"
        cat "$task/stack" 2>/dev/null
    done
    command -v gdb >/dev/null && timeout 120 gdb -p "$1" -batch -ex "thread apply all bt" 2>&1
}

# Closes a window as the window manager's close button does: WM_DELETE_WINDOW.
close_window() {
    wmctrl -i -c "$1" || fail "wmctrl could not ask window $1 to close"
}

# Waits for a managed window of the clock other than the ones listed; prints "id title".
wait_for_new_window() {
    local known=" $* " found
    found_new_window() {
        found=$(windows_of "$CLOCK_PID" | while read -r id title; do
            case "$known" in *" $id "*) ;; *) echo "$id $title" ;; esac
        done | head -n 1)
        [ -n "$found" ]
    }
    wait_until "$WAIT_SECONDS" found_new_window || return 1
    echo "$found"
}

# expect_dialog TITLE WHAT: waits for the dialog that WHAT just asked for and focuses it; sets DIALOG.
expect_dialog() {
    local title=$1 what=$2 found
    found=$(wait_for_new_window "$CLOCK_WINDOW") || fail "expected the \"$title\" dialog after $what; no window appeared"
    case "${found#* }" in
    "$title"*) ;;
    *) fail "expected the \"$title\" dialog after $what; saw \"${found#* }\"" ;;
    esac
    DIALOG=${found%% *}
    focus_window "$DIALOG"
}

expect_dialog_closed() {
    wait_until "$WAIT_SECONDS" window_gone "$DIALOG" || fail "expected the dialog to close after $1; it is still open"
}

active_window_is() { [ "$(printf '0x%08x' "$(xdotool getactivewindow 2>/dev/null || echo 0)")" = "$1" ]; }

# Gives a window the keyboard, so that keys typed next reach it as real input.
focus_window() {
    local id=$1
    xdotool windowactivate "$id" 2>/dev/null
    wait_until "$WAIT_SECONDS" active_window_is "$id" \
        || fail "expected window $id to take the keyboard; the active window is $(xdotool getactivewindow 2>&1)"
}

# Double-clicks a point of the clock's client area with the real pointer.
double_click() {
    xdotool mousemove --window "$CLOCK_WINDOW" "$1" "$2" click --repeat 2 --delay 80 1
}

window_gone() { ! windows_of "$CLOCK_PID" | grep -q "^$1 "; }

# Screenshot of the clock's client area; prints the file name.
screenshot() {
    local name=$1 file number
    # Called in command substitutions, so the count lives in the folder, not in a variable.
    number=$(find "$ARTIFACTS" -name '*.png' | wc -l)
    file="$ARTIFACTS/$(printf '%03d' $((number + 1)))-$name.png"
    import -window "$CLOCK_WINDOW" "png:$file" 2>>"$ARTIFACTS/import.log" || return 1
    echo "$file"
}

# Screenshot of the whole screen, for a failure's record.
screenshot_root() {
    import -window root "png:$ARTIFACTS/$1-screen.png"
}

# pixels FILE X Y W H: the box's pixels as "r g b" lines.
pixels() {
    "$IM_CONVERT" "$1" -crop "${4}x${5}+${2}+${3}" +repage -depth 8 -compress none ppm:- \
        | awk 'NR == 1 { next } { for (i = 1; i <= NF; i++) v[n++] = $i }
               END { for (i = 3; i + 2 < n; i += 3) print v[i], v[i + 1], v[i + 2] }'
}

# count_near FILE X Y W H "R G B" TOLERANCE: how many pixels of the box lie within
# the tolerance of the colour in every channel.
count_near() {
    pixels "$1" "$2" "$3" "$4" "$5" | awk -v c="$6" -v t="$7" '
        BEGIN { split(c, want, " ") }
        { d1 = $1 - want[1]; d2 = $2 - want[2]; d3 = $3 - want[3]
          if (d1 < 0) d1 = -d1; if (d2 < 0) d2 = -d2; if (d3 < 0) d3 = -d3
          if (d1 <= t && d2 <= t && d3 <= t) n++ }
        END { print n + 0 }'
}

# The colour of one pixel as "r g b".
pixel_at() { pixels "$1" "$2" "$3" 1 1; }

# says TEXT PHRASE...: whether the text read from a screenshot holds every phrase. Line breaks
# put spaces where the reading sees them, and it may read a box's lines in another order, so
# each phrase is matched on its own and without spaces.
says() {
    local text=${1// /} phrase
    shift
    for phrase in "$@"; do
        [[ "$text" == *"${phrase// /}"* ]] || return 1
    done
}

# The words in a screenshot, on one line: enlarged and in grey they read reliably.
read_text() {
    "$IM_CONVERT" "$1" -resize 300% -colorspace Gray "$WORK/ocr.png" \
        && tesseract "$WORK/ocr.png" - 2>/dev/null | tr -s ' \n' '  '
}

# click_word WINDOW WORD: clicks the word where it shows in the window, found by reading a
# screenshot, as a user finds a check box by its label.
click_word() {
    local id=$1 word=$2 at
    find_word() {
        import -window "$id" "png:$WORK/words.png" 2>>"$ARTIFACTS/import.log" || return 1
        "$IM_CONVERT" "$WORK/words.png" -resize 300% -colorspace Gray "$WORK/words-large.png" || return 1
        at=$(tesseract "$WORK/words-large.png" - tsv 2>/dev/null \
            | awk -F'\t' -v word="$word" '$12 == word { print int(($7 + $9 / 2) / 3), int(($8 + $10 / 2) / 3); exit }')
        [ -n "$at" ]
    }
    wait_until "$WAIT_SECONDS" find_word || fail "expected the word \"$word\" in window $id (see $WORK/words.png)"
    # shellcheck disable=SC2086
    xdotool mousemove --window "$id" $at click 1
}

# Hex bytes of a file, for messages.
hex_of() { od -An -tx1 -v "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }

# The 64 bytes that the first close writes when there was no settings file.
FIRST_CLOSE_HEX="82 6c 82 72 20 83 53 83 56 83 62 83 4e 0d 0a 31 34 2e 32 35 0d 0a 54 72 75 65 0d 0a\
 46 61 6c 73 65 0d 0a 46 61 6c 73 65 0d 0a 46 61 6c 73 65 0d 0a\
 2d 32 31 34 37 34 38 33 36 34 30 0d 0a 0d 0a"

# The face name line "ＭＳ ゴシック" in code page 932, without its line end.
GOTHIC_CP932=$'\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e'

# write_settings FILE SIZE BOLD ITALIC UNDERLINE STRIKE COLOUR PATH: a file of the program's form.
write_settings() {
    local file=$1
    shift
    printf '%s\r\n' "$GOTHIC_CP932" "$@" >"$file"
}

# The n-th line of a settings file, without its CR LF.
settings_line() { sed -n "${2}p" "$1" | tr -d '\r'; }

expect_first_close_file() {
    local file=$1 what=$2
    [ -f "$file" ] || fail "expected $what to write $file; there is no such file"
    local seen
    seen=$(hex_of "$file")
    [ "$seen" = "$FIRST_CLOSE_HEX" ] \
        || fail "expected $what to write the 64-byte first-close file; got $(stat -c %s "$file") bytes: $seen"
}
