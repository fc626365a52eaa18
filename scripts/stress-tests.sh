#!/usr/bin/env bash
# Runs the test binaries that wait on events, timers, sockets, pseudo-terminals or other
# processes many times side by side on a loaded machine, to find the tests that fail only now
# and then. Not part of the test command (scripts/run-tests.sh) or CI: run it by hand after
# a change to waits, timers or process handling.
#   scripts/stress-tests.sh                          # every such binary, 20 runs, 2 x nproc at once
#   scripts/stress-tests.sh --runs 50 --jobs 24 orvdiag_ui_tests
#   scripts/stress-tests.sh --filter 'FrmDiagTest.*' orvdiag_ui_tests
# The binaries come from build/bin (build them first). Each run has its own XDG_RUNTIME_DIR
# and TMPDIR; the PostgreSQL cases run on a throwaway server (scripts/pg-test-server.sh),
# required as in the test command. The log of every failed run is kept in the results
# folder it prints (failed/<binary>.<run>.log), and a line per binary tells runs and failures.
# Exit status: 0 when every run passed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

runs=20
jobs=$((2 * $(nproc)))
filter=""
bins=()
while [ $# -gt 0 ]; do
    case "$1" in
    --runs) runs=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --filter) filter=$2; shift 2 ;;
    -h | --help)
        sed -n '2,13p' "$0"
        exit 0
        ;;
    -*)
        echo "usage: $0 [--runs N] [--jobs N] [--filter GTEST_FILTER] [binary...]" >&2
        exit 2
        ;;
    *) bins+=("$1"); shift ;;
    esac
done

# The window tests, and the tests of real programs, connections, the emulated bus on a
# pseudo-terminal, the voice link, report workers and the hall's timers.
if [ ${#bins[@]} -eq 0 ]; then
    bins=(
        engine_shared_ui_tests engine_bus_ui_tests engine_ui_tests mainapp_ui_tests
        setup_ui_tests cfgprog_ui_tests ticket_ui_tests ticket_designer_tests
        announcer_ui_tests orvdiag_ui_tests pimbrel_ui_tests orvdbtools_ui_tests
        orvin_tests sonvik_tests cfgprog_tests mainapp_client_tests mainapp_tests
        engine_bus_tests engine_voice_tests engine_qman_tests announcer_tests
        laterbuild_engine_tests ticket_upload_tests ticket_reports_tests orvdiag_tests
        pimbrel_tests
    )
fi
for b in "${bins[@]}"; do
    if [ ! -x "build/bin/$b" ]; then
        echo "build/bin/$b is missing: build it first" >&2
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
        "build/bin/$bin" ${filter:+--gtest_filter="$filter"} >"$log" 2>&1 || status=$?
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
export results filter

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
