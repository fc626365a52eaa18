#!/usr/bin/env bash
# Runs the test binaries that wait on events, timers, sockets, pseudo-terminals or other
# processes many times side by side on a loaded machine, to find the tests that fail only now
# and then. Not part of the test command (scripts/run-tests.sh) or CI: run it by hand after
# a change to waits, timers or process handling.
#   scripts/stress-tests.sh                          # every such binary, 20 runs, 2 x nproc at once
#   scripts/stress-tests.sh --runs 50 --jobs 24 orvdiag_ui_tests
#   scripts/stress-tests.sh --filter 'FrmDiagTest.*' orvdiag_ui_tests
#   scripts/stress-tests.sh --list                   # only name the binaries it would run
# Without names it runs the binaries whose tests carry the ctest label "waits", which
# tests/CMakeLists.txt gives every binary whose test code names a wait, a timer, a socket or
# another program. The binaries come from build/bin (--build-dir names another build tree;
# build it first). Each run has its own XDG_RUNTIME_DIR and TMPDIR; the PostgreSQL cases run
# on a throwaway server (scripts/pg-test-server.sh), required as in the test command. The log
# of every failed run is kept in the results folder it prints (failed/<binary>.<run>.log),
# and a line per binary tells runs and failures. Exit status: 0 when every run passed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

runs=20
jobs=$((2 * $(nproc)))
filter=""
build=build
list_only=false
bins=()
while [ $# -gt 0 ]; do
    case "$1" in
    --runs) runs=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --filter) filter=$2; shift 2 ;;
    --build-dir) build=$(cd "$2" && pwd); shift 2 ;;
    --list) list_only=true; shift ;;
    -h | --help)
        sed -n '2,17p' "$0"
        exit 0
        ;;
    -*)
        echo "usage: $0 [--runs N] [--jobs N] [--filter GTEST_FILTER] [--build-dir DIR] [--list]" \
            "[binary...]" >&2
        exit 2
        ;;
    *) bins+=("$1"); shift ;;
    esac
done
cd "$root"

# The waiting binaries, as ctest knows them: a binary not built yet has one placeholder test
# and no labels, so every test binary must be built for the list to be whole.
if [ ${#bins[@]} -eq 0 ]; then
    if ! listing=$(ctest --test-dir "$build" -N -V -L '^waits$' 2>/dev/null); then
        echo "ctest found no tests in $build: configure it with -DHALL_TESTS=ON and build it" >&2
        exit 2
    fi
    mapfile -t unbuilt < <(ctest --test-dir "$build" -N 2>/dev/null |
        sed -n 's/^ *Test *#[0-9]*: \(.*\)_NOT_BUILT$/\1/p')
    if [ ${#unbuilt[@]} -gt 0 ]; then
        echo "Not built yet: ${unbuilt[*]}; build the tests first (ninja -C $build)" >&2
        exit 2
    fi
    mapfile -t bins < <(sed -n 's|^[0-9]*: Test command: [^ ]*/\([^/ ]*\)\( .*\)\{0,1\}$|\1|p' \
        <<<"$listing" | sort -u)
    if [ ${#bins[@]} -eq 0 ]; then
        echo "No test in $build carries the label waits" >&2
        exit 2
    fi
fi
if $list_only; then
    printf '%s\n' "${bins[@]}"
    exit 0
fi
for b in "${bins[@]}"; do
    if [ ! -x "$build/bin/$b" ]; then
        echo "$build/bin/$b is missing: build it first" >&2
        exit 2
    fi
done

results=$(mktemp -d "${TMPDIR:-/tmp}/stress-tests.XXXXXX")
mkdir -p "$results/failed" "$results/passed"
echo "=== $runs runs of ${#bins[@]} binaries, $jobs at once; results in $results"

cleanup=()
trap 'for c in "${cleanup[@]}"; do eval "$c"; done' EXIT
pg_env=$(scripts/pg-test-server.sh start)
eval "$pg_env"
cleanup+=("scripts/pg-test-server.sh stop")
export HALL_TEST_PG_REQUIRED=1
[ -z "${DISPLAY:-}" ] && export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

# One run: binary $1, run number $2.
one() {
    local bin=$1 n=$2 dir log status start=$SECONDS
    dir=$(mktemp -d "$results/run.XXXXXX")
    mkdir -m 700 "$dir/xdg" "$dir/tmp"
    log="$dir/log"
    status=0
    XDG_RUNTIME_DIR=$dir/xdg TMPDIR=$dir/tmp \
        "$build/bin/$bin" ${filter:+--gtest_filter="$filter"} >"$log" 2>&1 || status=$?
    if [ "$status" -eq 0 ]; then
        echo $((SECONDS - start)) >"$results/passed/$bin.$n"
    else
        echo "exit status $status after $((SECONDS - start)) s" >>"$log"
        mv "$log" "$results/failed/$bin.$n.log"
        echo "FAILED: $bin run $n: $(grep -m 3 -E '^\[  FAILED  \]' "$results/failed/$bin.$n.log" |
            tr '\n' ' ')"
    fi
    rm -rf "$dir"
}
export -f one
export results filter build

for n in $(seq 1 "$runs"); do
    for b in "${bins[@]}"; do echo "$b $n"; done
done | xargs -P "$jobs" -n 2 bash -c 'one "$0" "$1"'

failed=0
echo "=== Runs and failures per binary"
for b in "${bins[@]}"; do
    p=$(find "$results/passed" -name "$b.*" | wc -l)
    f=$(find "$results/failed" -name "$b.*.log" | wc -l)
    failed=$((failed + f))
    longest=$(cat "$results/passed/$b".* 2>/dev/null | sort -n | tail -n 1)
    printf '%-26s %4d runs %4d failed  (longest passing run %s s)\n' "$b" $((p + f)) "$f" \
        "${longest:--}"
done
echo "=== Failed runs: $failed (logs in $results/failed)"
[ "$failed" -eq 0 ]
