#!/bin/bash
# A phone's kind of photograph: an HEIC whose colours are in Adobe RGB, chosen through the
# settings file, comes up in the photograph's box in its sRGB colours, the right way up.
# Usage: e2e_heic.sh SORVANE_BINARY ARTIFACT_FOLDER

. "$(dirname "$0")/lib.sh"

command -v heif-enc >/dev/null || fail "missing tool: heif-enc (tools/install-deps.sh installs it)"
start_display

folder=$(new_program_folder)
# Green above blue, in sRGB; stored in Adobe RGB, where the green's numbers are 106 178 72.
stored="$WORK/adobe.png"
"$IM_CONVERT" -size 64x48 xc:'rgb(20,60,220)' -fill 'rgb(40,180,60)' -draw 'rectangle 0,0 63,23' \
    -profile /usr/share/color/icc/sRGB.icc -profile /usr/share/color/icc/colord/AdobeRGB1998.icc "$stored" \
    || fail "ImageMagick could not make the test picture"
picture="$folder/phone photo.heic"
heif-enc -q 90 "$stored" -o "$picture" >"$ARTIFACTS/heif-enc.log" 2>&1 || fail "heif-enc could not write the HEIC"

write_settings "$folder/sorvane.dat" 14.25 True False False False 255 "$picture"
start_clock "$folder"

# Points of the stretched picture clear of the captions' letters.
photo_shown() {
    SHOT=$(screenshot heic) || return 1
    [ "$(count_near "$SHOT" 150 110 1 1 "40 180 60" 6)" -eq 1 ] && [ "$(count_near "$SHOT" 2 50 1 1 "40 180 60" 6)" -eq 1 ] \
        && [ "$(count_near "$SHOT" 150 130 1 1 "20 60 220" 6)" -eq 1 ] && [ "$(count_near "$SHOT" 2 238 1 1 "20 60 220" 6)" -eq 1 ]
}
wait_until "$WAIT_SECONDS" photo_shown \
    || fail "expected green (40 180 60) above blue (20 60 220); saw $(pixel_at "$SHOT" 150 110) above $(pixel_at "$SHOT" 150 130) (in $SHOT)"
log "the HEIC is shown upright in its sRGB colours"

close_window "$CLOCK_WINDOW"
expect_exit 0 "a close after the HEIC was shown"
[ "$(settings_line "$folder/sorvane.dat" 8)" = "$picture" ] || fail "expected the HEIC's path kept in the settings"
log "passed"
