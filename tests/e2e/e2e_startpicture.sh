#!/bin/bash
# The start with a picture in the settings, watched from launch in screenshots taken as fast as
# the X server gives them. A camera's 24-megapixel JPEG: the first frame that shows the window
# already shows the photograph, on the first start and on the next, which reads it from the cache.
# The same on a screen of twice the resolution, by Qt's scale factor or by the X resources' Xft.dpi,
# where the picture started before the window must be decoded at the window's own size.
# A picture that takes longer to decode than the window waits for: the window shows and its time
# ticks over the empty box, and the photograph follows.
# Each start opens the settings file once.
# Usage: e2e_startpicture.sh SORVANE_BINARY ARTIFACT_FOLDER photograph|photograph_scale2|photograph_xft192|slow FRAMEWATCH

. "$(dirname "$0")/lib.sh"

CASE=${3:?photograph or slow}
FRAMEWATCH=${4:?the framewatch binary}
READ_FRAMES="python3 $(dirname "$0")/framecapture.py"
COUNT_OPENS="python3 $(dirname "$0")/opencount.py"
start_display
folder=$(new_program_folder)
export XDG_CACHE_HOME="$WORK/cache"

# Device pixels to each of the window's own, and what makes them so.
SCALE=1
CLOCK_ENV=(env)
case $CASE in
photograph_scale2)
    SCALE=2
    CLOCK_ENV=(env QT_SCALE_FACTOR=2)
    ;;
photograph_xft192)
    SCALE=2
    printf 'Xft.dpi:\t192\n' | xrdb -nocpp -merge || fail "could not set Xft.dpi"
    ;;
esac

case $CASE in
photograph*)
    picture="$WORK/camera.jpg"
    # A grain enlarged from a quarter's size: as costly to decode as a camera's photograph, and
    # quicker to make.
    "$IM_CONVERT" -size 1500x1000 gradient:'rgb(200,40,40)'-'rgb(40,40,200)' -attenuate 0.6 +noise Gaussian \
        -filter Triangle -resize '6000x4000!' -quality 92 "$picture" \
        || fail "ImageMagick could not make the 24-megapixel JPEG"
    ;;
slow)
    # 8000 x 6000 at 16 bits a channel: about a second of decoding, as large as a picture may be.
    picture="$WORK/raw 48mp.png"
    python3 - "$picture" <<'PY' || fail "could not write the 48-megapixel PNG"
import struct, sys, zlib
width, height = 8000, 6000
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
with open(sys.argv[1], "wb") as out:
    out.write(b"\x89PNG\r\n\x1a\n")
    out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 16, 2, 0, 0, 0)))
    row = b"\x00" + b"".join(struct.pack(">HHH", 0x1000 + x % 16, 0x8000 + x % 8, 0x1000) for x in range(width))
    packer = zlib.compressobj(6)
    out.write(chunk(b"IDAT", b"".join(packer.compress(row) for _ in range(height)) + packer.flush()))
    out.write(chunk(b"IEND", b""))
PY
    ;;
*) fail "unknown case $CASE" ;;
esac
write_settings "$folder/sorvane.dat" 14.25 True False False False 255 "$picture"

# Client points at 96 dots per inch, in device pixels at the scale: four of the photograph clear of
# the captions, the uncovered right-most column (the face colour once the window is painted), and
# Label1's box, where the time is drawn in red.
scaled() {
    local IFS=, numbers=() number
    for number in $1; do
        numbers+=($((number * SCALE)))
    done
    echo "${numbers[*]}"
}
PHOTO_POINTS=$(for point in 40,120 160,150 280,200 100,230; do scaled $point; done | tr '\n' ' ')
EDGE_POINT=$(scaled 321,120)
TIME_BOX=$(scaled 184,8,137,33)

near() { # near "r/g/b" "r g b" TOLERANCE
    local IFS=/ a b
    read -r -a a <<<"$1"
    IFS=' ' read -r -a b <<<"$2"
    for i in 0 1 2; do
        local d=$((a[i] - b[i]))
        [ "${d#-}" -le "$3" ] || return 1
    done
}

