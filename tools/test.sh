#!/usr/bin/env bash
# Installs what is missing, builds the program in build/ and runs every test.
# Each stage is a function; stages run in the order of the list at the bottom. Every stage runs,
# even after one has failed, except a stage whose build it needs has failed; the run ends with
# one summary of each stage's outcome and time, and a non-zero status when any stage failed.
# Usage: tools/test.sh [-v]   (-v: every stage's whole output in the terminal, not only in its log)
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
# this in under half the time gcc takes, and the fuzz targets need clang anyway. It is built beside
# the plain build's tests, at a lower priority than theirs: those wait for windows and minutes
# more than they compute.
buildWithSanitizers() {
    configureWithNinja build-asan -DCMAKE_CXX_COMPILER=clang++ -DSORVANE_PACKAGE_TEST=OFF -DSORVANE_FUZZ=ON \
        -DCMAKE_UNITY_BUILD=ON \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
        -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
    nice -n 10 cmake --build build-asan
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
# configured is configured anew, its build products left to be rebuilt. Compiles go through
# ccache, its paths taken from the clone's root, so a second clone on the same machine (a
# developer's next one, CI's) compiles only what differs. Links go through lld, which links a
# test program in a fifth of the processor time of the default linker: with some ninety programs
# a build, linking was most of a build whose compiles ccache had.
configureWithNinja() {
    local folder=$1
    shift
    if [[ -f $folder/CMakeCache.txt ]] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$folder/CMakeCache.txt"; then
        rm -rf "$folder/CMakeCache.txt" "$folder/CMakeFiles"
    fi
    cmake -S . -B "$folder" -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
        -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld \
        -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld "$@"
}
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1

# Each stage, the stage it needs to have passed (none: it needs only the sources), and "beside"
# for a stage that runs in the background beside the ones after it; its output is shown when it
# ends. A stage that needs one running beside waits for it.
stages=(
    installDependencies
    checkFormatting
    buildProgram
    testPackage::beside
    buildWithSanitizers::beside
    runTests:buildProgram
    fuzzReaders:buildWithSanitizers:beside
    testWithSanitizers:buildWithSanitizers
)

# The build each stage runs ctest in, for the names of the tests that failed and their count.
declare -A testsOf=([runTests]=build [testWithSanitizers]=build-asan)
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
declare -A besidePid

# Every stage's output goes to a log of its own, and the terminal gets a line as each stage starts
# and ends: a run that passes is read at a glance, and a failure's first lines are not lost among
# the build's and the fuzzer's. With -v (or SORVANE_TEST_VERBOSE=1) the terminal gets all of it too.
verbose=${SORVANE_TEST_VERBOSE:-0}
for argument in "$@"; do
    case $argument in
        -v | --verbose) verbose=1 ;;
        *) echo "tools/test.sh: unknown argument '$argument' (use -v for the stages' whole output)" >&2; exit 2 ;;
    esac
done
logs=$PWD/build/test-logs
rm -rf "$logs"
mkdir -p "$logs"

# Runs a stage in a subshell of its own, so that the first failing command ends the stage and only
# the stage; notes its status and time.
runStage() {
    local stage=$1 start=$SECONDS status
    [[ -n ${testsOf[$stage]:-} ]] && rm -f "${testsOf[$stage]}/Testing/Temporary/LastTestsFailed.log"
    if ((verbose)) && [[ ${2:-} != beside ]]; then
        (
            set -euo pipefail
            "$stage"
        ) 2>&1 | tee "$logs/$stage.log"
        status=${PIPESTATUS[0]}
    else
        (
            set -euo pipefail
            "$stage"
        ) >"$logs/$stage.log" 2>&1
        status=$?
    fi
    echo "$status $((SECONDS - start))" >"$results/$stage"
}

