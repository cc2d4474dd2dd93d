#!/bin/bash
# A close while a large picture is still being decoded: the settings are saved with its path and
# the process is gone long before the decoder would have finished. Then a 256-colour
# BMP, as old scanners and paint programs write it: chosen, it shows, and a close right after its
# choice ends the process within a second.
# Usage: e2e_closeduringload.sh SORVANE_BINARY ARTIFACT_FOLDER

. "$(dirname "$0")/lib.sh"

start_display

# 8000 x 6000 at 16 bits a channel, as a raw converter writes it; written row by row, so that
# the test itself holds no more than a row.
picture="$WORK/raw 48mp.png"
python3 - "$picture" <<'PY' || fail "could not write the 48-megapixel PNG"
import struct, sys, zlib
width, height = 8000, 6000
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
with open(sys.argv[1], "wb") as out:
    out.write(b"\x89PNG\r\n\x1a\n")
    out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 16, 2, 0, 0, 0)))
    # Dark red, its low bytes varying, compressed to a file of a few megabytes.
    row = b"\x00" + b"".join(struct.pack(">HHH", 0x8000 + x % 16, 0x1000 + x % 8, 0x1000) for x in range(width))
    packer = zlib.compressobj(6)
    data = b"".join(packer.compress(row) for _ in range(height)) + packer.flush()
    out.write(chunk(b"IDAT", data))
    out.write(chunk(b"IEND", b""))
PY
log "picture written: $(stat -c %s "$picture") bytes"

# choose_picture: the photograph's file dialog, the picture's path typed, Return; waits until the
# dialog is gone.
choose_picture() {
    local found dialog
    double_click 160 150
    found=$(wait_for_new_window "$CLOCK_WINDOW") || fail "expected the file dialog after a double-click on the photograph"
    dialog=${found%% *}
    focus_window "$dialog"
    xdotool type --delay 10 "$picture"
    xdotool key Return
    wait_until "$WAIT_SECONDS" window_gone "$dialog" || fail "expected the file dialog to close after Return"
}

# The photograph shows the dark red picture.
picture_shown() {
    SHOT=$(screenshot picture) || return 1
    [ "$(count_near "$SHOT" 160 150 1 1 "128 16 16" 24)" -eq 1 ]
}

# close_timed WHAT: closes the clock's window at once and waits for its process to end, which must
# be with exit code 0; sets EXIT_MS to the milliseconds from the close to the end.
close_timed() {
    local closed status
    closed=$(now_ms)
    close_window "$CLOCK_WINDOW"
    wait "$CLOCK_PID"
    status=$?
    EXIT_MS=$(($(now_ms) - closed))
    CLOCK_PID=
    log "$1, the process ended $EXIT_MS ms after the close, with exit code $status"
    [ "$status" -eq 0 ] || fail "expected exit code 0 after the close $1, got $status"
}

folder=$(new_program_folder)

# ---- For comparison, a close with nothing loading.
start_clock "$folder"
close_timed "with nothing loading"
idle_ms=$EXIT_MS

start_clock "$folder"

# ---- How long the picture takes to come when it is left to load.
choose_picture
chosen=$(now_ms)
wait_until "$WAIT_SECONDS" picture_shown || fail "expected the picture to show; saw $(pixel_at "$SHOT" 160 150) (in $SHOT)"
load_ms=$(($(now_ms) - chosen))
log "the picture took $load_ms ms to show"

# ---- The same picture again, and the window closed as soon as the dialog is gone.
choose_picture
close_timed "while the picture loads"
exit_ms=$EXIT_MS
# The close must not wait for the decoder: the process ends well before the load would have,
# however busy the machine (the unit tests bound the work between two checks of the cancel).
allowed_ms=$((idle_ms + load_ms / 2))
[ "$exit_ms" -lt "$allowed_ms" ] \
    || fail "expected the process to end within $allowed_ms ms of the close while the picture loads; it took $exit_ms ms"
# Otherwise the close may have come after the load and shows nothing.
[ "$load_ms" -ge $((exit_ms + 300)) ] \
    || fail "the picture loaded in $load_ms ms, too quickly to tell a close during its load ($exit_ms ms)"
seen=$(settings_line "$folder/sorvane.dat" 8)
[ "$seen" = "$picture" ] || fail "expected line 8 of sorvane.dat to be \"$picture\"; it is \"$seen\""
[ "$(wc -l <"$folder/sorvane.dat")" -eq 8 ] || fail "expected eight lines in sorvane.dat; it has $(wc -l <"$folder/sorvane.dat")"

# ---- A 1600 x 1200 BMP of 256 colours: shown, and a close right after it is chosen.
picture="$WORK/scan 256 colours.bmp"
"$IM_CONVERT" -size 1600x1200 gradient:red-blue -colors 256 -type Palette "BMP3:$picture" \
    || fail "ImageMagick could not write the 256-colour BMP"
[ "$(od -An -tu2 -j28 -N2 "$picture" | tr -d ' ')" -eq 8 ] || fail "expected a BMP of 8 bits a pixel"
# Red at the top, blue at the bottom: about halfway down, purple.
bmp_shown() {
    SHOT=$(screenshot bmp) || return 1
    [ "$(count_near "$SHOT" 160 150 1 1 "118 0 137" 24)" -eq 1 ]
}
start_clock "$folder"
choose_picture
wait_until "$WAIT_SECONDS" bmp_shown || fail "expected the BMP to show; saw $(pixel_at "$SHOT" 160 150) (in $SHOT)"
close_window "$CLOCK_WINDOW"
expect_exit 0 "the close with the BMP shown"
start_clock "$folder"
choose_picture
close_timed "with the BMP just chosen"
exit_ms=$EXIT_MS
# A second, on top of what a close with nothing loading took: the tools and the display share the
# machine's wait.
allowed_ms=$((idle_ms + 1000))
[ "$exit_ms" -lt "$allowed_ms" ] \
    || fail "expected the process to end within $allowed_ms ms of the close with the BMP just chosen; it took $exit_ms ms"
seen=$(settings_line "$folder/sorvane.dat" 8)
[ "$seen" = "$picture" ] || fail "expected line 8 of sorvane.dat to be \"$picture\"; it is \"$seen\""
log "passed"
