#!/usr/bin/env bash
# The include rules of the layers (docs/ARCHITECTURE.md, "Layers"), checked on the sources.
# The sources are every C++ file of the checkout (headers, sources and the files included
# into them: .ipp, .inc, .inl and their kind) but hidden folders and the test command's two
# build trees, build/ and build-asan/ (by name: another folder is read whatever its name).
# Include directives are read as the compiler reads them (a comment is a blank, "%:" is "#",
# a backslash-newline joins lines). Every quoted include is first resolved to a path from
# the checkout's root as the compiler finds it (the including file's folder first, then the
# root), so "../mainapp/x.h" is judged as mainapp/x.h; then:
#   - every folder with sources has its row: a top-level folder, an engine layer and a tool
#     folder the tables below do not know fail ("<folder>/: a folder with no row ...");
#   - an include names its file: an include through a macro is refused, and so is a quoted
#     include that leaves the checkout;
#   - logic (a file outside the windows' ui/ folders of the tables below, that is no tool
#     window and no program's main.cpp; a ui/ folder inside a logic folder is logic)
#     includes no widget header: no QtWidgets, QtCharts or QtPrintSupport header, no
#     generated ui_*.h, no window's header;
#   - engine/ includes nothing outside engine/, and each engine layer only the layers below
#     it; the records (engine/queue/) include no wire (engine/bus/);
#   - the announcer includes no database (engine/db/, engine/journal/, engine/reports/,
#     QtSql) and no engine layer but engine/shared/;
#   - every other folder includes only the folders its row of the document's folder table
#     lists ("<folder> may not include <folder>");
#   - a project header is included with quotes, never angle brackets (tests, benchmarks
#     and fuzz targets too);
#   - the engine's layers below the database (engine/shared, queue, bus, vni) use no Qt SQL;
#   - inside namespace hall and hall::<name>, QObject is written hall::QObject (the queue
#     object) or ::QObject (Qt's class), never bare;
#   - SQL statement text stands only in the database folders (engine/db/, engine/journal/,
#     engine/reports/):
#     a string literal (adjacent literals, and literals joined by + or % through
#     QStringLiteral and its kind, read as one) that opens with SELECT or holds
#     SELECT ... FROM, INSERT [OR ...] INTO, REPLACE INTO,
#     UPDATE ... SET, DELETE FROM, PRAGMA, ALTER/CREATE/DROP [UNIQUE|TEMP|TEMPORARY]
#     TABLE, INDEX, VIEW or TRIGGER, ATTACH/DETACH DATABASE, VACUUM INTO, TRUNCATE TABLE,
#     ROLLBACK TO, RELEASE SAVEPOINT, or is a whole BEGIN, COMMIT, END TRANSACTION,
#     ROLLBACK, SAVEPOINT, RELEASE, VACUUM, DETACH or TRUNCATE statement; in capitals, or
#     with its keywords in lower case (but for the bare opening SELECT).
# Prints one line per broken rule ("file:line: rule: text", or "folder/: rule: a file" for a
# folder) and exits 1 when there is one.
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

# The top-level folders with a row: the product's (checked by every rule), and the tests',
# benchmarks' and fuzz targets' (checked for the form of their includes only). The engine's
# layers and the tools each have their own row too; a folder none of these know fails.
folders=(engine mainapp announcer setup ticket laterbuild cfgprog tools)
test_folders=(tests bench fuzz)
project_folders="engine|mainapp|announcer|setup|ticket|laterbuild|cfgprog|tools|tests|bench|fuzz"
engine_layers="shared vni queue bus db journal reports qman voice ui"
# The database folders: the connection and its work, the ticket journal and its writer,
# the report queries. Only they hold SQL; the announcer includes none of them.
db_folders="db|journal|reports"
tools_with_row="orvdiag pimbrel orvdbtools"

# A window's file (its path with or without the extension): a file of a windows' folder of
# the tables below (a ui/ folder deeper in a logic folder is logic), a tool's window, or a
# program's main.cpp (not a build tool's).
is_window_file() {
    local p=${1%.*}
    case "$p" in
    engine/shared/ui/* | engine/ui/* | mainapp/ui/* | announcer/ui/* | setup/ui/* | ticket/ui/* | \
        cfgprog/ui/* | mainapp/main | laterbuild/main | announcer/main | cfgprog/main)
        return 0
        ;;
    esac
    [[ ($p == tools/*/main && $p != tools/*/*/main) || -n ${tool_window[$p]:-} ]]
}

