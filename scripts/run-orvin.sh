#!/usr/bin/env bash
# Builds the programs and starts the main program on the embedded SQLite database.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALL_TESTS=OFF -DHALL_BENCH=OFF >/dev/null
cmake --build build -j "$(nproc)"
exec build/bin/Orvin "$@"
