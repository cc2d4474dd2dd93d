#!/usr/bin/env bash
# Builds the Debian package sorvane_<version>_<arch>.deb from a clean copy of the sources.
# Usage: package.sh [FOLDER]   (default build-package/; the folder is emptied first)
# The package lands in FOLDER, its build tree in FOLDER/sorvane/.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh package

out=$(realpath -m "${1:-build-package}")
rm -rf "$out"
mkdir -p "$out/sorvane"
# Only what the build reads: the worktree's own build folders stay out of the package's.
cp -r CMakeLists.txt LICENSE README.md src data debian "$out/sorvane/"

cd "$out/sorvane"
dpkg-buildpackage --build=binary --no-sign --jobs="$(nproc)"
echo "Built $(ls "$out"/sorvane_*.deb)"
