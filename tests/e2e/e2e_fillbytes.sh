#!/bin/bash
# A start whose settings name a file of 64 MiB that is a JPEG's start marker and nothing but fill
# bytes after it: the header walk gives up after 64 KiB, so the window comes as soon as it does
# with no picture. Each kind of start is timed three times, in turn, from the launch to the mapped
# window; the quickest of each are compared, so that a moment of a busy machine counts for neither.
# Usage: e2e_fillbytes.sh SORVANE_BINARY ARTIFACT_FOLDER

. "$(dirname "$0")/lib.sh"

start_display

folder=$(new_program_folder)
picture="$WORK/fill bytes.jpg"
{ printf '\xff\xd8'; head -c $((64 << 20)) /dev/zero | tr '\0' '\377'; } >"$picture" \
    || fail "could not write the file of fill bytes"

# timed_start PICTURE: starts the clock with the picture in its settings, closes it once its
# window is mapped; sets START_MS to the milliseconds from the launch to the window.
timed_start() {
    local started
    write_settings "$folder/sorvane.dat" 14.25 True False False False 255 "$1"
    started=$(now_ms)
    start_clock "$folder"
    START_MS=$(($(now_ms) - started))
    close_window "$CLOCK_WINDOW"
    expect_exit 0 "a close after the start"
}

plain_ms=
fill_ms=
for round in 1 2 3; do
    timed_start ""
    log "round $round: plain start, window after $START_MS ms"
    [ -z "$plain_ms" ] || [ "$START_MS" -lt "$plain_ms" ] && plain_ms=$START_MS
    timed_start "$picture"
    log "round $round: start with the file of fill bytes, window after $START_MS ms"
    [ -z "$fill_ms" ] || [ "$START_MS" -lt "$fill_ms" ] && fill_ms=$START_MS
done
[ "$fill_ms" -le $((plain_ms + 300)) ] \
    || fail "expected the window within $((plain_ms + 300)) ms with the file of fill bytes (a plain start's $plain_ms ms and 300); it took $fill_ms ms"
log "passed"
