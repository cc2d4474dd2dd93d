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

# Ninja, and debug information as line tables only: enough for a failing test's backtrace, and
# a third less to compile. A build/ that Make configured before is configured anew.
# Each library's sources are compiled as one (a unity build): Qt's headers are read once a
# library, not once a file, for a quarter to two fifths less processor time. The package builds
# them one by one, so a source that leans on another's includes still fails there.
buildProgram() {
    configureWithNinja build -DCMAKE_UNITY_BUILD=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
    cmake --build build
}

# Every test but the package's, which has a stage of its own below.
runTests() {
    ctest --test-dir build --output-on-failure -j"$jobs" -LE '^package$'
}

# The Debian package, built once from a clean copy of the sources, without its unit tests (the
# stages here run them), then checked as installed: lintian, dpkg, the installed clock, and the
# package's own autopkgtest. It needs no build of ours, so it runs beside the tests, which spend
# most of their time waiting for a window or the minute to turn.
testPackage() {
    bash tests/package/check_package.sh . build/package build/e2e-artifacts
}

# The program, its tests and the fuzz targets once more, with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, in a build directory of their own. The package, built without
# them, is tested once above. Optimised lightly, as the sanitizers' own advice goes: clang compiles
# this in under half the time gcc takes, and the fuzz targets need clang anyway.
buildWithSanitizers() {
    configureWithNinja build-asan -DCMAKE_CXX_COMPILER=clang++ -DSORVANE_PACKAGE_TEST=OFF -DSORVANE_FUZZ=ON \
        -DCMAKE_UNITY_BUILD=ON \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
        -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
    cmake --build build-asan
}

# The whole suite again, end-to-end tests and the fuzz targets' corpora included, under the
# sanitizers.
testWithSanitizers() {
    LSAN_OPTIONS="suppressions=$PWD/tests/common/lsan.supp:print_suppressions=0" UBSAN_OPTIONS="print_stacktrace=1" \
        ctest --test-dir build-asan --output-on-failure -j"$jobs"
}

# The settings file reader and the picture readers (the JPEG block reader, the PNG row reader, the
# WebP reader, the header checks, the loader as a whole and the HEIF reader) under libFuzzer: a set
# number of new inputs a target, made from its committed corpus (which the stage above reads once)
# from a set seed, one target at a time beside the sanitized tests. A busy or slow machine does the
# same amount of searching, only later. The inputs made are much the same from run to run, not
# all the same: what a run covers also hangs on things outside the seed, Qt's hash seed among
# them. SORVANE_FUZZ_SEED sets another seed and
# SORVANE_FUZZ_PERCENT scales the counts, for a longer search by hand. A picture reader may
# allocate no more than the 64 MiB a picture may add, and take no more processor time an input
# than each target says, whatever a file claims.
fuzzReaders() {
    # About two minutes in all, run alone on an idle machine of two processors.
    fuzzFor fuzz_settings 18000 tests/fuzz/corpus -max_len=70000 -dict=tests/fuzz/settings.dict
    fuzzFor fuzz_jpegblockreader 70000 tests/fuzz/jpeg-corpus -malloc_limit_mb=64 -max_len=20000 \
        -dict=tests/fuzz/jpeg.dict
    fuzzFor fuzz_pngrows 30000 tests/fuzz/png-corpus -malloc_limit_mb=64 -max_len=20000
    fuzzFor fuzz_webp 400000 tests/fuzz/webp-corpus -malloc_limit_mb=64 -max_len=20000
    fuzzFor fuzz_pictureheader 250000 tests/fuzz/picture-corpus -malloc_limit_mb=64 -max_len=20000
    fuzzFor fuzz_loadpicture 30000 tests/fuzz/picture-corpus -malloc_limit_mb=64 -max_len=20000
    # The AV1 decoder under libheif keeps a few bytes of a damaged file.
    LSAN_OPTIONS="suppressions=$PWD/tests/common/lsan.supp:print_suppressions=0" \
        fuzzFor fuzz_heifreader 30000 tests/fuzz/heif-corpus -malloc_limit_mb=64 -max_len=20000 \
        -dict=tests/fuzz/heif.dict
}

