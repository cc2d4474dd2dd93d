#!/bin/bash
# SIGTERM, SIGINT and SIGHUP close the clock the normal way: the settings are written
# and the program ends with exit code 0.
# Usage: e2e_signals.sh SORVANE_BINARY ARTIFACT_FOLDER

. "$(dirname "$0")/lib.sh"

start_display

for signal in TERM INT HUP; do
    log "SIG$signal while running"
    folder=$(new_program_folder)
    start_clock "$folder"
    kill -s "$signal" "$CLOCK_PID"
    expect_exit 0 "SIG$signal"
    expect_first_close_file "$folder/sorvane.dat" "the close on SIG$signal"
done

# A signal that comes while a dialog is open closes the clock all the same.
log "SIGTERM while the colour dialog is open"
folder=$(new_program_folder)
start_clock "$folder"
double_click 250 20
dialog=$(wait_for_new_window "$CLOCK_WINDOW") || fail "expected the colour dialog after a double-click on the time"
kill -s TERM "$CLOCK_PID"
expect_exit 0 "SIGTERM with the colour dialog open"
expect_first_close_file "$folder/sorvane.dat" "the close on SIGTERM with a dialog open"
log "passed"
