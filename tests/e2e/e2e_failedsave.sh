#!/bin/bash
# A settings file that cannot be written at close: the clock shows a message box with the
# reason, ends with exit code 1 once it is dismissed, and leaves the old file as it was.
# Usage: e2e_failedsave.sh SORVANE_BINARY ARTIFACT_FOLDER [fulldisk]
# With "fulldisk" the program folder is a small file system of its own that is full at close;
# the test is skipped (exit 77) where this machine cannot mount one.

. "$(dirname "$0")/lib.sh"

# Closes the clock, waits for the message box and prints its text, read from a screenshot.
close_and_read_message() {
    local what=$1 box shot text
    close_window "$CLOCK_WINDOW"
    box=$(wait_for_new_window "$CLOCK_WINDOW") || fail "expected a message box when $what; none appeared"
    [ "${box#* }" = "Sorvane" ] || fail "expected the message box titled \"Sorvane\"; saw \"${box#* }\""
    box=${box%% *}
    shot="$ARTIFACTS/message-box.png"
    # The box is mapped before its first paint: read it until the words come.
    read_box() {
        import -window "$box" "png:$shot" 2>>"$ARTIFACTS/import.log" || return 1
        text=$(read_text "$shot")
        says "$text" "Cannot save the settings"
    }
    wait_until "$WAIT_SECONDS" read_box || fail "expected the message box to say \"Cannot save the settings\"; read: $text"
    process_alive "$CLOCK_PID" || fail "expected the clock to wait while its message box is shown"
    printf '%s\n' "$text" >"$ARTIFACTS/message.txt"
    focus_window "$box"
    xdotool key Return
    echo "$text"
}

case "${3:-}" in
"")
    start_display
    log "sorvane.dat is a folder"
    folder=$(new_program_folder)
    mkdir "$folder/sorvane.dat"
    touch "$folder/sorvane.dat/kept"
    start_clock "$folder"
    message=$(close_and_read_message "sorvane.dat is a folder") || exit 1
    expect_exit 1 "the message box about the failed save"
    says "$message" "Cannot save the settings to" "/sorvane.dat: Filename refers to a directory" \
        || fail "expected the message to name sorvane.dat and say it is a folder; it said: $message"
    [ -d "$folder/sorvane.dat" ] && [ "$(ls -A "$folder/sorvane.dat")" = "kept" ] \
        || fail "expected the folder sorvane.dat to stay as it was; it holds: $(ls -A "$folder/sorvane.dat" 2>&1)"
    # The HEIF reader's module lies beside the clock too.
    [ "$(ls -A "$folder" | grep -vx libsorvane_heif.so | tr '\n' ' ')" = "sorvane sorvane.dat " ] \
        || fail "expected no other file left in the program folder; it holds: $(ls -A "$folder" | tr '\n' ' ')"
    log "message: $message"

    # A SIGTERM while the message box waits for the user ends the program all the same.
    log "SIGTERM while the message box is shown"
    start_clock "$folder"
    close_window "$CLOCK_WINDOW"
    wait_for_new_window "$CLOCK_WINDOW" >/dev/null || fail "expected the message box again; none appeared"
    kill -s TERM "$CLOCK_PID"
    expect_exit 1 "SIGTERM with the message box shown"
    [ "$(ls -A "$folder/sorvane.dat")" = "kept" ] || fail "expected the folder sorvane.dat to stay as it was"
    ;;
fulldisk)
    probe=$(mktemp -d "$WORK/probe.XXXXXX")
    if ! mount -t tmpfs -o size=64k sorvane-probe "$probe" 2>"$WORK/mount.err"; then
        echo "[$TEST_NAME] SKIPPED: cannot mount a small file system here ($(cat "$WORK/mount.err")); the full-disk close is NOT tested" >&2
        exit 77
    fi
    umount "$probe"
    start_display
    # The old file either fits what is left (nothing: the new file cannot start) or is larger
    # than the one page that is left, so the new one is cut off part-way.
    for free_pages in 0 1; do
        log "file system full at close, $free_pages page(s) free"
        folder=$(new_small_program_folder 64) || fail "could not make a small program folder"
        if [ "$free_pages" -eq 0 ]; then
            write_settings "$folder/sorvane.dat" 14.25 True False False False 255 ""
        else
            long_path=$(printf '/%.0s-photo-' $(seq 700))
            write_settings "$folder/sorvane.dat" 9.75 False True True True 65280 "$long_path"
        fi
        cp "$folder/sorvane.dat" "$WORK/old.dat"
        start_clock "$folder"
        # Fill the file system while the clock runs, leaving the pages asked for.
        dd if=/dev/zero of="$folder/spare" bs=4096 count="$free_pages" status=none 2>/dev/null
        dd if=/dev/zero of="$folder/filler" bs=4096 status=none 2>/dev/null
        rm -f "$folder/spare"
        message=$(close_and_read_message "the disk is full") || exit 1
        expect_exit 1 "the message box about the full disk"
        says "$message" "Cannot save the settings to" "/sorvane.dat: No space left on device" \
            || fail "expected the message to say the disk is full; it said: $message"
        cmp -s "$folder/sorvane.dat" "$WORK/old.dat" \
            || fail "expected the old settings file intact; it is now $(stat -c %s "$folder/sorvane.dat") bytes, was $(stat -c %s "$WORK/old.dat")"
        [ "$(ls -A "$folder" | tr '\n' ' ')" = "filler sorvane sorvane.dat " ] \
            || fail "expected no part-written file left; the folder holds: $(ls -A "$folder" | tr '\n' ' ')"
        log "message: $message"
    done
    ;;
*) fail "unknown case \"$3\"" ;;
esac
log "passed"
