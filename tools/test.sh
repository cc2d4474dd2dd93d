#!/usr/bin/env bash
# Installs what is missing, builds the program in build/ and runs every test.
# Each stage is a function; stages run in the order of the list at the bottom, and the first
# failure stops the run with a non-zero status.
set -euo pipefail
cd "$(dirname "$0")/.."

installDependencies() {
    bash tools/install-deps.sh build test
}

# The sources as .clang-format lays them out, by the formatter of Debian 12, so that every
# machine agrees on the layout.
checkFormatting() {
    local sources
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        sources=$(git ls-files '*.cpp' '*.h')
    else
        sources=$(find src tests bench -path '*/build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
    fi
    # shellcheck disable=SC2086
    clang-format-14 --dry-run -Werror $sources
}

buildProgram() {
    cmake -S . -B build
    cmake --build build -j"$(nproc)"
}

runTests() {
    ctest --test-dir build --output-on-failure
}

# The whole suite again, end-to-end tests included, built with AddressSanitizer and
# UndefinedBehaviorSanitizer in a build directory of its own. The package, built without them,
# is tested once above.
testWithSanitizers() {
    cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVANE_PACKAGE_TEST=OFF \
        -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
    cmake --build build-asan -j"$(nproc)"
    LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" UBSAN_OPTIONS="print_stacktrace=1" \
        ctest --test-dir build-asan --output-on-failure
}

# The settings file reader, the JPEG block reader and the HEIF reader under libFuzzer, built with
# clang: the committed corpora once, then new inputs for a bounded time, two fifths of it on the
# settings reader and 20 seconds on the HEIF reader. SORVANE_FUZZ_SECONDS sets how long in all.
# The picture readers may allocate no more than the 64 MiB a picture may add, whatever size a
# file claims.
fuzzReaders() {
    cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DSORVANE_FUZZ=ON -DSORVANE_E2E=OFF -DSORVANE_PACKAGE_TEST=OFF \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer"
    cmake --build build-fuzz -j"$(nproc)" --target fuzz_settings fuzz_jpegblockreader fuzz_heifreader
    ctest --test-dir build-fuzz -L fuzz --output-on-failure
    local total=${SORVANE_FUZZ_SECONDS:-95}
    local heifSeconds=20
    local settingsSeconds=$(((total - heifSeconds) * 2 / 5))
    local found
    found=$(mktemp -d)
    build-fuzz/tests/fuzz/fuzz_settings -max_total_time="$settingsSeconds" -timeout=5 \
        -rss_limit_mb=1024 -max_len=70000 -dict=tests/fuzz/settings.dict -artifact_prefix=build-fuzz/ \
        "$found" tests/fuzz/corpus
    rm -rf "$found"
    found=$(mktemp -d)
    build-fuzz/tests/fuzz/fuzz_jpegblockreader -max_total_time="$((total - heifSeconds - settingsSeconds))" -timeout=5 \
        -rss_limit_mb=1024 -malloc_limit_mb=64 -max_len=20000 -dict=tests/fuzz/jpeg.dict \
        -artifact_prefix=build-fuzz/ "$found" tests/fuzz/jpeg-corpus
    rm -rf "$found"
    found=$(mktemp -d)
    LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
        build-fuzz/tests/fuzz/fuzz_heifreader -max_total_time="$heifSeconds" -timeout=10 \
        -rss_limit_mb=1024 -malloc_limit_mb=64 -max_len=20000 -dict=tests/fuzz/heif.dict \
        -artifact_prefix=build-fuzz/ "$found" tests/fuzz/heif-corpus
    rm -rf "$found"
}

stages=(
    installDependencies
    checkFormatting
    buildProgram
    runTests
    fuzzReaders
    testWithSanitizers
)

for stage in "${stages[@]}"; do
    echo "=== $stage"
    "$stage"
done
