#!/usr/bin/env bash
# Builds the programs and starts the main program on the embedded SQLite database.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALL_TESTS=OFF -DHALL_BENCH=OFF >/dev/null
cmake --build build -j "$(nproc)"
if [ ! -x build/bin/Orvin ]; then
    echo "The main program Orvin is not built yet: the libraries and their tests are."
    echo "Run scripts/run-tests.sh to build and test them."
    exit 0
fi
exec build/bin/Orvin "$@"