# The failures in a ctest log: for each test that failed, its name and the first lines of its
# output that say what went wrong (Qt Test's FAIL! and Loc:, a sanitizer's report, an end-to-end
# test's own words), or its last lines when none does.
showFailedTests() {
    local stage=$1 build=${testsOf[$1]} name block
    [[ -f $build/Testing/Temporary/LastTestsFailed.log ]] || return 0
    while IFS=: read -r _ name; do
        echo "    failed test: $name"
        # ctest prints a test's output after the line that gives its outcome.
        block=$(awk -v name="$name" '
            $0 ~ /Test +#[0-9]+: / { inside = (index($0, " " name " ") > 0) ; next }
            /^[0-9]+% tests passed/ { inside = 0 }
            inside { print }' "$logs/$stage.log")
        { grep -E 'FAIL!|Loc: |ERROR|Error|error:|failed|FAILED|SUMMARY|Assert|not ok' <<<"$block" || tail -n 12 <<<"$block"; } |
            head -n 12 | sed 's/^/        /'
    done <"$build/Testing/Temporary/LastTestsFailed.log"
}

# The first lines that name what went wrong in a failed stage that is no test run: a sanitizer's
# or libFuzzer's report and the target it came from, a compiler's errors, apt's; other lines with
# "error" in them only when there are none of those, as a reader under the fuzzer reports every
# damaged input it refuses.
showStageFailure() {
    local log=$1
    # A stage ends at its first failing command: for the fuzz stage, its last target.
    grep -E '^--- fuzz_' "$log" | tail -n 1 | sed 's/^/    /'
    {
        grep -E '==[0-9]+==|ERROR: libFuzzer|SUMMARY|deadly signal|Test unit written|[0-9]: (fatal )?error:|CMake Error|FAILED:|^E: ' "$log" ||
            grep -E 'error|Error|ERROR|FAILED|failed' "$log" || tail -n 15 "$log"
    } | head -n 15 | sed 's/^/    /'
}

# ctest's count of the tests it ran, for the stage's line and the run's last.
declare -A passedOf failedOf
countTests() {
    local stage=$1 line
    line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$logs/$stage.log" | tail -n 1)
    [[ -n $line ]] || return 0
    local failedCount total
    failedCount=$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<<"$line")
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
    passedOf[$stage]=$((total - failedCount))
    failedOf[$stage]=$failedCount
}

# The line that ends a stage, and for a failed one what failed.
reportStage() {
    local stage=$1 status took detail=""
    read -r status took <"$results/$stage"
    [[ -n ${testsOf[$stage]:-} ]] && countTests "$stage"
    [[ -n ${passedOf[$stage]:-} ]] && detail=", ${passedOf[$stage]} tests passed, ${failedOf[$stage]} failed"
    if ((status == 0)); then
        printf '    %-20s passed  %3d:%02d%s\n' "$stage" $((took / 60)) $((took % 60)) "$detail"
        return
    fi
    printf '    %-20s FAILED  %3d:%02d%s; its log: %s\n' "$stage" $((took / 60)) $((took % 60)) "$detail" \
        "$logs/$stage.log"
    if [[ -n ${testsOf[$stage]:-} ]]; then
        showFailedTests "$stage"
    else
        showStageFailure "$logs/$stage.log"
    fi
}

# Waits for a stage running beside the others, then reports it.
waitBeside() {
    local stage=$1
    [[ -n ${besidePid[$stage]:-} ]] || return 0
    wait "${besidePid[$stage]}"
    unset "besidePid[$stage]"
    ((verbose)) && cat "$logs/$stage.log"
    reportStage "$stage"
}

echo "Logs of each stage: $logs/"
runStart=$SECONDS
for entry in "${stages[@]}"; do
    IFS=: read -r stage needs mode <<<"$entry"
    if [[ -n $needs ]]; then
        waitBeside "$needs"
        if [[ $(cut -d' ' -f1 "$results/$needs" 2>/dev/null) != 0 ]]; then
            echo "skipped $needs" >"$results/$stage"
            printf '    %-20s skipped: %s did not pass\n' "$stage" "$needs"
            continue
        fi
    fi
    if [[ $mode == beside ]]; then
        echo "=== $stage (beside the stages below)"
        runStage "$stage" beside &
        besidePid[$stage]=$!
    else
        echo "=== $stage"
        runStage "$stage"
        reportStage "$stage"
    fi
done
for stage in "${!besidePid[@]}"; do
    waitBeside "$stage"
done

total=$((SECONDS - runStart))
failed=0 passedTests=0 failedTests=0
echo "=== summary (each stage's log is in $logs/)"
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
    passedTests=$((passedTests + ${passedOf[$stage]:-0}))
    failedTests=$((failedTests + ${failedOf[$stage]:-0}))
    # The tests that failed, as ctest noted them for the build the stage ran in.
    failedLog=${testsOf[$stage]:-none}/Testing/Temporary/LastTestsFailed.log
    ((status != 0)) && [[ -f $failedLog ]] && sed 's/^[0-9]*:/    failed test: /' "$failedLog"
done
printf '%-20s %-7s %3d:%02d\n' "all stages" "$( ((failed)) && echo failed || echo passed)" $((total / 60)) $((total % 60))
echo "tests: $passedTests passed, $failedTests failed"
((failed)) && echo "A failed stage's whole output is in its log above; the end-to-end tests keep their screenshots in <build>/e2e-artifacts/." >&2
exit "$failed"
