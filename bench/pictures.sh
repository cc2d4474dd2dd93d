#!/usr/bin/env bash
# Times the picture loader on 8000 × 6000 pictures in each format it reads, each in a process of
# its own so that the peak memory is the loads'. Usage: bench/pictures.sh [LABEL] [ROUNDS]
# PICTUREBENCH=path runs a picturebench built elsewhere (an older commit's, for a before figure).
# The table lands in bench/results/pictures-LABEL.md; the pictures are made once in bench/pictures/.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
label=${1:-latest}
rounds=${2:-5}
folder="$here/pictures"
convert=/usr/bin/convert-im6.q16
[[ -x $convert ]] || convert=convert

build=${BUILD_DIR:-$root/build-bench}
bench=${PICTUREBENCH:-}
if [[ -z $bench ]]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" -j2 --target picturebench >/dev/null
    bench=$build/picturebench
fi

mkdir -p "$folder"
base="$folder/base.miff"
# Camera-like: a smooth plasma blown up, with sensor-like noise.
[[ -f $base ]] || "$convert" -size 800x600 plasma:fractal -blur 0x2 -resize '8000x6000!' \
    -attenuate 0.35 +noise Gaussian "$base"
make() {
    local name=$1
    shift
    [[ -f $folder/$name ]] || "$convert" "$base" "$@" "$folder/$name"
}
make progressive.jpg -quality 88 -sampling-factor 2x2 -interlace JPEG
make baseline.jpg -quality 88 -sampling-factor 2x2 -interlace none
make picture.png -depth 8
make picture.gif -depth 8
make picture.bmp -depth 8 -type truecolor
# Qt refuses GIFs and bitmaps of 48 megapixels (over its 128 MiB allocation limit): 12 megapixels too.
make picture-4000x3000.gif -resize 4000x3000 -depth 8
make picture-4000x3000.bmp -resize 4000x3000 -depth 8 -type truecolor
# A camera's Adobe RGB JPEG, converted to sRGB at the size shown.
make adobe-rgb.jpg -quality 88 -sampling-factor 2x2 -profile /usr/share/color/icc/sRGB.icc \
    -profile /usr/share/color/icc/colord/AdobeRGB1998.icc
# HEIC and AVIF as libheif's own encoder writes them, in one piece: 3 megapixels load, 12 are
# refused from their boxes (libheif's decode alone would add some 75 MiB).
heif() {
    local name=$1 size=$2
    shift 2
    [[ -f $folder/$name ]] && return
    make "picture-$size.png" -resize "$size!" -depth 8
    heif-enc -q 60 "$@" "$folder/picture-$size.png" -o "$folder/$name" >/dev/null
}
heif picture-2000x1500.heic 2000x1500
heif picture-2000x1500.avif 2000x1500 -p speed=8
heif picture-4000x3000.heic 4000x3000

out="$here/results/pictures-$label.md"
{
    echo "# Picture loads, $label ($(date -u +%Y-%m-%d), $(nproc) cores, Release, shown at 321 × 241)"
    echo
    echo "| picture (8000 × 6000 unless named) | file | median load | all loads (ms) | peak memory added |"
    echo "|---|---|---|---|---|"
    for name in progressive.jpg baseline.jpg picture.png picture.gif picture.bmp \
        picture-4000x3000.gif picture-4000x3000.bmp adobe-rgb.jpg \
        picture-2000x1500.heic picture-2000x1500.avif picture-4000x3000.heic; do
        if ! result=$("$bench" "$folder/$name" "$rounds" 2>&1 | tail -n 1) \
            || [[ $result != "{"* ]]; then
            echo "| $name | $(stat -c %s "$folder/$name" | numfmt --to=iec-i) | refused: $result | | |"
            continue
        fi
        python3 - "$name" "$(stat -c %s "$folder/$name")" "$result" <<'PY'
import json, statistics, sys
name, size, result = sys.argv[1], int(sys.argv[2]), json.loads(sys.argv[3])
times = result["times_ms"]
print(f"| {name} | {size / 2**20:.1f} MiB | {statistics.median(times):.0f} ms | "
      f"{', '.join(f'{t:.0f}' for t in times)} | {result['added_kib'] / 1024:.1f} MiB |")
PY
    done
} | tee "$out"
