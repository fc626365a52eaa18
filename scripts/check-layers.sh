#!/usr/bin/env bash
# The include rules of the layers (docs/ARCHITECTURE.md, "Layers"), checked on the sources:
#   - logic (a file outside a ui/ folder that is no tool window and no program's main.cpp)
#     includes no widget header: no QtWidgets, QtCharts or QtPrintSupport header, no
#     generated ui_*.h, no window's header;
#   - engine/ includes nothing outside engine/, and each engine layer only the layers below
#     it; the records (engine/queue/) include no wire (engine/bus/);
#   - the announcer includes no database (engine/db/, QtSql) and no engine layer but
#     engine/shared/;
#   - every other folder includes only the folders its row of the document's folder table
#     lists ("<folder> may not include <folder>");
#   - a project header is included with quotes, never angle brackets (tests, benchmarks
#     and fuzz targets too);
#   - the engine's layers below the database (engine/shared, queue, bus, vni) use no Qt SQL;
#   - SQL statement text (a string with SELECT ... FROM, INSERT INTO, UPDATE ... SET,
#     DELETE FROM, ALTER/CREATE/DROP TABLE, INDEX or VIEW) stands only under engine/db/.
# Prints one line per broken rule (file:line: rule: text) and exits 1 when there is one.
#   scripts/check-layers.sh [--root DIR] [--qt-headers DIR]
# --qt-headers is Qt's include folder (the one holding QtWidgets/); without it the script
# asks qmake6 or tries Debian's folder.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
qt_headers=""
while [ $# -gt 0 ]; do
    case "$1" in
    --root)
        root=$(cd "$2" && pwd)
        shift 2
        ;;
    --qt-headers)
        qt_headers=$2
        shift 2
        ;;
    *)
        echo "usage: $0 [--root DIR] [--qt-headers DIR]" >&2
        exit 2
        ;;
    esac
done
if [ -z "$qt_headers" ]; then
    qt_headers=$(qmake6 -query QT_INSTALL_HEADERS 2>/dev/null || true)
    [ -d "$qt_headers/QtWidgets" ] || qt_headers=/usr/include/x86_64-linux-gnu/qt6
fi
if [ ! -d "$qt_headers/QtWidgets" ]; then
    echo "check-layers: no QtWidgets headers under '$qt_headers'" >&2
    exit 2
fi

# The header names of the widget modules, one a line, for a fast lookup.
declare -A widget_header=()
for module in QtWidgets QtCharts QtPrintSupport; do
    [ -d "$qt_headers/$module" ] || continue
    for f in "$qt_headers/$module"/*; do
        widget_header[${f##*/}]=1
    done
done

# The tools keep their window files beside their logic (the <tool>_ui libraries).
declare -A tool_window=()
for w in tools/orvdiag/frmdiag tools/orvdiag/heldinput tools/orvdiag/qcommlog \
    tools/pimbrel/frmmain tools/pimbrel/frmsetport tools/orvdbtools/frmrestore; do
    tool_window[$w]=1
done

folders=(engine mainapp announcer setup ticket laterbuild cfgprog tools)
# Checked for angle-bracket includes of the project's headers only.
test_folders=(tests bench fuzz)
project_folders="engine|mainapp|announcer|setup|ticket|laterbuild|cfgprog|tools|tests|bench|fuzz"

# A window's file (its path with or without the extension), or a program's main.cpp.
is_window_file() {
    local p=${1%.*}
    [[ $p == */ui/* || $p == */main || -n ${tool_window[$p]:-} ]]
}

