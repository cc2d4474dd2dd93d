#!/usr/bin/env bash
# Installs what the benchmark needs, builds the clock in Release and the helpers, and runs it.
# Extra arguments go to bench.py (see bench.py --help); the table lands in bench/results/latest.md.
# Then the launch to the first frame with the photograph (startpicture.py), in
# bench/results/start-picture.md.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")

packages=(cmake g++ pkg-config python3 qt6-base-dev libxcb1-dev libxcb-res0-dev
    xvfb x11-apps x11-utils imagemagick valgrind strace fonts-ipafont-gothic libjpeg-turbo-progs libheif-examples)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f '${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if ((${#missing[@]})); then
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S "$root" -B "$root/build-bench" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build-bench" -j2 --target sorvane framewatch
cmake -S "$here" -B "$here/build-helpers" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$here/build-helpers" -j2

python3 "$here/bench.py" --clock "$root/build-bench/sorvane" --helpers "$here/build-helpers" "$@"
exec python3 "$here/startpicture.py" --clock "$root/build-bench/sorvane" --helpers "$here/build-helpers" \
    --framewatch "$root/build-bench/tests/e2e/framewatch"
