#!/usr/bin/env bash
# A throwaway PostgreSQL server for the database tests and benchmarks.
#   eval "$(scripts/pg-test-server.sh start)"   # prints export lines for the tests
#   eval "$(scripts/pg-test-server.sh start --durable)"   # fsync on, for bench_db
#   scripts/pg-test-server.sh stop              # stops it and removes its folder
# The server lives in its own folder under mktemp, listens on a free port on its own socket
# folder and on 127.0.0.1, trusts local-socket users and asks TCP users for a password, and
# runs with fsync off (its data is thrown away), unless --durable asks for commits that
# reach the disk as a real server's do. It takes 300 sessions: the stress runs put many test
# programs on it at once, each with a few programs' connections. initdb refuses root, so as root the server runs as
# the user postgres.
set -euo pipefail

# The newest PostgreSQL installed, unless HALL_PG_BINDIR names the folder of its programs.
bindir=${HALL_PG_BINDIR:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)}

as_owner() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

port_in_use() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

start() {
    local fsync=off
    if [ "${1:-}" = "--durable" ]; then fsync=on; fi
    if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
        echo "pg-test-server: no PostgreSQL server binaries found" >&2
        return 1
    fi
    local base user
    base=$(mktemp -d /tmp/hall-pg.XXXXXX)
    mkdir -p "$base/data" "$base/sock"
    if [ "$(id -u)" -eq 0 ]; then
        chown -R postgres:postgres "$base"
        chmod 0755 "$base"
        user=postgres
    else
        user=$(id -un)
    fi
    as_owner "$bindir/initdb" -D "$base/data" -U "$user" --auth-local=trust \
        --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 --no-sync >"$base/initdb.log" 2>&1
    local tries port
    for tries in 1 2 3 4 5 6 7 8; do
        port=$((20000 + RANDOM % 30000))
        port_in_use "$port" && continue
        if as_owner "$bindir/pg_ctl" -D "$base/data" -l "$base/server.log" -w -t 30 \
            -o "-p $port -k $base/sock -c listen_addresses=127.0.0.1 -c fsync=$fsync -c max_connections=300" \
            start >/dev/null 2>&1; then
            # A role for the operating-system user, so a login that sends no user name
            # (the system user over the local socket) is tested too.
            local me
            me=$(id -un)
            if [ "$me" != "$user" ]; then
                as_owner "$bindir/psql" -h "$base/sock" -p "$port" -U "$user" -d postgres -q \
                    -c "CREATE ROLE \"$me\" LOGIN SUPERUSER" >/dev/null
            fi
            echo "export HALL_TEST_PG_HOST=$base/sock"
            echo "export HALL_TEST_PG_PORT=$port"
            echo "export HALL_TEST_PG_USER=$user"
            echo "export HALL_TEST_PG_DIR=$base"
            return 0
        fi
    done
    echo "pg-test-server: the server did not start; see $base/server.log" >&2
    return 1
}

stop() {
    local base=${HALL_TEST_PG_DIR:-}
    [ -n "$base" ] && [ -d "$base/data" ] || return 0
    as_owner "$bindir/pg_ctl" -D "$base/data" -m fast -w stop >/dev/null 2>&1 || true
    rm -rf "$base"
}

case "${1:-}" in
start) start "${2:-}" ;;
stop) stop ;;
*)
    echo "usage: $0 start [--durable] | stop" >&2
    exit 2
    ;;
esac