# The engine layer of a path under engine/ (into `layer`: no subshell, the check runs once
# per include), and the layers it may include.
engine_layer() {
    case "$1" in
    engine/shared/ui/*) layer=shared/ui ;;
    engine/shared/*) layer=shared ;;
    engine/vni/gen/*) layer=vni/gen ;;
    engine/vni/*) layer=vni ;;
    engine/queue/*) layer=queue ;;
    engine/bus/*) layer=bus ;;
    engine/db/*) layer=db ;;
    engine/journal/*) layer=journal ;;
    engine/reports/*) layer=reports ;;
    engine/qman/*) layer=qman ;;
    engine/voice/*) layer=voice ;;
    engine/ui/*) layer=ui ;;
    *) layer=other ;;
    esac
}
declare -A allowed=(
    [shared]="shared"
    [shared/ui]="shared shared/ui"
    [vni]="shared vni"
    [vni/gen]="shared vni db vni/gen"
    [queue]="shared queue"
    [bus]="shared bus"
    [db]="shared vni queue db"
    [journal]="shared vni queue db journal"
    [reports]="shared vni queue db reports"
    [qman]="shared vni queue bus db journal qman"
    [voice]="shared queue qman voice"
    [ui]="shared shared/ui vni queue bus db journal reports qman voice ui"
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
# The engine's own rows are the layer table above.
declare -A may_include=(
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

failures=0
fail() {
    echo "$1: $2: $3"
    failures=$((failures + 1))
}

# The path of $1 with its "." and ".." steps taken (into `norm`); a path that leaves the
# checkout keeps its leading "..".
normalize() {
    if [[ $1 != *./* && $1 != ./* && $1 != */. && $1 != *//* ]]; then
        norm=$1
        return
    fi
    local rest=$1/ seg
    local -a out=()
    while [ -n "$rest" ]; do
        seg=${rest%%/*}
        rest=${rest#*/}
        case "$seg" in
        '' | .) ;;
        ..)
            if [ ${#out[@]} -gt 0 ] && [ "${out[-1]}" != .. ]; then
                unset 'out[-1]'
            else
                out+=(..)
            fi
            ;;
        *) out+=("$seg") ;;
        esac
    done
    local IFS=/
    norm="${out[*]}"
}

cd "$root"
# Every C++ source of the checkout (the files included into others, .ipp, .inc and their
# kind, too) but hidden folders and the two build trees the test command makes, by name
# (build/, build-asan/): any other folder is read, whatever its name or content.
prune=(-path './.*' -o -path ./build -o -path ./build-asan)
mapfile -t all_files < <(find . -mindepth 1 \( "${prune[@]}" \) -prune -o -type f \
    \( -name '*.h' -o -name '*.hpp' -o -name '*.hh' -o -name '*.hxx' -o -name '*.cpp' \
    -o -name '*.cc' -o -name '*.cxx' -o -name '*.c' -o -name '*.ipp' -o -name '*.inc' \
    -o -name '*.inl' -o -name '*.tpp' -o -name '*.txx' -o -name '*.ixx' -o -name '*.cppm' \) \
    -print | sed 's|^\./||' | sort)
