#!/bin/bash
# The clock started with words it does not know, as a desktop entry or an autostart copy may
# give them: one line on standard error names them, and the clock starts and closes as it would
# without them. Qt's own options are Qt's: they work and are not named. The help speaks the
# desktop's language.
# Usage: e2e_commandline.sh SORVANE_BINARY ARTIFACT_FOLDER

. "$(dirname "$0")/lib.sh"

start_display
folder=$(new_program_folder)

log "start with Qt's options and words of no meaning to the clock"
CLOCK_WINDOW=
(cd / && exec "$folder/sorvane" -display "$DISPLAY" --fullscreen "my photo.jpg" -style Fusion) \
    >"$ARTIFACTS/stdout.log" 2>"$ARTIFACTS/stderr.log" &
CLOCK_PID=$!
wait_until "$WAIT_SECONDS" clock_window_shown \
    || fail "expected the clock's window within ${WAIT_SECONDS}s despite the extra words; stderr: $(cat "$ARTIFACTS/stderr.log")"
size=$(xwininfo -id "$CLOCK_WINDOW" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
[ "$size" = "322x242" ] || fail "expected a client area of 322x242, saw $size"

close_window "$CLOCK_WINDOW"
expect_exit 0 "the close"
expect_first_close_file "$folder/sorvane.dat" "the close"

# Qt may add lines of its own; the clock's are the ones that start with its name.
warnings=$(grep '^sorvane:' "$ARTIFACTS/stderr.log")
expected='sorvane: ignoring --fullscreen "my photo.jpg" (sorvane --help lists the options)'
[ "$warnings" = "$expected" ] \
    || fail "expected the one line '$expected' on standard error; the clock wrote: '$warnings'"
[ ! -s "$ARTIFACTS/stdout.log" ] || fail "the clock wrote to standard output: $(cat "$ARTIFACTS/stdout.log")"

# The help speaks the desktop's language, though it answers before any display opens.
# In a right-to-left language the program name stands between direction isolates (U+2068, U+2069).
for language in de_DE:"Aufruf: sorvane [Optionen]" ar_EG:"الاستخدام: ⁨sorvane⁩ [خيارات]" ja_JP:"使い方: sorvane [オプション]"; do
    help=$(LC_ALL=${language%%:*}.UTF-8 LANG=${language%%:*}.UTF-8 "$folder/sorvane" --help 2>"$ARTIFACTS/help-stderr.log") \
        || fail "sorvane --help under ${language%%:*} failed: $(cat "$ARTIFACTS/help-stderr.log")"
    [ "$(head -n 1 <<<"$help")" = "${language#*:}" ] \
        || fail "expected sorvane --help under ${language%%:*} to begin '${language#*:}'; it printed: $help"
done
log "passed"
