#!/usr/bin/env bash
# The layout check: every C++ source of the project is as the root .clang-format says
# (clang-format --dry-run -Werror). Prints the places that differ and exits 1 when there
# is one; `clang-format -i <file>` formats a file.
#   scripts/check-format.sh [--root DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = "--root" ]; then
    root=$(cd "$2" && pwd)
fi
cd "$root"
mapfile -t files < <(find engine mainapp announcer setup ticket laterbuild cfgprog tools tests \
    bench fuzz -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
if ! clang-format --style="file:$root/.clang-format" --dry-run -Werror "${files[@]}"; then
    echo "check-format: sources differ from .clang-format (see above)" >&2
    exit 1
fi
echo "check-format: ${#files[@]} files as .clang-format says"
