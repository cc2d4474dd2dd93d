#!/usr/bin/env bash
# Installs what is missing, builds the program in build/ and runs every test.
# Each stage is a function; stages run in the order of the list at the bottom, and the first
# failure stops the run with a non-zero status.
set -euo pipefail
cd "$(dirname "$0")/.."

installDependencies() {
    bash tools/install-deps.sh build test
}

buildProgram() {
    cmake -S . -B build
    cmake --build build -j"$(nproc)"
}

runTests() {
    ctest --test-dir build --output-on-failure
}

stages=(
    installDependencies
    buildProgram
    runTests
)

for stage in "${stages[@]}"; do
    echo "=== $stage"
    "$stage"
done
