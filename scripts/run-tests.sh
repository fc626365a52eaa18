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
# ccache (when present) keys on paths relative to the checkout, so other checkouts share hits.
export CCACHE_BASEDIR=$root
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

# The layout of the sources (.clang-format) comes first: it needs no build.
echo "=== Format check"
scripts/check-format.sh

# The options are given every time: scripts/run-orvin.sh shares the build folder and turns
# the tests off in its cache, and a ctest that finds no tests would pass.
echo "=== Build (g++)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALL_TESTS=ON -DHALL_BENCH=ON \
    >/dev/null
cmake --build build -j "$jobs"
echo "=== Tests (g++)"
(cd build && ctest -j "$jobs" --output-on-failure --no-tests=error)

# Pictures of the windows on a virtual display, kept in the build folder for a person to
# look at (CI keeps build/screenshots as an artifact): the main window with a running hall,
# the splash, the main window of a program started in the test process, and the
# configuration program's windows.
echo "=== Screenshots (Xvfb)"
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

echo "=== Build (clang, ASan + UBSan, fuzz targets)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
    -DHALL_SANITIZE=ON -DHALL_FUZZ=ON -DHALL_BENCH=OFF -DHALL_TESTS=ON >/dev/null
cmake --build build-asan -j "$jobs"

echo "=== Fuzz targets (short bounded runs on their seeds)"
# Each <name>_fuzz target starts from its seeds in fuzz/corpus/<name>, copied so that the
# inputs it finds stay out of the source tree.
for target in build-asan/bin/*_fuzz; do
    [ -x "$target" ] || continue
    name=$(basename "$target" _fuzz)
    corpus=$(mktemp -d)
    if [ -d "fuzz/corpus/$name" ]; then cp "fuzz/corpus/$name"/* "$corpus"/; fi
    log=$(mktemp)
    if "$target" -runs=200000 -max_total_time=20 -max_len=8192 "$corpus" >"$log" 2>&1; then
        echo "$name: $(grep -E '^Done' "$log" | tail -n 1)"
    else
        cat "$log"
        echo "$name: the fuzzer found a failure"
        exit 1
    fi
    rm -rf "$corpus" "$log"
done

echo "=== Tests (ASan + UBSan)"
(cd build-asan && ctest -j "$jobs" --output-on-failure --no-tests=error)
