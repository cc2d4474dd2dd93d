#!/usr/bin/env bash
# Builds the program alone as Release in build-release/ and starts it, passing on any arguments.
# The packages are checked and the build configured only when they may have changed: the first
# time, and after tools/install-deps.sh changes. Otherwise the build tool alone checks what to
# rebuild (it configures again by itself when a CMakeLists.txt has changed).
set -euo pipefail
cd "$(dirname "$0")/.."

stamp=build-release/.packages-checked
if [[ ! -f build-release/CMakeCache.txt || ! -f $stamp || tools/install-deps.sh -nt $stamp ]]; then
    bash tools/install-deps.sh build
    cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
    touch "$stamp"
fi
cmake --build build-release -j"$(nproc)" --target sorvane
exec build-release/sorvane "$@"
