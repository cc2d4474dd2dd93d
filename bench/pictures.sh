#!/usr/bin/env bash
# Times the picture loader on 8000 × 6000 pictures in each format it reads, on 256-colour bitmaps
# and on files that ask for seconds of work, each in a process of its own so that the peak memory is
# the loads'. Usage: bench/pictures.sh [LABEL] [ROUNDS]
# PICTUREBENCH=path runs a picturebench built elsewhere (an older commit's, for a before figure),
# PICTURECOST=path a picturecost; HEIF_ONLY=1 gives the HEIF rows alone.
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
    # The HEIF rows alone need only the pictures they encode.
    [[ -n ${HEIF_ONLY:-} && $name != picture-*x*.png ]] && return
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
    [[ -n ${HEIF_ONLY:-} || -f $folder/$1 ]] || "$convert" "$base" -resize '1600x1200!' -colors 256 -type palette \
        -compress "$2" "BMP3:$folder/$1"
}
palette palette-1600x1200.bmp none
palette palette-rle-1600x1200.bmp RLE
# Files that ask for seconds of work: a PNG of 20000 x 20000 zeros (a zlib bomb of 390 KB) and a
# grey progressive JPEG at the block reader's cap whose DC comes in a first scan and 13 refinements.
[[ -n ${HEIF_ONLY:-} || -f $folder/zeros-20000x20000.png ]] || python3 - "$folder/zeros-20000x20000.png" <<'PY'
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
[[ -n ${HEIF_ONLY:-} || -f $folder/refined-progressive.jpg ]] || python3 - "$folder/refined-progressive.jpg" <<'PY'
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
# HEIC and AVIF as libheif's own encoder writes them, in one piece.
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

# A phone's 12 megapixels in one piece, HEIC and AVIF, and 48 in a grid of 512 × 512 tiles as a
# phone writes it: picturecost's load beside heif-convert's on the same file.
heif picture-4032x3024.heic 4032x3024
heif picture-4032x3024.avif 4032x3024 -p speed=8
grid=$folder/grid-8000x6000.heic
if [[ ! -f $grid ]]; then
    tiles=$(mktemp -d)
    "$convert" "$base" -crop 512x512 +repage -background black -extent 512x512 "$tiles/tile-%03d.png"
    for tile in "$tiles"/tile-*.png; do
        heif-enc -q 60 -p preset=ultrafast "$tile" -o "${tile%.png}.heic" >/dev/null
    done
    python3 - "$grid" 8000 6000 "$tiles"/tile-*.heic <<'PY'
import struct, sys
def box(kind, data):
    return struct.pack(">I", len(data) + 8) + kind + data
def boxes(data, start, end):
    while start + 8 <= end:
        size = struct.unpack(">I", data[start:start + 4])[0]
        yield data[start + 4:start + 8], start + 8, start + size
        start += size
out, width, height, names = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4:]
coded, config = [], None
for name in names:
    data = open(name, "rb").read()
    config = config or data[data.index(b"hvcC") - 4:][:struct.unpack(">I", data[data.index(b"hvcC") - 4:][:4])[0]]
    for kind, start, end in boxes(data, 0, len(data)):
        if kind == b"mdat":
            coded.append(data[start:end])
columns, rows = (width + 511) // 512, (height + 511) // 512
assert len(coded) == columns * rows
count = len(coded)
ipco = box(b"ipco", config + box(b"ispe", struct.pack(">III", 0, 512, 512)) + box(b"ispe", struct.pack(">III", 0, width, height)))
ipma = struct.pack(">II", 0, count + 1) + struct.pack(">HBB", 1, 1, 3)
infe = box(b"infe", struct.pack(">IHH", 0x02000000, 1, 0) + b"grid\0")
for item in range(2, count + 2):
    ipma += struct.pack(">HBBB", item, 2, 0x81, 2)
    infe += box(b"infe", struct.pack(">IHH", 0x02000001, item, 0) + b"hvc1\0")
description = struct.pack(">BBBBHH", 0, 0, rows - 1, columns - 1, width, height)
dimg = box(b"dimg", struct.pack(">HH", 1, count) + b"".join(struct.pack(">H", i) for i in range(2, count + 2)))
def meta(start):
    locations = struct.pack(">IBBH", 0x01000000, 0x44, 0, count + 1) + struct.pack(">HHHHII", 1, 1, 0, 1, 0, len(description))
    at = start
    for item, data in enumerate(coded, 2):
        locations += struct.pack(">HHHHII", item, 0, 0, 1, at, len(data))
        at += len(data)
    return box(b"meta", struct.pack(">I", 0) + box(b"hdlr", bytes(8) + b"pict" + bytes(13))
        + box(b"pitm", struct.pack(">IH", 0, 1)) + box(b"iinf", struct.pack(">IH", 0, count + 1) + infe)
        + box(b"iref", struct.pack(">I", 0) + dimg) + box(b"iprp", ipco + box(b"ipma", ipma))
        + box(b"idat", description) + box(b"iloc", locations))
head = box(b"ftyp", b"heic" + bytes(4) + b"mif1heic")
start = len(head) + len(meta(0)) + 8
open(out, "wb").write(head + meta(start) + box(b"mdat", b"".join(coded)))
PY
    rm -r "$tiles"
fi
picturecost=${PICTURECOST:-}
if [[ -z $picturecost ]]; then
    cmake --build "$build" -j2 --target picturecost >/dev/null
    picturecost=$build/tests/picture/picturecost
fi
heifRows() {
    echo "| picture | file | load: processor time, peak memory added, left resident | heif-convert: processor time, peak memory |"
    echo "|---|---|---|---|"
    heif-enc -q 60 "$folder/picture-2000x1500.png" -o "$folder/warm.heic" >/dev/null
    heif-enc -q 60 -A -p speed=8 "$folder/picture-2000x1500.png" -o "$folder/warm.avif" >/dev/null
    for name in picture-4032x3024.heic picture-4032x3024.avif grid-8000x6000.heic; do
        read -r cpu _ added outcome _ left < <("$picturecost" "$folder/$name" "$folder/warm.${name##*.}")
        read -r user system peak < <(/usr/bin/time -f "%U %S %M" heif-convert "$folder/$name" \
            "$folder/converted.y4m" 2>&1 >/dev/null | tail -n 1)
        echo "| $name | $(($(stat -c %s "$folder/$name") >> 10)) KiB | $outcome: $cpu ms, $((added >> 10)) MiB," \
            "$left KiB | $(python3 -c "print(round(($user + $system) * 1000))") ms, $((peak >> 10)) MiB |"
    done
    rm -f "$folder/converted.y4m"
}

out="$here/results/pictures-$label.md"
if [[ -n ${HEIF_ONLY:-} ]]; then
    {
        echo "# HEIF loads, $label ($(date -u +%Y-%m-%d), $(nproc) cores, shown at 321 × 241)"
        echo
        heifRows
    } | tee "$here/results/heif-$label.md"
    exit 0
fi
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
    echo
    heifRows
} | tee "$out"
