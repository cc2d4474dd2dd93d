#!/usr/bin/env bash
# Renders the icon PNGs under data/icons/hicolor from their drawings. The PNGs are committed,
# so the build never runs this; run it after changing a drawing.
# Needs rsvg-convert (librsvg2-bin) and ImageMagick's convert (imagemagick).
set -euo pipefail
cd "$(dirname "$0")/.."

appId=io.github.sorvane.Sorvane
icons=data/icons

png() {
    local size=$1
    mkdir -p "$icons/hicolor/${size}x${size}/apps"
    echo "$icons/hicolor/${size}x${size}/apps/$appId.png"
}

# The small sizes are pixel art; scaling the large drawing down would blur them.
for size in 16 32; do
    convert "$icons/sorvane-$size.xpm" -strip -define png:exclude-chunks=date,time PNG32:"$(png "$size")"
done
for size in 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" "$icons/sorvane.svg" --output "$(png "$size")"
done
