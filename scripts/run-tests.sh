#!/usr/bin/env bash
# Builds everything and runs every test: the normal build with g++, then the sanitizer
# build (AddressSanitizer + UndefinedBehaviorSanitizer) with clang, which also builds the
# fuzz targets and gives each a short run on its seed inputs.
#   scripts/run-tests.sh                  # the whole run (what CI runs)
#   scripts/run-tests.sh --services-only  # only start and stop the services the tests need
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

services_only=false
case "${1:-}" in
"") ;;
--services-only) services_only=true ;;
*)
    echo "usage: $0 [--services-only]" >&2
    exit 2
    ;;
esac
$services_only || scripts/install-deps.sh

jobs=${HALL_JOBS:-$(nproc)}
# The compiler cache (the build's launcher hashes paths relative to the checkout, so a clone
# in another folder hits what an earlier one compiled) may hold both trees of a few
# checkouts.
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Services the tests use (a throwaway PostgreSQL server) start here and stop on exit. The
# database tests run on it: a server that does not start fails the run, and the tests are
# told that it is required, so a PostgreSQL case fails rather than skips without it.
cleanup=()
trap 'for c in "${cleanup[@]}"; do eval "$c"; done' EXIT
if ! pg_env=$(scripts/pg-test-server.sh start); then
    echo "=== The PostgreSQL test server did not start; the database tests need it" >&2
    exit 1
fi
eval "$pg_env"
cleanup+=("scripts/pg-test-server.sh stop")
export HALL_TEST_PG_REQUIRED=1
if $services_only; then
    echo "=== Test services started (PostgreSQL on port $HALL_TEST_PG_PORT); stopping them"
    exit 0
fi

# Each phase prints its time when it ends, and the run ends with all of them and the
# compiler cache's hit rate over this run.
phases=()
phase_name=""
phase_start=$SECONDS
run_start=$SECONDS
phase() {
    if [ -n "$phase_name" ]; then
        local took=$((SECONDS - phase_start))
        phases+=("$(printf '%-34s %5d s' "$phase_name" "$took")")
        echo "=== $phase_name: ${took} s"
    fi
    phase_name=$1
    phase_start=$SECONDS
    [ -n "$phase_name" ] && echo "=== $phase_name"
    return 0
}
cache_stat() {
    ccache --print-stats 2>/dev/null | awk -v k="$1" '$1 == k { print $2 }'
}
cache_hits_before=0 cache_misses_before=0
if command -v ccache >/dev/null; then
    cache_hits_before=$(($(cache_stat direct_cache_hit) + $(cache_stat preprocessed_cache_hit)))
    cache_misses_before=$(cache_stat cache_miss)
fi
summary() {
    phase ""
    echo "=== Phase times"
    printf '%s\n' "${phases[@]}"
    printf '%-34s %5d s\n' "whole run" $((SECONDS - run_start))
    if command -v ccache >/dev/null; then
        local hits misses
        hits=$(($(cache_stat direct_cache_hit) + $(cache_stat preprocessed_cache_hit) - cache_hits_before))
        misses=$(($(cache_stat cache_miss) - cache_misses_before))
        echo "=== Compiler cache: $hits hits, $misses misses" \
            "($((100 * hits / (hits + misses > 0 ? hits + misses : 1)))% of compilations)"
    fi
}

# The layout of the sources (.clang-format) comes first: it needs no build.
phase "Format check"
scripts/check-format.sh

# The options are given every time: scripts/run-orvin.sh shares the build folder and turns
# the tests off in its cache, and a ctest that finds no tests would pass. Both trees keep
# line tables only (-g1): a sanitizer report and a debugger's backtrace still name files and
# lines, and the objects are a tenth of the size to write, cache and link.
phase "Build (g++)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALL_TESTS=ON -DHALL_BENCH=ON \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" >/dev/null
# A define that names a folder of this checkout keeps the compiler cache from serving any
# other checkout: tests name such files through tests/support/testpaths.h instead.
if grep -E -- "-D[A-Za-z0-9_]+=[^ ]*$root/" build/compile_commands.json >/dev/null; then
    grep -o -E -- "-D[A-Za-z0-9_]+=[^ ]*$root/[^ ]*" build/compile_commands.json | head -n 3
    echo "=== A compile line names a folder of the checkout (see tests/support/testpaths.h)" >&2
    exit 1
fi
cmake --build build -j "$jobs"
# The layers' include and link rules on what this build compiled and linked: each object's
# depfile and the configured target graph (the sources' own check is the ctest
# Layering.IncludeRules). A few seconds.
phase "Layering as built (g++)"
# uic writes its headers while Ninja runs, so the build after a .ui edit leaves the objects
# that include them to the next one, and the check refuses a tree with objects to build.
cmake --build build -j "$jobs" -- --quiet
scripts/check-layers-build.sh build
phase "Tests (g++)"
(cd build && ctest -j "$jobs" --output-on-failure --no-tests=error)

