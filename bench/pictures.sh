#!/usr/bin/env bash
# Times the picture loader on 8000 × 6000 pictures in each format it reads, on 256-colour bitmaps
# and on files that ask for seconds of work, each in a process of its own so that the peak memory is
# the loads'. Usage: bench/pictures.sh [LABEL] [ROUNDS]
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
# 256 colours, as stored and in runs (RLE8): their decoder reads a byte at a time.
palette() {
    [[ -f $folder/$1 ]] || "$convert" "$base" -resize '1600x1200!' -colors 256 -type palette \
        -compress "$2" "BMP3:$folder/$1"
}
palette palette-1600x1200.bmp none
palette palette-rle-1600x1200.bmp RLE
# Files that ask for seconds of work: a PNG of 20000 x 20000 zeros (a zlib bomb of 390 KB) and a
# grey progressive JPEG at the block reader's cap whose DC comes in a first scan and 13 refinements.
[[ -f $folder/zeros-20000x20000.png ]] || python3 - "$folder/zeros-20000x20000.png" <<'PY'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
width = height = 20000
deflater, data = zlib.compressobj(9), b""
row = bytes(width + 1)
for _ in range(height):
    data += deflater.compress(row)
data += deflater.flush()
header = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)
open(sys.argv[1], "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data) + chunk(b"IEND", b""))
PY
[[ -f $folder/refined-progressive.jpg ]] || python3 - "$folder/refined-progressive.jpg" <<'PY'
import struct, sys
def segment(code, payload):
    return bytes([0xFF, code]) + struct.pack(">H", len(payload) + 2) + payload
width, height = 65000, 32000
blocks = ((width + 7) // 8) * ((height + 7) // 8)
scan = bytes((blocks + 7) // 8)
with open(sys.argv[1], "wb") as out:
    out.write(b"\xFF\xD8" + segment(0xDB, bytes(1) + bytes([1]) * 64))
    out.write(segment(0xC2, bytes([8]) + struct.pack(">HH", height, width) + bytes([1, 1, 0x11, 0])))
    out.write(segment(0xC4, bytes([0, 1]) + bytes(15) + bytes([0])))
    for approximation in [13] + [(bit + 1) << 4 | bit for bit in range(12, -1, -1)]:
        out.write(segment(0xDA, bytes([1, 1, 0, 0, 0, approximation])) + scan)
    out.write(b"\xFF\xD9")
PY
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
        picture-4000x3000.gif picture-4000x3000.bmp palette-1600x1200.bmp palette-rle-1600x1200.bmp \
        zeros-20000x20000.png refined-progressive.jpg adobe-rgb.jpg \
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
