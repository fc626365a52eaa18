#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the programs need, when missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ clang lld libclang-rt-14-dev clang-format ccache
    qt6-base-dev qt6-base-private-dev qt6-serialport-dev qt6-charts-dev qt6-multimedia-dev
    libqt6sql6-sqlite libqt6sql6-psql libsqlite3-dev libpq-dev pkgconf libasound2-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    postgresql xvfb xauth espeak-ng sox socat poppler-utils fonts-dejavu-core valgrind sqlite3
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