# Runs one fuzz target for a number of inputs from its corpus, new inputs going to a scratch
# folder. The corpus is given as a list of its files between commas, in the order of their names:
# a folder's order differs from one file system to the next and, with it, every input made after.
# libFuzzer's own time limit an input is on the wall clock: it is left to a hang, the targets
# bounding their processor time themselves.
fuzzFor() {
    local target=$1 runs=$2 corpus=$3
    shift 3
    runs=$((runs * ${SORVANE_FUZZ_PERCENT:-100} / 100))
    local found
    found=$(mktemp -d)
    find "$corpus" -type f | LC_ALL=C sort | paste -sd, - | tr -d '\n' >"$found.inputs"
    echo "--- $target, $runs inputs from seed ${SORVANE_FUZZ_SEED:-1}"
    local status=0
    "build-asan/tests/fuzz/$target" -runs="$runs" -seed="${SORVANE_FUZZ_SEED:-1}" -seed_inputs="@$found.inputs" \
        -timeout=300 -rss_limit_mb=1024 -artifact_prefix=build-asan/ "$found" "$@" || status=$?
    rm -rf "$found" "$found.inputs"
    return $status
}

# Configures a build folder for Ninja with the given options; one that another generator
# configured is configured anew, its build products left to be rebuilt.
configureWithNinja() {
    local folder=$1
    shift
    if [[ -f $folder/CMakeCache.txt ]] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$folder/CMakeCache.txt"; then
        rm -rf "$folder/CMakeCache.txt" "$folder/CMakeFiles"
    fi
    cmake -S . -B "$folder" -G Ninja "$@"
}

# Each stage, the stage it needs to have passed (none: it needs only the sources), and "beside"
# for a stage that runs in the background beside the ones after it; its output is shown when it
# ends. A stage that needs one running beside waits for it.
stages=(
    installDependencies
    checkFormatting
    buildProgram
    testPackage::beside
    runTests:buildProgram
    buildWithSanitizers
    fuzzReaders:buildWithSanitizers:beside
    testWithSanitizers:buildWithSanitizers
)

# The build each stage runs ctest in, for the names of the tests that failed.
declare -A testsOf=([runTests]=build [testWithSanitizers]=build-asan)
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
declare -A besidePid

# Runs a stage in a subshell of its own, so that the first failing command ends the stage and only
# the stage; notes its status and time.
runStage() {
    local stage=$1 start=$SECONDS status
    [[ -n ${testsOf[$stage]:-} ]] && rm -f "${testsOf[$stage]}/Testing/Temporary/LastTestsFailed.log"
    (
        set -euo pipefail
        "$stage"
    )
    status=$?
    echo "$status $((SECONDS - start))" >"$results/$stage"
}

# Waits for a stage running beside the others, then shows its output.
waitBeside() {
    local stage=$1
    [[ -n ${besidePid[$stage]:-} ]] || return 0
    wait "${besidePid[$stage]}"
    unset "besidePid[$stage]"
    echo "=== $stage (ran beside the stages above; its output)"
    cat "$results/$stage.log"
}

runStart=$SECONDS
for entry in "${stages[@]}"; do
    IFS=: read -r stage needs mode <<<"$entry"
    if [[ -n $needs ]]; then
        waitBeside "$needs"
        if [[ $(cut -d' ' -f1 "$results/$needs" 2>/dev/null) != 0 ]]; then
            echo "skipped $needs" >"$results/$stage"
            continue
        fi
    fi
    if [[ $mode == beside ]]; then
        echo "=== $stage (beside the stages below; its output comes when it ends)"
        runStage "$stage" >"$results/$stage.log" 2>&1 &
        besidePid[$stage]=$!
    else
        echo "=== $stage"
        runStage "$stage"
    fi
done
for stage in "${!besidePid[@]}"; do
    waitBeside "$stage"
done

total=$((SECONDS - runStart))
failed=0
echo "=== summary"
for entry in "${stages[@]}"; do
    stage=${entry%%:*}
    read -r status took <"$results/$stage"
    if [[ $status == skipped ]]; then
        printf '%-20s skipped: %s did not pass\n' "$stage" "$took"
        failed=1
        continue
    fi
    outcome=passed
    ((status == 0)) || { outcome=failed; failed=1; }
    printf '%-20s %-7s %3d:%02d\n' "$stage" "$outcome" $((took / 60)) $((took % 60))
    # The tests that failed, as ctest noted them for the build the stage ran in.
    log=${testsOf[$stage]:-none}/Testing/Temporary/LastTestsFailed.log
    ((status != 0)) && [[ -f $log ]] && sed 's/^[0-9]*:/    failed test: /' "$log"
done
printf '%-20s %-7s %3d:%02d\n' "all stages" "$( ((failed)) && echo failed || echo passed)" $((total / 60)) $((total % 60))
((failed)) && echo "A failed test's output is above, in its stage; the end-to-end tests keep theirs in <build>/e2e-artifacts/." >&2
exit "$failed"