# The main program's window tests that open and close its windows (every menu's window, the
# program's end with its windows open), once more under valgrind's memcheck:
# a read or write of freed or unallocated memory fails the run. The sanitizer tree cannot
# see one that happens inside Qt, which it does not instrument (a window deleted with its
# parent after the data it works on). Leaks are the sanitizer tree's; uninitialised values
# are not looked at (Qt's generated code reports them). scripts/valgrind.supp holds Qt's own
# reports that are not faults. Offscreen, one process: one to two minutes on 2 cores. The
# export test stays out: it asks the hall to answer a key within a deadline while a worker
# paints 2,000 pages, and valgrind runs one thread at a time.
phase "Window tests (valgrind)"
log=$(mktemp)
if ! QT_QPA_PLATFORM=offscreen valgrind --error-exitcode=99 --leak-check=no \
    --undef-value-errors=no --child-silent-after-fork=yes \
    --suppressions=scripts/valgrind.supp build/bin/mainapp_ui_tests \
    --gtest_filter='Engines/MainWindow.*/Sqlite:WidgetWindows.TheEnd*:WidgetWindows.TheLaterBuild*' \
    >"$log" 2>&1; then
    cat "$log"
    echo "=== The main program's window tests failed, or valgrind found a bad read or write" >&2
    exit 1
fi
grep -E '^\[  PASSED  \]|ERROR SUMMARY' "$log" | head -n 2 || true
rm -f "$log"

# Pictures of the windows on a virtual display, kept in the build folder for a person to
# look at (CI keeps build/screenshots as an artifact): the main window with a running hall,
# the splash, the main window of a program started in the test process, and the
# configuration program's windows.
phase "Screenshots (Xvfb)"
shots=$root/build/screenshots
rm -rf "$shots"
mkdir -p "$shots"
log=$(mktemp)
# Runs the window tests of binary $1 matching $2 on the virtual display; they must pass and
# leave the picture $3.
shoot() {
    if ! HALL_SCREENSHOT_DIR=$shots xvfb-run -a -s "-screen 0 1024x768x24" \
        "build/bin/$1" --gtest_filter="$2" >"$log" 2>&1 || [ ! -s "$shots/$3" ]; then
        cat "$log"
        echo "=== The window tests of $1 under Xvfb failed or left no picture $3" >&2
        exit 1
    fi
}
shoot mainapp_ui_tests 'Engines/MainWindow.*/Sqlite:frmSplash.*:WidgetWindows.*' frmMain-running.png
# The configuration program's main window with its map at work, its queue configuration
# window's four tabs and its device test window.
shoot cfgprog_ui_tests 'CfgMainWindow.*' orvincfg_frmMain_map.png
shoot cfgprog_ui_tests 'CfgQueueWindowTest.FourTabsWithTheConfigurationColumns' orvincfg_frmQueue_setup.png
shoot engine_ui_tests '*ConfigTestWindow.OpensWithItsDefaultsAndKeepsTheProgramsTrafficView*' orvincfg_frmTest.png
rm -f "$log"
echo "$(ls "$shots" | wc -l) pictures in build/screenshots"

phase "Build (clang, ASan + UBSan, fuzz)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
    -DHALL_SANITIZE=ON -DHALL_FUZZ=ON -DHALL_BENCH=OFF -DHALL_TESTS=ON \
    "-DCMAKE_CXX_FLAGS_DEBUG=-g1" >/dev/null
cmake --build build-asan -j "$jobs"

phase "Fuzz targets (bounded runs)"
# Each <name>_fuzz target starts from its seeds in fuzz/corpus/<name>, copied so that the
# inputs it finds stay out of the source tree. The runs are bounded each by count and time
# and go side by side, one a core.
fuzz_one() {
    local target=$1 name corpus log
    name=$(basename "$target" _fuzz)
    corpus=$(mktemp -d)
    if [ -d "fuzz/corpus/$name" ]; then cp "fuzz/corpus/$name"/* "$corpus"/; fi
    log=$(mktemp)
    if "$target" -runs=200000 -max_total_time=20 -max_len=8192 "$corpus" >"$log" 2>&1; then
        echo "$name: $(grep -E '^Done' "$log" | tail -n 1)"
        rm -rf "$corpus" "$log"
    else
        cat "$log"
        echo "$name: the fuzzer found a failure"
        rm -rf "$corpus" "$log"
        return 1
    fi
}
fuzz_failed=false
running=0
for target in build-asan/bin/*_fuzz; do
    [ -x "$target" ] || continue
    if [ "$running" -ge "$jobs" ]; then
        wait -n || fuzz_failed=true
        running=$((running - 1))
    fi
    fuzz_one "$target" &
    running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
    wait -n || fuzz_failed=true
    running=$((running - 1))
done
if $fuzz_failed; then
    echo "=== A fuzz target found a failure" >&2
    exit 1
fi

phase "Tests (ASan + UBSan)"
(cd build-asan && ctest -j "$jobs" --output-on-failure --no-tests=error)
summary
