#!/usr/bin/env bash
# The test command cannot pass without its PostgreSQL server: with the server's programs
# out of reach, starting the services fails with its message; with them, it succeeds.
#   tests/scripts/testcommand_test.sh <source folder>
set -uo pipefail
root=$1
# The services of the run this test is part of are not this run's.
unset HALL_TEST_PG_HOST HALL_TEST_PG_PORT HALL_TEST_PG_USER HALL_TEST_PG_DIR HALL_TEST_PG_REQUIRED

out=$(HALL_PG_BINDIR=/nonexistent/postgresql/bin "$root/scripts/run-tests.sh" --services-only 2>&1)
status=$?
if [ $status -eq 0 ]; then
    echo "FAIL: the test command went on without its PostgreSQL server:"
    echo "$out"
    exit 1
fi
if ! grep -q "The PostgreSQL test server did not start" <<<"$out"; then
    echo "FAIL: the test command failed for another reason (status $status):"
    echo "$out"
    exit 1
fi

if ! out=$("$root/scripts/run-tests.sh" --services-only 2>&1); then
    echo "FAIL: the services did not start with the server's programs in place:"
    echo "$out"
    exit 1
fi
echo "ok"
