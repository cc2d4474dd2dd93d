#!/bin/bash
# The window keeps its layout in inches on a screen of another resolution: the desktop's
# Xft.dpi, with Qt's own scaling off, with its default scaling and with its scale rounded up.
# The window and its caption boxes grow with the captions' letters: the time is read whole, the date
# from its box's first line.
# Usage: e2e_resolution.sh SORVANE_BINARY ARTIFACT_FOLDER

. "$(dirname "$0")/lib.sh"

command -v xrdb >/dev/null || fail "missing tool: xrdb (tools/install-deps.sh installs it)"
start_display

# read_line FILE X Y W H CHARACTERS PATTERN: the one line of text in a box of a screenshot, read as
# the characters it can hold and enlarged two, three and four times: the first reading that
# matches the pattern (an extended regular expression), else the last. The captions' font slashes
# its zero, which may read as "@", and tesseract drops it now and then at one size or another.
read_line() {
    local scale text
    for scale in 200 300 400; do
        text=$("$IM_CONVERT" "$1" -crop "${4}x${5}+${2}+${3}" +repage -resize "$scale%" -colorspace Gray png:- \
            | tesseract - - --psm 7 -c tessedit_char_whitelist="$6" 2>/dev/null \
            | tr -s ' \n' '  ' | sed 's/^ //; s/ $//; s/@/0/g')
        [[ $text =~ $7 ]] && break
    done
    echo "$text"
}

# check_resolution NAME XFT_DPI "WIDTHxHEIGHT" "TIME BOX" "DATE BOX" [VARIABLE=VALUE...]: starts the
# clock at the resolution, with the environment given, and checks its size and its captions.
check_resolution() {
    local name=$1 dpi=$2 expected_size=$3
    local -a time_box=($4) date_box=($5)
    shift 5
    log "$name"
    echo "Xft.dpi: $dpi" | xrdb -nocpp -merge || fail "xrdb could not set Xft.dpi on $DISPLAY"
    local folder
    folder=$(new_program_folder)
    # Exported for this case only.
    local -x "$@"
    start_clock "$folder"

    local size
    size=$(xwininfo -id "$CLOCK_WINDOW" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
    [ "$size" = "$expected_size" ] || fail "$name: expected a client area of $expected_size, saw $size"
    local width=${size%x*} height=${size#*x}

    local shot background time_ink date_ink all_ink time_text date_text
    captions_read() {
        shot=$(screenshot "$name") || return 1
        background=$(pixel_at "$shot" $((width - 1)) $((height - 1)))
        time_ink=$((time_box[2] * time_box[3] - $(count_near "$shot" "${time_box[@]}" "$background" 0)))
        date_ink=$((date_box[2] * date_box[3] - $(count_near "$shot" "${date_box[@]}" "$background" 0)))
        all_ink=$((width * height - $(count_near "$shot" 0 0 "$width" "$height" "$background" 0)))
        local whole_time='^(AM|PM) (0[1-9]|1[0-2]):[0-5][0-9]$' today="^$(date +%Y-%m-%d)"
        time_text=$(read_line "$shot" "${time_box[@]}" "AMP0123456789:@ " "$whole_time")
        # The date's first line: a longer weekday name goes on in a second line, which the box's
        # bottom edge cuts off (20 of the box's 33 rows hold the first).
        date_text=$(read_line "$shot" "${date_box[@]:0:3}" $((date_box[3] * 20 / 33)) \
            "0123456789@- ADFMSTWadeinorstuhy" "$today")
        [[ $time_text =~ $whole_time ]] && [[ $date_text =~ $today ]]
    }
    wait_until "$WAIT_SECONDS" captions_read \
        || fail "$name: expected the whole time and date in their boxes; read \"$time_text\" and \"$date_text\" (in $shot)"
    # With no picture every pixel outside the caption boxes is the background.
    [ $((time_ink + date_ink)) -eq "$all_ink" ] \
        || fail "$name: expected letters only inside the caption boxes; $((all_ink - time_ink - date_ink)) pixels outside (in $shot)"
    log "$name: $size, read \"$time_text\" and \"$date_text\""

    close_window "$CLOCK_WINDOW"
    expect_exit 0 "a close at $name"
}

check_resolution "192 dpi unscaled" 192 644x484 "368 16 274 66" "16 16 338 66" QT_ENABLE_HIGHDPI_SCALING=0
check_resolution "192 dpi scaled by Qt" 192 644x484 "368 16 274 66" "16 16 338 66" QT_ENABLE_HIGHDPI_SCALING=1
# Qt rounds 1.5 up to a scale of 2 and lowers the dots per inch the layout and letters use to 72.
check_resolution "144 dpi rounded up" 144 484x364 "276 12 206 50" "12 12 254 50" \
    QT_ENABLE_HIGHDPI_SCALING=1 QT_SCALE_FACTOR_ROUNDING_POLICY=Round
check_resolution "96 dpi" 96 322x242 "184 8 137 33" "8 8 169 33" QT_ENABLE_HIGHDPI_SCALING=1
log "passed"