[ ${#all_files[@]} -gt 0 ] || {
    echo "check-layers: no sources under $root" >&2
    exit 2
}
declare -A in_tree=()
files=()
test_files=()
declare -A no_row=()
for f in "${all_files[@]}"; do
    in_tree[$f]=1
    top=.
    [[ $f == */* ]] && top=${f%%/*}
    if [[ " ${test_folders[*]} " == *" $top "* ]]; then
        test_files+=("$f")
        continue
    fi
    files+=("$f")
    folder=""
    if [[ " ${folders[*]} " != *" $top "* ]]; then
        folder=$top
    elif [[ $top == engine || $top == tools ]]; then
        rest=${f#*/}
        known=$engine_layers
        [ "$top" = tools ] && known=$tools_with_row
        if [[ $rest != */* ]]; then
            folder=$top
        elif [[ " $known " != *" ${rest%%/*} "* ]]; then
            folder=$top/${rest%%/*}
        fi
    fi
    if [ -n "$folder" ] && [ -z "${no_row[$folder]:-}" ]; then
        no_row[$folder]=1
        if [ "$folder" = . ]; then
            fail "$f" "a source outside the folders with a row" "$f"
        else
            fail "$folder/" "a folder with no row of the layers' tables" "$f"
        fi
    fi
done

# The include directives of the sources, one line each ("file:line:#include ..."), read as
# the compiler reads them: a backslash-newline joins two lines and a comment is one blank
# (so "#/**/include" and a directive split over lines are found), "%:" is "#", and a
# string, raw string or comment that holds "#include" is no directive.
# shellcheck disable=SC2016 # Perl's own $ signs
directive_scan='
use strict;
use warnings;
for my $file (@ARGV) {
    open(my $fh, "<", $file) or next;
    my $src = do { local $/; <$fh> };
    close $fh;
    next unless $src =~ /include/;
    # The logical lines as the compiler first reads them: a backslash-newline joins
    # two lines, a comment is one blank; each line keeps the number of its first line.
    my ($text, $line, $start) = ("", 1, 1);
    my @logical;
    pos($src) = 0;
    while (pos($src) < length $src) {
        my $at = pos($src);
        if ($src =~ /\G\\\r?\n/gc) {
        } elsif ($src =~ /\G\n/gc) {
            push @logical, [$start, $text];
            ($text, $start) = ("", $line + 1);
        } elsif ($src =~ /\G\/\*.*?(?:\*\/|\z)/gcs) {
            $text .= " ";
        } elsif ($src =~ /\G\/\/(?:[^\n\\]|\\\r?\n|\\)*/gc) {
        } elsif ($src =~ /\G(?<![A-Za-z0-9_])(?:u8|[uUL])?R"([^()\\\s]{0,16})\(.*?(?:\)\1"|\z)/gcs) {
            $text .= q("");
        } elsif ($src =~ /\G(?:[A-Za-z_][A-Za-z0-9_]*|[0-9][0-9A-Za-z_.\x27]*|"(?:\\.|[^"\\\n])*"?
            |\x27(?:\\.|[^\x27\\\n])*\x27?|[^\\\n\/"\x27A-Za-z0-9_]+|.)/gcsx) {
            $text .= substr($src, $at, pos($src) - $at);
        }
        $line += (substr($src, $at, pos($src) - $at) =~ tr/\n//);
    }
    push @logical, [$start, $text];
    for my $l (@logical) {
        my ($n, $t) = @$l;
        print "$file:$n:#$1\n" if $t =~ /^\s*(?:#|%:)\s*(include.*)$/;
    }
}
'

include_line='^[[:space:]]*#[[:space:]]*include[[:space:]]*("([^"]*)"|<([^>]*)>)'
while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    text=${rest#*:}
    where="$file:$line"
    if ! [[ $text =~ $include_line ]]; then
        fail "$where" "an include through a macro" "${text#"${text%%[![:space:]]*}"}"
        continue
    fi
    if [[ ${BASH_REMATCH[1]} == \"* ]]; then
        quote='"'
        written=${BASH_REMATCH[2]}
        # As the compiler looks: the including file's folder first, then the checkout's
        # root (the one include folder of every target).
        dir=.
        [[ $file == */* ]] && dir=${file%/*}
        if [[ $written == ./* || $written == ../* ]]; then
            normalize "$dir/$written"
        elif [[ $written == *./* ]]; then
            normalize "$dir/$written"
            [ -n "${in_tree[$norm]:-}" ] || normalize "$written"
        elif [ -n "${in_tree[$dir/$written]:-}" ]; then
            norm=$dir/$written
        else
            norm=$written
        fi
        target=$norm
        shown="\"$written\""
    else
        quote='<'
        written=${BASH_REMATCH[3]}
        normalize "$written"
        target=$norm
        shown="<$written>"
    fi

    if [[ $quote == '<' && $target =~ ^($project_folders)/ ]]; then
        fail "$where" "a project header included with angle brackets" "$shown"
        continue
    fi
    if [[ $quote == '"' && $target == ../* ]]; then
        fail "$where" "an include outside the checkout" "$shown"
        continue
    fi
    [[ $file =~ ^(tests|bench|fuzz)/ ]] && continue

    if [[ $file =~ $below_db && $quote == '<' && ($target == QSql* || $target == QtSql*) ]]; then
        fail "$where" "${BASH_REMATCH[0]%/} uses Qt SQL" "$shown"
    fi

    if ! is_window_file "$file"; then
        if [ "$quote" = "<" ]; then
            name=${target##*/}
            module=${target%%/*}
            if [[ -n ${widget_header[$name]:-} && ($target != */* ||
                $module == QtWidgets || $module == QtCharts || $module == QtPrintSupport) ]] ||
                [[ $target == QtWidgets || $target == QtCharts || $target == QtPrintSupport ]]; then
                fail "$where" "logic includes a widget header" "$shown"
            fi
        elif [[ ${target##*/} == ui_*.h ]] || { [[ $target == */* ]] && is_window_file "$target"; }; then
            fail "$where" "logic includes a window" "$shown"
        fi
    fi

    if [[ $file == engine/* && $quote == '"' && $target == */* ]]; then
        if [[ $target != engine/* ]]; then
            fail "$where" "engine includes a layer above it" "$shown"
        else
            engine_layer "$file"
            from=$layer
            engine_layer "$target"
            to=$layer
            if [[ $from == queue && $to == bus ]]; then
                fail "$where" "a record includes the wire" "$shown"
            elif [[ -n ${allowed[$from]:-} && " ${allowed[$from]} " != *" $to "* ]]; then
                fail "$where" "engine/$from includes a layer above it" "$shown"
            fi
        fi
    fi

    if [[ $file == announcer/* ]]; then
        if [[ $quote == '<' && ($target == QSql* || $target == QtSql/*) ]]; then
            fail "$where" "the announcer includes the database" "$shown"
        elif [[ $quote == '"' && $target =~ ^engine/($db_folders)/ ]]; then
            fail "$where" "the announcer includes the database" "$shown"
        elif [[ $quote == '"' && $target == engine/* && $target != engine/shared/* ]]; then
            fail "$where" "the announcer includes an engine layer" "$shown"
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
            fail "$where" "$from may not include $to" "$shown"
        fi
    fi
done < <(perl -e "$directive_scan" "${files[@]}" "${test_files[@]}")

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

# Inside namespace hall (and hall::<name>, however its brace is placed) a bare QObject is
# the queue object where its header is seen and Qt's class elsewhere: each is written out,
# hall::QObject and ::QObject.
while IFS= read -r hit; do
    echo "$hit"
    failures=$((failures + 1))
done < <(grep -l -E '(^|[^:[:alnum:]_])QObject\b' "${files[@]}" /dev/null |
    xargs -r awk '
        FNR == 1 { inside = 0 }
        {
            opens = $0
            if (sub(/^[[:space:]]*(inline[[:space:]]+)?namespace[[:space:]]+hall/, "", opens)) {
                sub(/^([[:space:]]*::[[:space:]]*[A-Za-z_][A-Za-z0-9_]*)+/, "", opens)
                sub(/^[[:space:]]+/, "", opens)
                if (opens == "" || opens ~ /^(\{|\/\/|\/\*)/)
                    inside++
            }
        }
        /^[[:space:]]*\}[[:space:]]*\/\/[[:space:]]*namespace hall([^[:alnum:]_]|$)/ { if (inside) inside-- }
        inside {
            text = $0
            sub(/\/\/.*/, "", text)
            if (text ~ /(^|[^:[:alnum:]_])QObject([^[:alnum:]_]|$)/ && text !~ /^struct QObject$/) {
                shown = $0
                sub(/^[[:space:]]+/, "", shown)
                print FILENAME ":" FNR ": a bare QObject in namespace hall: " shown
            }
        }')

# SQL statement text in a string outside the database folders. The sources are read as C++
# tokens: comments are passed over, raw strings read whole, and a run of literals with only
# blanks, comments, parentheses, + or % and QStringLiteral and its kind between them is
# read as one text, so a statement split across literals or lines is found. One line per
# run, at its first literal.
# shellcheck disable=SC2016 # Perl's own $ signs
sql_scan='
use strict;
use warnings;
# A statement anywhere in the text, in capitals.
my $statement = qr/\bSELECT\b.*\bFROM\b|\bINSERT\s+(?:OR\s+[A-Z]+\s+)?INTO\b|
    \bINSERT\s+OR\s+(?:REPLACE|IGNORE|ABORT|FAIL|ROLLBACK)\b|\bREPLACE\s+INTO\b|
    \bUPDATE\s+(?:OR\s+[A-Z]+\s+)?\S+\s+SET\b|\bDELETE\s+FROM\b|\bPRAGMA\s+[A-Za-z_]|
    \b(?:ALTER|CREATE|DROP)\s+(?:(?:UNIQUE|TEMP|TEMPORARY|VIRTUAL)\s+)*(?:TABLE|INDEX|VIEW|TRIGGER)\b|
    \b(?:ATTACH|DETACH)\s+DATABASE\b|\bATTACH\s+(?:\x27|\?|:[A-Za-z_]|%[0-9])|\bVACUUM\s+INTO\b|
    \bTRUNCATE\s+TABLE\b|\bROLLBACK\s+TO\b|\bRELEASE\s+SAVEPOINT\b|
    ^\s*(?:BEGIN(?:\s+(?:DEFERRED|IMMEDIATE|EXCLUSIVE))?(?:\s+(?:TRANSACTION|WORK))?|
        COMMIT(?:\s+(?:TRANSACTION|WORK))?|END\s+TRANSACTION|ROLLBACK(?:\s+(?:TRANSACTION|WORK))?|
        SAVEPOINT\s+[A-Za-z_"]\S*|RELEASE\s+[A-Za-z_"]\S*|VACUUM(?:\s+[A-Za-z_"]\S*)?|
        DETACH\s+[A-Za-z_"]\S*|TRUNCATE\s+[A-Za-z_"][^\s;]*)\s*;?\s*$/sx;
# The same in lower case: its lower-case keywords raised to capitals. A text that only opens
# with SELECT counts in capitals alone ("select a printer" is a caption).
my $keyword = qr/\b(select|from|insert|or|replace|ignore|abort|fail|rollback|into|update|set|
    delete|pragma|alter|create|drop|unique|temp|temporary|virtual|table|index|view|trigger|
    attach|detach|database|vacuum|truncate|begin|deferred|immediate|exclusive|transaction|work|
    commit|end|to|savepoint|release)\b/x;
sub is_sql {
    my ($text) = @_;
    return 1 if $text =~ /^\s*\(?\s*SELECT\s/ || $text =~ $statement;
    (my $raised = $text) =~ s/$keyword/\U$1/g;
    return $raised ne $text && $raised =~ $statement;
}
my %joiner = map { $_ => 1 } qw(QStringLiteral QLatin1String QLatin1StringView QByteArrayLiteral
    QString QByteArray QStringView QByteArrayView QT_TR_NOOP);
for my $file (@ARGV) {
    open(my $fh, "<", $file) or next;
    my $src = do { local $/; <$fh> };
    close $fh;
    my @lines = split /\n/, $src, -1;
    my $line = 1;
    my ($text, $first) = (undef, 0);
    my $flush = sub {
        if (defined $text && is_sql($text)) {
            (my $shown = $lines[$first - 1]) =~ s/^\s+//;
            print "$file:$first: SQL statement outside the database folders: $shown\n";
        }
        $text = undef;
    };
    pos($src) = 0;
    while (pos($src) < length $src) {
        my $start = pos($src);
        my $lit;
        if ($src =~ /\G(?<![A-Za-z0-9_])(?:u8|[uUL])?R"([^()\\\s]{0,16})\((.*?)(?:\)\1"|\z)/gcs) {
            $lit = $2;
        } elsif ($src =~ /\G(?<![A-Za-z0-9_])(?:u8|[uUL])?"((?:\\.|[^"\\\n])*)"?/gc) {
            $lit = $1;
            $lit =~ s/\\([ntr])/ /g;
            $lit =~ s/\\(.)/$1/g;
        } elsif ($src =~ /\G(?:\/\/[^\n]*|\/\*.*?(?:\*\/|\z)|\s+|[()+%])/gcs) {
        } elsif ($src =~ /\G([A-Za-z_][A-Za-z0-9_]*)/gc) {
            $flush->() unless $joiner{$1};
        } elsif ($src =~ /\G(?:[0-9][0-9A-Za-z_.\x27]*|\x27(?:\\.|[^\x27\\\n])*\x27?|.)/gcs) {
            $flush->();
        }
        my $taken = substr($src, $start, pos($src) - $start);
        if (defined $lit) {
            if (defined $text) { $text .= $lit } else { ($text, $first) = ($lit, $line) }
        }
        $line += ($taken =~ tr/\n//);
    }
    $flush->();
}
'
while IFS= read -r hit; do
    echo "$hit"
    failures=$((failures + 1))
done < <(printf '%s\n' "${files[@]}" | grep -v -E "^engine/($db_folders)/" |
    xargs -r grep -l -i -E '\b(SELECT|INSERT|REPLACE|UPDATE|DELETE|PRAGMA|ALTER|CREATE|DROP|ATTACH|DETACH|VACUUM|TRUNCATE|BEGIN|COMMIT|END|ROLLBACK|SAVEPOINT|RELEASE)\b' |
    xargs -r perl -e "$sql_scan")

if [ $failures -gt 0 ]; then
    echo "check-layers: $failures place(s) break the layers' rules" >&2
    exit 1
fi
echo "check-layers: ${#files[@]} files (and ${#test_files[@]} of tests, benchmarks and fuzz targets) keep the layers' rules"