# The engine layer of a path under engine/ (into `layer`: no subshell, the check runs once
# per include), and the layers it may include.
engine_layer() {
    case "$1" in
    engine/shared/ui/*) layer=shared_ui ;;
    engine/shared/*) layer=shared ;;
    engine/vni/gen/*) layer=vnigen ;;
    engine/vni/*) layer=vni ;;
    engine/queue/*) layer=queue ;;
    engine/bus/*) layer=bus ;;
    engine/db/*) layer=db ;;
    engine/qman/*) layer=qman ;;
    engine/voice/*) layer=voice ;;
    engine/ui/*) layer=ui ;;
    *) layer=other ;;
    esac
}
declare -A allowed=(
    [shared]="shared"
    [shared_ui]="shared shared_ui"
    [vni]="shared vni"
    [vnigen]="shared vni db vnigen"
    [queue]="shared queue"
    [bus]="shared bus"
    [db]="shared vni queue db"
    [qman]="shared vni queue bus db qman"
    [voice]="shared queue qman voice"
    [ui]="shared shared_ui vni queue bus db qman voice ui"
)

# The folder table of the document: the unit of a path (a library's files, or a program's
# main.cpp, which counts as its program's windows) into `unit`, and the units each may
# include.
folder_unit() {
    local p=$1
    case "$p" in
    engine/shared/ui/*) unit=engine/shared/ui ;;
    engine/shared/*) unit=engine/shared ;;
    engine/ui/*) unit=engine/ui ;;
    engine/*) unit=engine ;;
    mainapp/mainwindowrules.* | mainapp/objectmap.*) unit=objectmap ;;
    mainapp/ui/objectmapview.* | mainapp/ui/unitpicture*) unit=objectmap/ui ;;
    mainapp/ui/* | mainapp/main.cpp) unit=mainapp/ui ;;
    mainapp/*) unit=mainapp ;;
    laterbuild/main.cpp) unit=Orvinsql ;;
    laterbuild/*) unit=laterbuild ;;
    announcer/ui/* | announcer/main.cpp) unit=announcer/ui ;;
    announcer/*) unit=announcer ;;
    setup/ui/*) unit=setup/ui ;;
    setup/*) unit=setup ;;
    ticket/ui/*) unit=ticket/ui ;;
    ticket/*) unit=ticket ;;
    cfgprog/gen/*) unit=cfgprog/gen ;;
    cfgprog/ui/* | cfgprog/main.cpp) unit=cfgprog/ui ;;
    cfgprog/*) unit=cfgprog ;;
    tools/*/*)
        unit=${p#tools/}
        unit=tools/${unit%%/*}
        if is_window_file "$p"; then unit=$unit/ui; fi
        ;;
    tests/* | bench/* | fuzz/*) unit=tests ;;
    *) unit=other ;;
    esac
}
eng="engine/shared engine"
main_ui="$eng engine/shared/ui engine/ui objectmap objectmap/ui mainapp mainapp/ui setup setup/ui ticket ticket/ui"
declare -A may_include=(
    [engine/shared]="engine/shared"
    [engine/shared/ui]="engine/shared engine/shared/ui"
    [engine]="$eng"
    [engine/ui]="$eng engine/shared/ui engine/ui"
    [objectmap]="$eng objectmap"
    [objectmap/ui]="$eng objectmap objectmap/ui"
    [mainapp]="$eng objectmap mainapp"
    [mainapp/ui]="$main_ui"
    [laterbuild]="$eng laterbuild"
    [Orvinsql]="$main_ui laterbuild"
    [announcer]="engine/shared announcer"
    [announcer/ui]="engine/shared engine/shared/ui announcer announcer/ui"
    [setup]="$eng setup"
    [setup/ui]="$eng engine/shared/ui engine/ui setup setup/ui"
    [ticket]="$eng ticket"
    [ticket/ui]="$eng engine/shared/ui setup ticket ticket/ui"
    [cfgprog]="$eng cfgprog"
    [cfgprog/ui]="$eng engine/shared/ui engine/ui objectmap objectmap/ui setup setup/ui ticket ticket/ui cfgprog cfgprog/ui"
    [cfgprog/gen]="$eng cfgprog/gen"
    [tools/orvdiag]="$eng tools/orvdiag"
    [tools/orvdiag/ui]="$eng engine/shared/ui tools/orvdiag tools/orvdiag/ui"
    [tools/pimbrel]="$eng ticket tools/pimbrel"
    [tools/pimbrel/ui]="$eng engine/shared/ui ticket tools/pimbrel tools/pimbrel/ui"
    [tools/orvdbtools]="$eng setup tools/orvdbtools"
    [tools/orvdbtools/ui]="$eng setup tools/orvdbtools tools/orvdbtools/ui"
)
# The engine's layers below the database, which use no Qt SQL.
below_db='^engine/(shared|queue|bus|vni)/'

include_pattern='#[[:space:]]*include[[:space:]]*(["<])([^">]+)[">]'
failures=0
fail() {
    echo "$1: $2: $3"
    failures=$((failures + 1))
}

cd "$root"
mapfile -t files < <(for d in "${folders[@]}"; do
    [ -d "$d" ] && find "$d" -type f \( -name '*.h' -o -name '*.cpp' \)
done | sort)
mapfile -t test_files < <(for d in "${test_folders[@]}"; do
    [ -d "$d" ] && find "$d" -type f \( -name '*.h' -o -name '*.cpp' \)
done | sort)
[ ${#files[@]} -gt 0 ] || {
    echo "check-layers: no sources under $root" >&2
    exit 2
}

while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    text=${rest#*:}
    [[ $text =~ $include_pattern ]] || continue
    quote=${BASH_REMATCH[1]}
    target=${BASH_REMATCH[2]}
    where="$file:$line"

    if [[ $quote == '<' && $target =~ ^($project_folders)/ ]]; then
        fail "$where" "a project header included with angle brackets" "<$target>"
        continue
    fi
    [[ $file =~ ^(tests|bench|fuzz)/ ]] && continue

    if [[ $file =~ $below_db && $quote == '<' && ($target == QSql* || $target == QtSql*) ]]; then
        fail "$where" "${BASH_REMATCH[0]%/} uses Qt SQL" "<$target>"
    fi

    if ! is_window_file "$file"; then
        if [ "$quote" = "<" ]; then
            name=${target##*/}
            module=${target%%/*}
            if [[ -n ${widget_header[$name]:-} && ($target != */* ||
                $module == QtWidgets || $module == QtCharts || $module == QtPrintSupport) ]] ||
                [[ $target == QtWidgets || $target == QtCharts || $target == QtPrintSupport ]]; then
                fail "$where" "logic includes a widget header" "<$target>"
            fi
        elif [[ ${target##*/} == ui_*.h ]] || { [[ $target == */* ]] && is_window_file "$target"; }; then
            fail "$where" "logic includes a window" "\"$target\""
        fi
    fi

    if [[ $file == engine/* && $quote == '"' && $target == */* ]]; then
        if [[ $target != engine/* ]]; then
            fail "$where" "engine includes a layer above it" "\"$target\""
        else
            engine_layer "$file"
            from=$layer
            engine_layer "$target"
            to=$layer
            if [[ $from == queue && $to == bus ]]; then
                fail "$where" "a record includes the wire" "\"$target\""
            elif [[ -n ${allowed[$from]:-} && " ${allowed[$from]} " != *" $to "* ]]; then
                fail "$where" "engine/$from includes a layer above it" "\"$target\""
            fi
        fi
    fi

    if [[ $file == announcer/* ]]; then
        if [[ $quote == '<' && ($target == QSql* || $target == QtSql/*) ]]; then
            fail "$where" "the announcer includes the database" "<$target>"
        elif [[ $quote == '"' && $target == engine/db/* ]]; then
            fail "$where" "the announcer includes the database" "\"$target\""
        elif [[ $quote == '"' && $target == engine/* && $target != engine/shared/* ]]; then
            fail "$where" "the announcer includes an engine layer" "\"$target\""
        fi
    fi

    # The folders' directions; the engine's and the announcer's includes of the engine
    # have their own rules above.
    if [[ $quote == '"' && $target =~ ^($project_folders)/ && $file != engine/* &&
        ! ($file == announcer/* && $target == engine/*) ]]; then
        folder_unit "$file"
        from=$unit
        folder_unit "$target"
        to=$unit
        if [[ -n ${may_include[$from]:-} && " ${may_include[$from]} " != *" $to "* ]]; then
            fail "$where" "$from may not include $to" "\"$target\""
        fi
    fi
done < <(grep -Hn -E '^[[:space:]]*#[[:space:]]*include' "${files[@]}" "${test_files[@]}")

# Qt SQL named without its header (a declaration, a use through another header).
while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    text=${rest#*:}
    [[ $text =~ ^[[:space:]]*(//|#[[:space:]]*include) ]] && continue
    [[ $file =~ $below_db ]]
    fail "$file:$line" "${BASH_REMATCH[0]%/} uses Qt SQL" "$(echo "$text" | sed 's/^[[:space:]]*//')"
done < <(grep -Hn -E '\bQ(t)?Sql[A-Za-z]*' $(printf '%s\n' "${files[@]}" | grep -E "$below_db") \
    /dev/null || true)

# SQL statement text in a string, outside the database layer.
sql_pattern='"\(?SELECT[[:space:]]|"[^"]*(\bSELECT\b.*\bFROM\b|\bINSERT[[:space:]]+INTO\b|\bUPDATE[[:space:]]+[^[:space:]]+[[:space:]]+SET\b|\bDELETE[[:space:]]+FROM\b|\b(ALTER|CREATE|DROP)[[:space:]]+(TABLE|INDEX|VIEW)\b)'
while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    text=${rest#*:}
    [[ $text =~ ^[[:space:]]*// ]] && continue
    fail "$file:$line" "SQL statement outside engine/db" "$(echo "$text" | sed 's/^[[:space:]]*//')"
done < <(grep -Hn -E "$sql_pattern" $(printf '%s\n' "${files[@]}" | grep -v '^engine/db/') \
    /dev/null || true)

if [ $failures -gt 0 ]; then
    echo "check-layers: $failures place(s) break the layers' rules" >&2
    exit 1
fi
echo "check-layers: ${#files[@]} files (and ${#test_files[@]} of tests, benchmarks and fuzz targets) keep the layers' rules"
