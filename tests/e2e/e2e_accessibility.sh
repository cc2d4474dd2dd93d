#!/bin/bash
# What a screen reader learns of the clock through AT-SPI: a frame named "Sorvane" holding the
# time and the date as status bars and the photograph as an image, in the order of the Tab key,
# each named and described by what its action does, and the time caption, which has the
# keyboard, announcing each of the next two minutes once as Orca speaks it (a new value), as a
# new name and as a new text, and nothing in between; and what it can do: each part's action
# opens its dialog. Runs on a D-Bus session of its own.
# Usage: e2e_accessibility.sh SORVANE_BINARY ARTIFACT_FOLDER

if [ -z "${SORVANE_E2E_OWN_BUS:-}" ]; then
    command -v dbus-run-session >/dev/null \
        || { echo "FAIL: dbus-run-session is missing (tools/install-deps.sh installs dbus)" >&2; exit 1; }
    SORVANE_E2E_OWN_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi

. "$(dirname "$0")/lib.sh"

# Debian's interpreter, which has pyatspi, whichever python3 comes first on the PATH.
PYTHON=/usr/bin/python3
READER="$(dirname "$0")/accessibility.py"
"$PYTHON" -c 'import pyatspi' 2>/dev/null \
    || fail "$PYTHON cannot import pyatspi (tools/install-deps.sh installs python3-pyatspi and at-spi2-core)"

start_display

# The session bus starts the accessibility bus with this test's home and runtime folder.
dbus-update-activation-environment HOME XDG_RUNTIME_DIR XDG_CONFIG_HOME DISPLAY \
    || fail "dbus-update-activation-environment could not pass the test's environment to the session bus"
# Started before the clock, so that the clock finds it at once.
dbus-send --session --print-reply --reply-timeout=$((WAIT_SECONDS * 1000)) --dest=org.a11y.Bus \
    /org/a11y/bus org.a11y.Bus.GetAddress >"$ARTIFACTS/a11y-bus.log" 2>&1 \
    || fail "the accessibility bus did not start (see $ARTIFACTS/a11y-bus.log; at-spi2-core provides it)"
# Qt otherwise exposes its objects only once the desktop says a screen reader runs.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

# read_clock ZONE LOCALE DATE_FORMAT [--minute=TURNS] [--act]: starts the clock under the zone
# and locale and has the reader check it; the date caption must read the day in the format, as
# date(1) writes it. For the minute's turns the clock runs fifteen seconds before a minute's turn,
# shifted by libfaketime, and the reader is told the shift.
read_clock() {
    local zone=$1 locale=$2 format=$3
    shift 3
    log "reading the clock under $locale in $zone $*"
    export TZ=$zone LC_ALL=$locale LANG=$locale
    local fake=() library shift_seconds=0
    if [[ " $* " == *" --minute="* ]]; then
        if [ -n "${SORVANE_SANITIZED:-}" ]; then
            # libfaketime cannot be preloaded into a sanitized clock: one turn, at its real time.
            set -- "${@/#--minute=*/--minute=1}"
        else
            library=$(find /usr/lib /usr/lib64 -path '*faketime/libfaketimeMT.so.1' 2>/dev/null | head -n 1)
            [ -n "$library" ] || fail "missing libfaketime (tools/install-deps.sh installs the faketime package)"
            shift_seconds=$((45 - $(date +%s) % 60))
            fake=(env LD_PRELOAD="$library" FAKETIME_DONT_FAKE_MONOTONIC=1 FAKETIME="$(printf '%+d' "$shift_seconds")")
        fi
    fi
    local before after
    before=$("${fake[@]}" date +"$format")
    start_clock "$(new_program_folder)" "${fake[@]}"
    after=$("${fake[@]}" date +"$format")
    focus_window "$CLOCK_WINDOW"
    # The reader is told the shift rather than shifted: libfaketime fails Python's sleep.
    timeout $((WAIT_SECONDS * 2 + 150)) "$PYTHON" "$READER" "$CLOCK_PID" "$WAIT_SECONDS" "$before" "$after" \
        --shift="$shift_seconds" "$@" \
        >"$ARTIFACTS/reader-$locale.log" 2>&1 \
        || fail "the screen reader's view is wrong under $locale in $zone: $(tail -n 20 "$ARTIFACTS/reader-$locale.log")"
    sed "s/^/[$TEST_NAME] /" "$ARTIFACTS/reader-$locale.log"
    close_window "$CLOCK_WINDOW"
    expect_exit 0 "the close"
}

read_clock Asia/Tokyo C.UTF-8 '%Y-%m-%d %A' --minute=2 --act
read_clock America/St_Johns ja_JP.UTF-8 '%Y/%m/%d %A'
log "passed"
