#!/usr/bin/env bash
# Builds the Debian package sorvane_<version>_<arch>.deb from a clean copy of the sources.
# Usage: package.sh [FOLDER]   (default build-package/; a new or empty folder, or an earlier one)
# The package lands in FOLDER, its build tree in FOLDER/sorvane/.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh package

out=$(realpath -m "${1:-build-package}")
# The folder is emptied, so it must be new, empty or an earlier package folder.
if [[ $PWD/ == "${out%/}"/* ]] \
    || [[ -e $out && ! -f $out/sorvane/debian/rules && -n $(ls -A "$out" 2>/dev/null) ]]; then
    echo "package.sh: $out holds other files; give a folder of its own, such as build-package" >&2
    exit 2
fi
rm -rf "$out"
mkdir -p "$out/sorvane"
# Only what the build and its unit tests read: the worktree's own build folders stay out of the
# package's.
cp -r CMakeLists.txt LICENSE README.md src data debian translations tests "$out/sorvane/"

cd "$out/sorvane"
dpkg-buildpackage --build=binary --no-sign --jobs="$(nproc)"
echo "Built $(ls "$out"/sorvane_*.deb)"
