#!/usr/bin/env bash
# The stress command finds the waiting test binaries by itself: those that wait on a
# database server that goes silent, on other programs, on sockets or on the bus are in its
# list; those of plain rules, which wait on nothing, are not.
#   tests/scripts/stresstests_test.sh <source folder> <build folder>
set -uo pipefail
src=$1
build=$2
if ! list=$("$src/scripts/stress-tests.sh" --build-dir "$build" --list 2>&1); then
    echo "FAIL: the stress command could not list its binaries:"
    echo "$list"
    exit 1
fi
failed=0
# The database's (a silent host, a server that goes away), the shared routines' (programs
# started, window channels, the peer gate), the VNI data's (the build tool run as a program),
# the client server's, the main program's and the bus's.
for bin in engine_db_tests engine_shared_tests engine_vni_tests mainapp_client_tests \
    orvin_tests engine_bus_tests engine_qman_tests; do
    if ! grep -qx "$bin" <<<"$list"; then
        echo "MISSING from the stress list: $bin"
        failed=1
    fi
done
for bin in engine_queue_tests ticket_forms_tests; do
    if grep -qx "$bin" <<<"$list"; then
        echo "In the stress list, though it waits on nothing: $bin"
        failed=1
    fi
done
[ $failed -eq 0 ] || echo "The list:"$'\n'"$list"
exit $failed
