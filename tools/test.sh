#!/usr/bin/env bash
# Installs what is missing, builds the program in build/ and runs every test.
# Each stage is a function; stages run in the order of the list at the bottom. Every stage runs,
# even after one has failed, except a stage whose build it needs has failed; the run ends with
# one summary of each stage's outcome and time, and a non-zero status when any stage failed.
# Independent tests run side by side (SORVANE_TEST_JOBS at a time, twice the processors unless
# set): the end-to-end tests spend most of their time waiting for a window or the minute to turn.
set -uo pipefail
cd "$(dirname "$0")/.."

jobs=${SORVANE_TEST_JOBS:-$(($(nproc) * 2))}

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

# Every test but the package's, which has a stage of its own below.
runTests() {
    ctest --test-dir build --output-on-failure -j"$jobs" -LE '^package$'
}

# The Debian package, built once from a clean copy of the sources, without its unit tests (the
# stage above ran them), then checked as installed: lintian, dpkg, the installed clock, and
# the package's own autopkgtest.
testPackage() {
    ctest --test-dir build --output-on-failure -L '^package$'
}

# The whole suite again, end-to-end tests included, built with AddressSanitizer and
# UndefinedBehaviorSanitizer in a build directory of its own. The package, built without them,
# is tested once above.
testWithSanitizers() {
    cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVANE_PACKAGE_TEST=OFF \
        -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
    cmake --build build-asan -j"$(nproc)"
    LSAN_OPTIONS="suppressions=$PWD/tests/common/lsan.supp:print_suppressions=0" UBSAN_OPTIONS="print_stacktrace=1" \
        ctest --test-dir build-asan --output-on-failure -j"$jobs"
}

# The settings file reader and the picture readers (the JPEG block reader, the PNG row reader, the
# WebP reader, the header checks, the loader as a whole and the HEIF reader) under libFuzzer, built with clang: the
# committed corpora once, then new inputs for a bounded time. SORVANE_FUZZ_SECONDS sets how long in
# all. A picture reader may allocate no more than the 64 MiB a picture may add, whatever size a
# file claims. Only the targets and the libraries under them are built.
fuzzReaders() {
    cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DSORVANE_FUZZ=ON -DSORVANE_E2E=OFF -DSORVANE_PACKAGE_TEST=OFF \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer"
    cmake --build build-fuzz -j"$(nproc)" --target fuzz_settings fuzz_jpegblockreader fuzz_pngrows fuzz_webp \
        fuzz_pictureheader fuzz_loadpicture fuzz_heifreader
    ctest --test-dir build-fuzz -L fuzz --output-on-failure
    # About two minutes in all, shared by the targets. A picture's bound is about a second of a
    # plain build's processor time and 64 MiB; the sanitizers make that a few seconds, the limit
    # per input here.
    local total=${SORVANE_FUZZ_SECONDS:-120}
    fuzzFor fuzz_settings $((total * 15 / 120)) -max_len=70000 -dict=tests/fuzz/settings.dict tests/fuzz/corpus
    fuzzFor fuzz_jpegblockreader $((total * 25 / 120)) -malloc_limit_mb=64 -max_len=20000 \
        -dict=tests/fuzz/jpeg.dict tests/fuzz/jpeg-corpus
    fuzzFor fuzz_pngrows $((total * 20 / 120)) -malloc_limit_mb=64 -max_len=20000 tests/fuzz/png-corpus
    fuzzFor fuzz_webp $((total * 15 / 120)) -malloc_limit_mb=64 -max_len=20000 tests/fuzz/webp-corpus
    fuzzFor fuzz_pictureheader $((total * 15 / 120)) -malloc_limit_mb=64 -max_len=20000 tests/fuzz/picture-corpus
    fuzzFor fuzz_loadpicture $((total * 30 / 120)) -malloc_limit_mb=64 -max_len=20000 tests/fuzz/picture-corpus
    # The AV1 decoder under libheif keeps a few bytes of a damaged file; HEVC and AV1 decoding
    # under the sanitizers is slower than the other readers.
    LSAN_OPTIONS="suppressions=$PWD/tests/common/lsan.supp:print_suppressions=0" fuzzTimeout=10 \
        fuzzFor fuzz_heifreader 20 -malloc_limit_mb=64 -max_len=20000 -dict=tests/fuzz/heif.dict tests/fuzz/heif-corpus
}

# Runs one fuzz target for some seconds from its corpus, new inputs going to a scratch folder;
# fuzzTimeout sets the seconds an input may take (5).
fuzzFor() {
    local target=$1 seconds=$2
    shift 2
    local found
    found=$(mktemp -d)
    echo "--- $target, $seconds s"
    "build-fuzz/tests/fuzz/$target" -max_total_time="$seconds" -timeout="${fuzzTimeout:-5}" -rss_limit_mb=1024 \
        -artifact_prefix=build-fuzz/ "$found" "$@"
    rm -rf "$found"
}

# Each stage, and the stage it needs to have passed (none: it needs only the sources).
stages=(
    installDependencies:
    checkFormatting:
    buildProgram:
    runTests:buildProgram
    testPackage:
    fuzzReaders:
    testWithSanitizers:
)

declare -A outcome
declare -A testsOf=([runTests]=build [testPackage]=build [fuzzReaders]=build-fuzz [testWithSanitizers]=build-asan)
summary=()
failed=0
runStart=$SECONDS
for entry in "${stages[@]}"; do
    stage=${entry%%:*}
    needs=${entry#*:}
    if [[ -n $needs && ${outcome[$needs]} != passed ]]; then
        outcome[$stage]=skipped
        summary+=("$(printf '%-20s skipped: %s did not pass' "$stage" "$needs")")
        failed=1
        continue
    fi
    echo "=== $stage"
    [[ -n ${testsOf[$stage]:-} ]] && rm -f "${testsOf[$stage]}/Testing/Temporary/LastTestsFailed.log"
    start=$SECONDS
    # A subshell of its own, so that the first failing command ends the stage and only the stage.
    (
        set -euo pipefail
        "$stage"
    )
    status=$?
    took=$((SECONDS - start))
    if ((status == 0)); then
        outcome[$stage]=passed
    else
        outcome[$stage]=failed
        failed=1
    fi
    summary+=("$(printf '%-20s %-7s %3d:%02d' "$stage" "${outcome[$stage]}" $((took / 60)) $((took % 60)))")
    # The tests that failed, as ctest noted them for the build the stage ran in.
    if ((status != 0)) && [[ -n ${testsOf[$stage]:-} ]]; then
        log=${testsOf[$stage]}/Testing/Temporary/LastTestsFailed.log
        [[ -f $log ]] && summary+=("$(sed 's/^[0-9]*:/    failed test: /' "$log")")
    fi
done

total=$((SECONDS - runStart))
echo "=== summary"
printf '%s\n' "${summary[@]}"
printf '%-20s %-7s %3d:%02d\n' "all stages" "$( ((failed)) && echo failed || echo passed)" $((total / 60)) $((total % 60))
((failed)) && echo "A failed test's output is above, in its stage; the end-to-end tests keep theirs in <build>/e2e-artifacts/." >&2
exit "$failed"
