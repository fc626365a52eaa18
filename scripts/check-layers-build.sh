#!/usr/bin/env bash
# The layers' include and link rules (docs/ARCHITECTURE.md, "Layers") on what a configured
# and built tree compiled and linked, run by the test command after the g++ build.
#   scripts/check-layers-build.sh [--root DIR] [BUILD_DIR]      (BUILD_DIR: build/)
# A tree the last build does not match is refused (exit 2): a CMake file or configure_file
# input of the checkout newer than build.ninja (not configured since), or anything Ninja
# would do again for an object or a target's uic and moc (a source, header or .ui edited,
# a command line changed, a target configured and never built). Ninja is asked on a
# manifest of the check's own that includes the tree's, so it answers without first
# running CMake's check of the globs.
# Includes: every object of every target the build compiles (each `ninja -t targets`
# output of a compile rule; one without a dependency list fails: the tree is not built)
# is judged on the files the compiler's depfile listed for it (`ninja -t deps`): the files
# it opened through any include, #import, -include or precompiled header (g++ lists a
# precompiled header's files for the header's own object), whatever include folder, name,
# ending or macro reached them.
# Each file is mapped back to the checkout: a file of the checkout (links resolved) is
# itself, a ui_<name>.h that uic made is the .ui its target's uic read (by the full path
# its <target>_autogen/deps lists, whatever form of that name lies beside the object's
# source), a file configure_file made (or file(COPY_FILE), file(CREATE_LINK), and file(COPY)
# and file(INSTALL) of files or of a folder's files) is its input as the configure run's
# trace records it, whatever its name or options or the case of the command, and another
# generated file (a custom command's, file(WRITE), file(GENERATE); a copy or hard link a
# process made, execute_process or a custom command, too: the trace does not say what it
# copied) counts at its place in the checkout's layout; moc's and rcc's files and the
# precompiled header are the build's own glue, whose includes the depfile lists besides. A
# Qt header is its module's (QtWidgets, QtCharts, QtPrintSupport: widgets;
# QtSql: the database) by the folder it lies in; a database client's own header
# (db_client_headers of the rules: <sqlite3.h>, <libpq-fe.h>) is one of engine/db/; a file
# outside the checkout, the build tree, /usr, /opt and the compile lines' -isystem folders
# fails. Each target of the product has its row (target_row of the rules; one with sources
# of the product and none has fails). An object is judged by its source's class and by its
# target's row, and breaks a rule when either does (a tool's window listed in its logic
# library is logic there); one of a source the build generated (moc's, rcc's, a
# precompiled header's) by its target's row. The depfile holds what each object reached
# through its includes' includes too, so each row of the tables is read with the rows it
# reaches (setup/ui may reach what engine/ui may). The rules are those of
# scripts/check-layers.sh: a source in a folder with no row, logic that reaches a widget
# header or a window (a window's file, a ui_*.h), the engine's layers, Qt SQL below the
# database, the announcer and the database, the folder table. Tests, benchmarks and fuzz
# targets are not judged.
# Links: each edge of the configured tree's target graph (`cmake --graphviz`) from a target
# with its row to a library (the graph draws add_dependencies as edges too; one to a
# program or a custom target is no link; an ALIAS is its target), and each object of
# another target that a target's link or archive takes or its target_link_libraries names
# by path, read through what it resolves to: a target of the product with its row is that
# row's; a file one of the build's libraries makes (by its path, $<TARGET_FILE>, -l<name>,
# -l:<file> or a bare file name) is that library, an object of the build tree its
# target's; an imported target is the file at its IMPORTED_LOCATION, or the library its
# IMPORTED_LIBNAME names (read from the configure run's trace); anything
# else (an INTERFACE target, a file path, -l<name> or a bare name) is what it brings, the
# targets it links in turn and the libraries its file needs (ELF DT_NEEDED, found where the
# compiler's linker looks), so Qt6::OpenGLWidgets, libQt6Widgets.so, Qt6Widgets and an
# imported target at libQt6Widgets.so all bring Qt Widgets. Not read: link options
# (target_link_options, LINK_FLAGS), and what a library's file holds beyond its DT_NEEDED
# (an archive from outside the build tree brings only what its name says). A target of
# logic (by its row, or by its sources when all are logic) brings no widget module (Qt
# Widgets, Charts, PrintSupport) and no library with a window; a target links only the
# libraries its row may include (the engine's by may_link_engine); the engine's layers
# below the database and the announcer bring no database (Qt SQL, SQLite, libpq).
# Prints one line per broken rule ("<file>: <rule>: <include or link> (...)": the file is
# the one whose directive made the include, or the .ui or input it came from, or else the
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
# A tree the last build does not match is refused (the header says how it is told).
perl -MTime::HiRes=stat -e '
    my ($root, $build) = @ARGV;
    open(my $fh, "<", "$build/build.ninja") or exit 0;
    local $/;
    my ($inputs) = <$fh> =~ /^build build\.ninja[^\n]*?: RERUN_CMAKE[^|\n]*\|(.*?)$/ms or exit 0;
    my $made = (stat "$build/build.ninja")[9];
    my @newer = grep { index($_, "$root/") == 0 && index($_, "$build/") != 0 && -f $_ &&
        (stat $_)[9] > $made } split /\s+/, $inputs =~ s/\$\n//gr;
    print "$_\n" for @newer[0 .. ($#newer < 2 ? $#newer : 2)];
' "$root" "$build" >"$work/newer"
if [ -s "$work/newer" ]; then
    cat "$work/newer" >&2
    echo "check-layers-build: $build is not configured since these changed; build it first" >&2
    exit 2
fi
ninja -C "$build" -t targets all >"$work/objects"
printf 'include build.ninja\n' >"$work/manifest.ninja"
sed -n 's/^\([^:]*\): [A-Z_]*COMPILER__.*/\1/p; s/^\([^:]*_autogen\/timestamp\): CUSTOM_COMMAND$/\1/p' \
    "$work/objects" >"$work/built"
if ! xargs -r -d '\n' ninja -C "$build" -f "$work/manifest.ninja" -n -d explain <"$work/built" \
    >"$work/dry" 2>&1; then
    cat "$work/dry" >&2
    exit 2
fi
# Ninja explains an object it would build in one of several words: a target whose objects
# were never built has no deps of them ("deps for ... are missing").
stale=$(sed -n -e 's/^ninja explain: \(.*\) is dirty$/\1/p' \
    -e "s/^ninja explain: deps for '\\(.*\\)' are missing$/\\1/p" \
    -e "s/^ninja explain: stored deps info out of date for '\\(.*\\)'$/\\1/p" \
    -e 's/^ninja explain: output \(.*\) doesn.t exist$/\1/p' \
    -e 's/^ninja explain: command line changed for \(.*\)$/\1/p' "$work/dry" |
    grep -Fx -f "$work/built" | awk '!seen[$0]++' | head -3 || true)
if [ -n "$stale" ]; then
    printf '%s\n' "$stale" >&2
    echo "check-layers-build: $build has objects to build again; build it first" >&2
    exit 2
fi
ninja -C "$build" -t deps >"$work/deps"
# The graph of the tree as configured: CMake reads its cache again and writes the graph
# (nothing is built; the tree's next build checks its files again), with the trace of what
# it ran (the inputs of configure_file, the locations of imported targets: the graph names
# neither).
cmake --graphviz="$work/graph/targets.dot" --trace-expand --trace-format=json-v1 \
    --trace-redirect="$work/trace.json" "$build" >"$work/cmake.log" 2>&1 || {
    cat "$work/cmake.log" >&2
    exit 2
}
export HALL_DB_CLIENT_HEADERS=$db_client_headers HALL_CMAKE_TRACE=$work/trace.json
HALL_LINKER=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
export HALL_LINKER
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
