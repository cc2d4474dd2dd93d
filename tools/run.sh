#!/usr/bin/env bash
# Builds the program alone as Release in build-release/ and starts it, passing on any arguments.
# The packages are checked only the first time and after tools/install-deps.sh changes, and the
# build is configured only once: after that Ninja alone checks what to rebuild, and configures
# again by itself when a CMakeLists.txt has changed. Make would run every target's moc step on
# each start, which takes seconds on a busy machine.
# Standard output is the program's alone: what the set-up and the build say goes to standard error,
# so that `bash tools/run.sh --version` prints the version and nothing else.
set -euo pipefail
cd "$(dirname "$0")/.."
exec 3>&1 1>&2

mkdir -p build-release
stamp=build-release/.packages-checked
if [[ ! -f $stamp || tools/install-deps.sh -nt $stamp ]]; then
    bash tools/install-deps.sh build
    touch "$stamp"
fi
if ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' build-release/CMakeCache.txt 2>/dev/null; then
    # A folder configured for Make before is configured anew; the settings file beside the
    # program stays.
    rm -rf build-release/CMakeCache.txt build-release/CMakeFiles
    cmake -G Ninja -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
fi
ninja -C build-release sorvane
exec build-release/sorvane "$@" 1>&3 3>&-
