#!/bin/bash
# A start whose settings name a file of 64 MiB that is a JPEG's start marker and nothing but fill
# bytes after it: the header walk gives up after 64 KiB, so the window comes as soon as it does
# with no picture. Each kind of start is timed five times, in turn, from the launch to the mapped
# window, and the quickest start with the file is compared with the slowest plain one, so that a
# busy machine, which stretches some starts and not others, fails neither kind; the processor
# time the clock took to its window, which the machine's load does not stretch, is compared as
# well. A walk over the whole file takes seconds of either.
# Usage: e2e_fillbytes.sh SORVANE_BINARY ARTIFACT_FOLDER

. "$(dirname "$0")/lib.sh"

start_display

folder=$(new_program_folder)
picture="$WORK/fill bytes.jpg"
{ printf '\xff\xd8'; head -c $((64 << 20)) /dev/zero | tr '\0' '\377'; } >"$picture" \
    || fail "could not write the file of fill bytes"
# Written out before the timing, so that no start waits for the disk.
sync "$picture"
ticks_per_second=$(getconf CLK_TCK)

# timed_start PICTURE: starts the clock with the picture in its settings, closes it once its
# window is mapped; sets START_MS to the milliseconds from the launch to the window and CPU_MS to
# the processor time the clock took until then.
timed_start() {
    local started
    write_settings "$folder/sorvane.dat" 14.25 True False False False 255 "$1"
    started=$(now_ms)
    start_clock "$folder"
    START_MS=$(($(now_ms) - started))
    CPU_MS=$(awk -v tick="$ticks_per_second" '{ print int(($14 + $15) * 1000 / tick) }' "/proc/$CLOCK_PID/stat")
    close_window "$CLOCK_WINDOW"
    expect_exit 0 "a close after the start"
}

plain_ms=
fill_ms=
plain_cpu_ms=
fill_cpu_ms=
for round in 1 2 3 4 5; do
    timed_start ""
    log "round $round: plain start, window after $START_MS ms, $CPU_MS ms of processor time"
    [ -z "$plain_ms" ] || [ "$START_MS" -gt "$plain_ms" ] && plain_ms=$START_MS
    [ -z "$plain_cpu_ms" ] || [ "$CPU_MS" -gt "$plain_cpu_ms" ] && plain_cpu_ms=$CPU_MS
    timed_start "$picture"
    log "round $round: start with the file of fill bytes, window after $START_MS ms, $CPU_MS ms of processor time"
    [ -z "$fill_ms" ] || [ "$START_MS" -lt "$fill_ms" ] && fill_ms=$START_MS
    [ -z "$fill_cpu_ms" ] || [ "$CPU_MS" -lt "$fill_cpu_ms" ] && fill_cpu_ms=$CPU_MS
done
[ "$fill_ms" -le $((plain_ms + 300)) ] \
    || fail "expected the window within $((plain_ms + 300)) ms with the file of fill bytes (the slowest plain start's $plain_ms ms and 300); the quickest took $fill_ms ms"
# The least the file's starts took against the most the plain ones did, and a tenth of a second.
[ "$fill_cpu_ms" -le $((plain_cpu_ms + 100)) ] \
    || fail "expected at most $((plain_cpu_ms + 100)) ms of processor time to the window with the file of fill bytes (a plain start's $plain_cpu_ms ms and 100); it took $fill_cpu_ms ms"
log "passed"
