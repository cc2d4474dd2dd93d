#!/usr/bin/env bash
# Installs what is missing, builds the program in build/ and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh build
cmake -S . -B build
cmake --build build -j"$(nproc)"
exec build/sorvane
