#!/usr/bin/env bash
# Installs what is missing, builds the program alone as Release in build-release/ and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh build
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build build-release -j"$(nproc)" --target sorvane
exec build-release/sorvane