# launch NAME: starts the clock with frames taken from before its launch until its photograph
# shows; leaves the frames' readings in $WORK/NAME.cells, one frame a line, and sets FACE and PHOTO
# to the face colour and the photograph's colours at the points, from the window as last shown.
launch() {
    local name=$1 left top
    rm -f "$WORK/stop"
    "$FRAMEWATCH" "$WORK/$name.frames" "$WORK/stop" 100000 &
    local capturing=$!
    wait_until "$WAIT_SECONDS" test -e "$WORK/$name.frames.started" || fail "no frame could be taken"
    $COUNT_OPENS "$folder/sorvane.dat" >"$WORK/$name.opens" &
    local counting=$!
    wait_until "$WAIT_SECONDS" grep -q watching "$WORK/$name.opens" || fail "the settings file's opens cannot be counted"
    start_clock "$folder" "${CLOCK_ENV[@]}"
    photo_shown() {
        SHOT=$(screenshot "$name") || return 1
        FACE=$(pixel_at "$SHOT" ${EDGE_POINT/,/ })
        PHOTO=()
        local point
        for point in $PHOTO_POINTS; do
            PHOTO+=("$(pixel_at "$SHOT" ${point/,/ })")
        done
        ! near "${PHOTO[0]// //}" "$FACE" 40 && ! near "${PHOTO[3]// //}" "$FACE" 40
    }
    wait_until "$WAIT_SECONDS" photo_shown || fail "expected the photograph in the window (see $SHOT)"
    touch "$WORK/stop"
    wait "$capturing" || fail "the frames could not be taken"
    # The start reads the settings once, for the picture started early and for the window alike.
    kill -TERM "$counting"
    wait "$counting" || fail "the settings file's opens could not be counted"
    local opens
    opens=$(tail -n 1 "$WORK/$name.opens")
    [ "$opens" = 1 ] || fail "$name: the start opened the settings file $opens times, expected once"
    left=$(xwininfo -id "$CLOCK_WINDOW" | awk '/Absolute upper-left X/ { print $NF }')
    top=$(xwininfo -id "$CLOCK_WINDOW" | awk '/Absolute upper-left Y/ { print $NF }')
    # shellcheck disable=SC2086
    $READ_FRAMES "$WORK/$name.frames" "$left" "$top" $EDGE_POINT $PHOTO_POINTS $TIME_BOX >"$WORK/$name.cells" \
        || fail "the frames could not be read"
    rm -f "$WORK/$name.frames"
    log "$name: $(wc -l <"$WORK/$name.cells") different frames from launch to the photograph"
}

# Whether a frame's cells show the window: its uncovered column in the face colour.
window_in() { near "$1" "$FACE" 6; }
photo_in() {
    local i
    for i in 0 1 2 3; do
        near "${cells[i + 1]}" "${PHOTO[i]}" 12 || return 1
    done
}
face_in() {
    local i
    for i in 1 2 3 4; do
        near "${cells[i]}" "$FACE" 6 || return 1
    done
}

case $CASE in
photograph*)
    for start in first second; do
        launch "$start"
        shown=0 frame=0
        while read -r -a cells; do
            frame=$((frame + 1))
            window_in "${cells[0]}" || continue
            shown=$((shown + 1))
            photo_in || fail "$start start: frame $frame shows the window without its photograph (${cells[*]}; photograph ${PHOTO[*]})"
        done <"$WORK/$start.cells"
        [ "$shown" -gt 0 ] || fail "$start start: no frame showed the window"
        log "$start start: the window shows its photograph from its first frame on ($shown frames)"
        # The HEIF reader and its codecs are loaded only for a HEIF picture.
        ! grep -q 'libheif\|sorvane_heif' "/proc/$CLOCK_PID/maps" \
            || fail "$start start: a JPEG's start maps the HEIF reader: $(grep -o '/[^ ]*heif[^ ]*' "/proc/$CLOCK_PID/maps" | sort -u)"
        close_window "$CLOCK_WINDOW"
        expect_exit 0 "a close after the $start start"
        [ "$(find "$XDG_CACHE_HOME/sorvane" -type f | wc -l)" -eq 1 ] \
            || fail "expected one picture kept in the cache, found: $(ls -a "$XDG_CACHE_HOME/sorvane")"
    done
    ;;
slow)
    launch slow
    ticking=0
    while read -r -a cells; do
        window_in "${cells[0]}" && face_in && [ "${cells[5]}" -gt 20 ] && ticking=$((ticking + 1))
    done <"$WORK/slow.cells"
    [ "$ticking" -gt 0 ] \
        || fail "expected the window shown with its time before the photograph came; frames: $(tr '\n' ';' <"$WORK/slow.cells" | head -c 2000)"
    log "the window showed its time over the empty box in $ticking frames, then the photograph"
    close_window "$CLOCK_WINDOW"
    expect_exit 0 "a close after the slow picture"
    ;;
esac
log "passed"
