#!/usr/bin/env bash
# The layers' include and link rules (docs/ARCHITECTURE.md, "Layers") on what a configured
# and built tree compiled and linked, run by the test command after the g++ build.
#   scripts/check-layers-build.sh [--root DIR] [BUILD_DIR]      (BUILD_DIR: build/)
# Includes: every object of every target the build compiles (each `ninja -t targets`
# output of a compile rule; one without a dependency list fails: the tree is not built)
# is judged on the files the compiler's depfile listed for it (`ninja -t deps`): the files
# it opened through any include, #import, -include or precompiled header (g++ lists a
# precompiled header's files for the header's own object), whatever include folder, name,
# ending or macro reached them. A tree with objects still to build is refused (exit 2).
# Each file is mapped back to the checkout: a file of the checkout (links resolved) is
# itself, a ui_<name>.h that uic made is its <name>.ui (beside the object's source, or else
# the one of that name), a file configure_file made is its <name>.in or <name>.cmake, and
# another generated file counts at its place in the checkout's layout; moc's and rcc's
# files and the precompiled header are the build's own glue, whose includes the depfile
# lists besides. A Qt header is its module's (QtWidgets, QtCharts, QtPrintSupport: widgets;
# QtSql: the database) by the folder it lies in; a file outside the checkout, the build
# tree, /usr, /opt and the compile lines' -isystem folders fails. An object is judged as its source; one of a source the build generated
# (moc's, rcc's, a precompiled header's) as its target: it may reach what one of its
# target's own sources may. The depfile holds what each object reached through its
# includes' includes too, so each row of the tables is read with the rows it reaches
# (setup/ui may reach what engine/ui may). The rules are those of scripts/check-layers.sh:
# a source in a folder with no row, logic that reaches a widget header or a window (a
# window's file, a ui_*.h), the engine's layers, Qt SQL below the database, the announcer
# and the database, the folder table. Tests, benchmarks and fuzz targets are not judged.
# Links: each edge of the configured tree's target graph (`cmake --graphviz`) from a target
# with sources of the product to a library (the graph draws add_dependencies as edges
# too; one to a program or a custom target is no link): a target of logic alone links no
# widget module (Qt6::Widgets, Charts, PrintSupport) and no library with a window; a
# target links only the libraries its folder's row may include (the engine's by
# may_link_engine); the engine's layers below the database and the announcer link no
# database (Qt6::Sql, SQLite, libpq).
# Prints one line per broken rule ("<file>: <rule>: <include or link> (...)": the file is
# the one whose directive made the include, or the .ui or .in it came from, or else the
# object's source; for the build's glue and for a link the target's CMakeLists.txt) and
# exits 1 when there is one.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=""
while [ $# -gt 0 ]; do
    case "$1" in
    --root)
        root=$(cd "$2" && pwd)
        shift 2
        ;;
    -*)
        echo "usage: $0 [--root DIR] [BUILD_DIR]" >&2
        exit 2
        ;;
    *)
        build=$1
        shift
        ;;
    esac
done
build=$(cd "${build:-$root/build}" && pwd)
if [ ! -f "$build/build.ninja" ] || [ ! -f "$build/compile_commands.json" ]; then
    echo "check-layers-build: $build is no configured Ninja tree with compile_commands.json" >&2
    exit 2
fi

# shellcheck source=scripts/check-layers-rules.sh
. "$here/check-layers-rules.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# An object older than a file it read would be judged on its old list: uic writes its
# headers while Ninja runs, so the build after a .ui edit leaves their objects to the next.
# Each object's list says when it was written; a file of the list changed since is read
# from the disk (Ninja's dry run cannot say: the tree's globs make it stop at CMake's
# check of them).
ninja -C "$build" -t deps >"$work/deps"
stale=$(cd "$build" && perl -MTime::HiRes=stat -ne '
    if (/^(\S.*): #deps \d+, deps mtime (\d+)/) { ($obj, $at) = ($1, $2 / 1e9); next }
    if (defined $obj && /^    (.+)$/) {
        my @st = stat($1);
        if (@st && $st[9] > $at + 0.001) { print "$obj\n"; undef $obj; exit if ++$n == 3 }
    }' "$work/deps")
if [ -n "$stale" ]; then
    printf '%s\n' "$stale" >&2
    echo "check-layers-build: $build has objects to build again; build it first" >&2
    exit 2
fi
# The graph of the tree as configured: CMake reads its cache again and writes the graph
# (nothing is built; the tree's next build checks its files again).
cmake --graphviz="$work/graph/targets.dot" "$build" >"$work/cmake.log" 2>&1 || {
    cat "$work/cmake.log" >&2
    exit 2
}
ninja -C "$build" -t targets all >"$work/objects"
perl "$here/check-layers-build.pl" paths "$root" "$build" "$work/deps" "$work/objects" \
    "$work/graph/targets.dot" "$build/compile_commands.json" |
    (cd "$root" && print_classes) >"$work/classes"
if ! perl "$here/check-layers-build.pl" judge "$root" "$build" "$work/deps" "$work/objects" \
    "$work/graph/targets.dot" "$build/compile_commands.json" "$work/classes" >"$work/report"; then
    grep -v '^judged ' "$work/report" || true
    echo "check-layers-build: the build broke the layers' rules (the lines above)" >&2
    exit 1
fi
echo "check-layers-build: $(grep -c 'COMPILER__' "$work/objects") objects built;" \
    "$(sed -n 's/^judged //p' "$work/report") keep the layers' rules"
