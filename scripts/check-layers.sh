#!/usr/bin/env bash
# The include rules of the layers (docs/ARCHITECTURE.md, "Layers"), checked on the sources:
#   - logic (a file outside a ui/ folder that is no tool window and no program's main.cpp)
#     includes no widget header: no QtWidgets, QtCharts or QtPrintSupport header, no
#     generated ui_*.h, no window's header;
#   - engine/ includes nothing outside engine/, and each engine layer only the layers below
#     it; the records (engine/queue/) include no wire (engine/bus/);
#   - the announcer includes no database (engine/db/, QtSql) and no engine layer but
#     engine/shared/.
# Prints one line per broken rule (file:line: rule: include) and exits 1 when there is one.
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
        widget_header[$(basename "$f")]=1
    done
done

# The tools keep their window files beside their logic (the <tool>_ui libraries).
declare -A tool_window=()
for w in tools/orvdiag/frmdiag tools/orvdiag/heldinput tools/orvdiag/qcommlog \
    tools/pimbrel/frmmain tools/pimbrel/frmsetport tools/orvdbtools/frmrestore; do
    tool_window[$w]=1
done

folders=(engine mainapp announcer setup ticket laterbuild cfgprog tools)

# A window's file (its path with or without the extension), or a program's main.cpp.
is_window_file() {
    local p=${1%.*}
    [[ $p == */ui/* || $p == */main || -n ${tool_window[$p]:-} ]]
}

# The engine layer of a path under engine/, and the layers it may include.
engine_layer() {
    case "$1" in
    engine/shared/ui/*) echo shared_ui ;;
    engine/shared/*) echo shared ;;
    engine/vni/*) echo vni ;;
    engine/queue/*) echo queue ;;
    engine/bus/*) echo bus ;;
    engine/db/*) echo db ;;
    engine/qman/*) echo qman ;;
    engine/voice/*) echo voice ;;
    engine/ui/*) echo ui ;;
    *) echo other ;;
    esac
}
declare -A allowed=(
    [shared]="shared"
    [shared_ui]="shared shared_ui"
    [vni]="shared vni"
    [queue]="shared queue"
    [bus]="shared bus"
    [db]="shared queue db"
    [qman]="shared vni queue bus db qman"
    [voice]="shared queue qman voice"
    [ui]="shared shared_ui vni queue bus db qman voice ui"
)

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
            from=$(engine_layer "$file")
            to=$(engine_layer "$target")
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
done < <(grep -Hn -E '^[[:space:]]*#[[:space:]]*include' "${files[@]}")

if [ $failures -gt 0 ]; then
    echo "check-layers: $failures include(s) break the layers' rules" >&2
    exit 1
fi
echo "check-layers: ${#files[@]} files keep the layers' rules"
