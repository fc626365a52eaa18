#!/usr/bin/env bash
# The include rules of the layers (docs/ARCHITECTURE.md, "Layers"), checked on the sources:
# the developer's quick look before a build (ctest Layering.IncludeRules). What the compiler
# read and the linker linked is scripts/check-layers-build.sh's, which the test command runs
# after the g++ build: include folders of a target, -include, precompiled headers, the
# headers uic and configure_file make, sources of any ending, the links.
# The sources are the files of the checkout with these endings: .h, .hpp, .hh, .hxx, .cpp,
# .cc, .cxx, .c, .ipp, .inc, .inl, .tpp, .txx, .ixx, .cppm (as written: x.CPP and x.c++ are
# not among them), but hidden folders and the test command's two build trees, build/ and
# build-asan/ (by name: another folder is read whatever its name), and every file one of
# them includes, whatever its name (x.def, a file with no ending). A link is read as the
# file it reaches, and a source that is a link out of the checkout fails. Include
# directives are read as the preprocessor reads them (a comment is a blank, "%:" is "#", a
# backslash-newline joins lines; #include_next and #import are includes too), and each is
# resolved as a compiler
# whose one include folder is the checkout's root finds it (a quoted one beside the
# including file first, then at the root; an angle one at the root) and judged by the file
# it reaches, links resolved: "../mainapp/x.h" is mainapp/x.h, a link engine/qman/x.h ->
# ../db/y.h is engine/db/y.h. A quoted include that names no file of the checkout and no
# project path is judged as the angle include the compiler makes of it
# ("QtWidgets/QMessageBox" is Qt's); a Qt header is known by its name: a widget header by
# the names in Qt's widget folders, Qt SQL's by QSql*, qsql* or QtSql/. Then:
#   - every folder with sources has its row: a top-level folder, an engine layer and a tool
#     folder the tables below do not know fail ("<folder>/: a folder with no row ...");
#   - an include names its file: an include through a macro is refused, and so is one that
#     reaches, or names, a file outside the checkout;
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
#   - a project header (a project path, or a file of the checkout) is included with quotes,
#     never angle brackets (tests, benchmarks and fuzz targets too);
#   - the engine's layers below the database (engine/shared, queue, bus, vni) use no Qt SQL;
#   - a database client's own header (<sqlite3.h>, <libpq-fe.h> and their companions, by
#     name) counts as one of engine/db/: only the layers and folders that may include the
#     database include it;
#   - inside namespace hall (from a line that opens namespace hall or hall::<name>...,
#     inline or not, with attributes or not ([[...]], __attribute__((...))), to its closing
#     "} // namespace hall..." comment, which clang-format writes; a namespace opened inside
#     it, with attributes or not, ends at its own closing comment), QObject is written
#     hall::QObject (the queue object) or ::QObject (Qt's class), never bare;
#   - SQL statement text stands only in the database folders (engine/db/, engine/journal/,
#     engine/reports/); tests, benchmarks and fuzz targets may hold their own. Read are the
#     string literals of the sources above and the <string> texts of the Designer files
#     (.ui) outside those folders, a source only when a statement's verb stands in its
#     plain text (in any case); a SQL file (.sql) outside them fails by its name. A
#     literal is read as the compiler makes it (its escapes, octal and hex too, and its
#     backslash-newlines), and a run of literals is read as one text when only blanks,
#     comments, parentheses, +, %, ::, the string classes and their conversions
#     (QStringLiteral, QString::fromLatin1 and their kind), tr and translate, user-defined
#     suffixes (u"..."_s) and .arg, .append, .prepend (a piece each, after a blank) stand
#     between them; a run right after "+=" is read after the run before it, and a %1 of
#     arg as a name. It holds a statement of SQLite or PostgreSQL when it has
#     a verb, any words of its own, its clause (SELECT ... FROM, INSERT ... INTO, UPDATE ...
#     SET, DELETE ... FROM, CREATE/ALTER/DROP ... TABLE, SCHEMA, DATABASE and the other
#     objects, COPY ... FROM STDIN, LOCK TABLE, GRANT, WITH ... AS (, PRAGMA x, ...), or is
#     a whole statement of its own (BEGIN, COMMIT, VACUUM, REINDEX, ANALYZE, SET x = ...);
#     in capitals, with its keywords in lower case (but for a bare opening SELECT and the
#     verbs that are everyday words: SET, SHOW, CALL and their kind), or in any other case
#     when it has a statement's shape, a name where SQL has one ("Delete From rData",
#     "Pragma journal_mode=WAL", not "Delete from the list"). It cannot see a piece that
#     comes from a macro, a variable, a function's result or a file read at run time (but
#     the run a "+=" continues), a resource other than .sql and .ui, a source whose verbs
#     are spelled only in escapes, nor a statement in a shape the patterns do not know.
# Prints one line per broken rule ("file:line: rule: text", or "folder/: rule: a file" for a
# folder) and exits 1 when there is one.
#   scripts/check-layers.sh [--root DIR] [--qt-headers DIR]
# --qt-headers is Qt's include folder (the one holding QtWidgets/); without it the script
# asks qmake6 or tries Debian's folder.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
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

# The layers' tables and the functions that read them, shared with the check of the built
# tree (scripts/check-layers-build.sh).
# shellcheck source=scripts/check-layers-rules.sh
. "$here/check-layers-rules.sh"

failures=0
fail() {
    echo "$1: $2: $3"
    failures=$((failures + 1))
}

cd "$root"
# The sources by name (links too: each is read as the file it reaches), but hidden folders
# and the two build trees the test command makes, by name (build/, build-asan/): any other
# folder is read, whatever its name or content. The files they include are added below,
# whatever their names.
prune=(-path './.*' -o -path ./build -o -path ./build-asan)
mapfile -t named_files < <(find . -mindepth 1 \( "${prune[@]}" \) -prune -o \( -type f -o -type l \) \
    \( -name '*.h' -o -name '*.hpp' -o -name '*.hh' -o -name '*.hxx' -o -name '*.cpp' \
    -o -name '*.cc' -o -name '*.cxx' -o -name '*.c' -o -name '*.ipp' -o -name '*.inc' \
    -o -name '*.inl' -o -name '*.tpp' -o -name '*.txx' -o -name '*.ixx' -o -name '*.cppm' \) \
    -print | sed 's|^\./||' | sort)
[ ${#named_files[@]} -gt 0 ] || {
    echo "check-layers: no sources under $root" >&2
    exit 2
}

# The include directives of the sources and of every file they include, each resolved as the
# compiler finds it (scripts/check-layers-includes.pl says how, and what it prints).
# The files read, and the folders with no row among them.
files=()
test_files=()
declare -A no_row=()
note_file() {
    local f=$1 top=. folder
    [[ $f == */* ]] && top=${f%%/*}
    if [[ " ${test_folders[*]} " == *" $top "* ]]; then
        test_files+=("$f")
        return
    fi
    files+=("$f")
    row_folder "$f"
    if [ -n "$folder" ] && [ -z "${no_row[$folder]:-}" ]; then
        no_row[$folder]=1
        if [ "$folder" = . ]; then
            fail "$f" "a source outside the folders with a row" "$f"
        else
            fail "$folder/" "a folder with no row of the layers' tables" "$f"
        fi
    fi
}

# Each file read is noted; each include is judged by the file it reaches. Read from a file:
# bash reads a pipe a byte at a time.
scan=$(mktemp)
trap 'rm -f "$scan"' EXIT
perl "$here/check-layers-includes.pl" "${named_files[@]}" >"$scan"
while IFS= read -r entry; do
    case "$entry" in
    INC$'\t'*) ;;
    FILE$'\t'*)
        note_file "${entry#FILE$'\t'}"
        continue
        ;;
    OUT$'\t'*)
        entry=${entry#OUT$'\t'}
        fail "${entry%%$'\t'*}" "a link out of the checkout" "${entry#*$'\t'}"
        continue
        ;;
    *) continue ;;
    esac
    rest=${entry#INC$'\t'}
    file=${rest%%$'\t'*} rest=${rest#*$'\t'}
    line=${rest%%$'\t'*} rest=${rest#*$'\t'}
    quote=${rest%%$'\t'*} rest=${rest#*$'\t'}
    found=${rest%%$'\t'*} rest=${rest#*$'\t'}
    target=${rest%%$'\t'*} rest=${rest#*$'\t'}
    written=${rest%%$'\t'*} text=${rest#*$'\t'}
    where="$file:$line"
    if [ "$quote" = m ]; then
        fail "$where" "an include through a macro" "$text"
        continue
    fi
    if [ "$quote" = '"' ]; then shown="\"$written\""; else shown="<$written>"; fi
    if [[ $found == 2 || ($quote == '"' && $target == ../*) ]]; then
        fail "$where" "an include outside the checkout" "$shown"
        continue
    fi
    # A quoted include that names no file of the checkout (nor a project path) is found
    # where an angle one is.
    if [[ $quote == '"' && $found == 0 && ! $target =~ ^($project_folders)/ ]]; then
        quote='<'
    fi
    if [[ $quote == '<' && ($found == 1 || $target =~ ^($project_folders)/) ]]; then
        fail "$where" "a project header included with angle brackets" "$shown"
        continue
    fi
    [[ $file =~ ^(tests|bench|fuzz)/ ]] && continue

    # A database client's own header (<sqlite3.h>, <libpq-fe.h>) is judged as a header of
    # the database layer: only what may include engine/db/ includes it.
    if [[ $quote == '<' && ${target##*/} =~ ^($db_client_headers)\.h$ ]]; then
        quote='"'
        target=engine/db/${target##*/}
    fi

    if [[ $file =~ $below_db && $quote == '<' && ($target == QSql* || $target == qsql* || $target == QtSql*) ]]; then
        fail "$where" "${BASH_REMATCH[0]%/} uses Qt SQL" "$shown"
    fi

    if ! is_window_file "$file"; then
        if [[ ${target##*/} == ui_*.h ]]; then
            fail "$where" "logic includes a window" "$shown"
        elif [ "$quote" = "<" ]; then
            name=${target##*/}
            module=${target%%/*}
            if [[ -n ${widget_header[$name]:-} && ($target != */* ||
                $module == QtWidgets || $module == QtCharts || $module == QtPrintSupport) ]] ||
                [[ $target == QtWidgets || $target == QtCharts || $target == QtPrintSupport ]]; then
                fail "$where" "logic includes a widget header" "$shown"
            fi
        elif [[ $target == */* ]] && is_window_file "$target"; then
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
        if [[ $quote == '<' && ($target == QSql* || $target == qsql* || $target == QtSql/*) ]]; then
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
done <"$scan"

# Qt SQL named without its header (a declaration, a use through another header).
while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    text=${rest#*:}
    [[ $text =~ ^[[:space:]]*(//|#[[:space:]]*include) ]] && continue
    [[ $file =~ $below_db ]]
    fail "$file:$line" "${BASH_REMATCH[0]%/} uses Qt SQL" "${text#"${text%%[![:space:]]*}"}"
done < <(printf '%s\n' "${files[@]}" | grep -E "$below_db" |
    xargs -r -d '\n' grep -Hn -E '\bQ(t)?Sql[A-Za-z]*' /dev/null || true)

# Inside namespace hall (and hall::<name>, however its brace is placed) a bare QObject is
# the queue object where its header is seen and Qt's class elsewhere: each is written out,
# hall::QObject and ::QObject.
# shellcheck disable=SC2016 # awk's own $ signs
while IFS= read -r hit; do
    echo "$hit"
    failures=$((failures + 1))
done < <(grep -l -E '(^|[^:[:alnum:]_])QObject\b' "${files[@]}" /dev/null |
    xargs -r -d '\n' awk '
        BEGIN { attribute = "^[[:space:]]*(__attribute__[[:space:]]*\\(\\(([^()]|\\([^()]*\\))*\\)\\)|\\[\\[[^]]*\\]\\])" }
        FNR == 1 { inside = 0; depth = 0 }
        {
            # A namespace opens on this line when it reads: namespace, its name (none, one,
            # or a::b and a::inline b), then its brace, a comment or nothing, with attributes
            # ([[...]], __attribute__((...))) before and after the name: they are no part of
            # it. One step a round: mawk takes a repeated group once.
            opens = $0
            name = ""
            ns = match(opens, /^[[:space:]]*(inline[[:space:]]+)?namespace/) &&
                substr(opens, RLENGTH + 1) !~ /^[A-Za-z0-9_]/
            if (ns) {
                opens = substr(opens, RLENGTH + 1)
                while (sub(attribute, "", opens))
                    continue
                if (match(opens, /^[[:space:]]*[A-Za-z_][A-Za-z0-9_]*/)) {
                    name = substr(opens, 1, RLENGTH)
                    sub(/^[[:space:]]+/, "", name)
                    opens = substr(opens, RLENGTH + 1)
                    while (sub(/^[[:space:]]*::[[:space:]]*(inline[[:space:]]+)?[A-Za-z_][A-Za-z0-9_]*/, "", opens))
                        continue
                }
                while (sub(attribute, "", opens))
                    continue
                sub(/^[[:space:]]+/, "", opens)
            }
            # Namespace hall (or hall::<name>) opens with its brace placed anywhere; each
            # namespace opened inside it is closed by its own comment, so one closed as
            # "} // namespace hall::detail" inside hall does not end hall (one opened and
            # closed on one line is no block).
            hall = ns && name == "hall" && (opens == "" || opens ~ /^(\{|\/\/|\/\*)/)
            if (hall || (ns && inside && opens ~ /^\{?[[:space:]]*((\/\/|\/\*).*)?$/)) {
                kind[++depth] = hall
                inside += hall
            }
        }
        /^[[:space:]]*\}[[:space:]]*\/\/[[:space:]]*namespace([^[:alnum:]_]|$)/ {
            if (depth) {
                inside -= kind[depth]
                depth--
            }
        }
        inside {
            text = $0
            sub(/\/\/.*/, "", text)
            if (text ~ /(^|[^:[:alnum:]_])QObject([^[:alnum:]_]|$)/ && text !~ /^struct QObject$/) {
                shown = $0
                sub(/^[[:space:]]+/, "", shown)
                print FILENAME ":" FNR ": a bare QObject in namespace hall: " shown
            }
        }')

# SQL files and the Designer files' strings outside the database folders and the tests.
mapfile -t ui_files < <(find . -mindepth 1 \( "${prune[@]}" \) -prune -o -type f -name '*.ui' -print |
    sed 's|^\./||' | grep -v -E "^(engine/($db_folders)|tests|bench|fuzz)/" | sort)
while IFS= read -r f; do
    fail "$f" "a SQL file outside the database folders" "${f##*/}"
done < <(find . -mindepth 1 \( "${prune[@]}" \) -prune -o \( -type f -o -type l \) -iname '*.sql' -print |
    sed 's|^\./||' | grep -v -E "^(engine/($db_folders)|tests|bench|fuzz)/" | sort)

# SQL statement text in a string outside the database folders, read as the header says
# (scripts/check-layers-sql.pl). One line per run, at its first literal.
while IFS= read -r hit; do
    echo "$hit"
    failures=$((failures + 1))
done < <(printf '%s\n' "${files[@]}" "${ui_files[@]}" | grep -v -E "^engine/($db_folders)/" |
    xargs -r -d '\n' grep -l -i -E '\b(SELECT|INSERT|REPLACE|MERGE|UPDATE|DELETE|PRAGMA|ALTER|CREATE|DROP|ATTACH|DETACH|VACUUM|TRUNCATE|BEGIN|START|COMMIT|END|ABORT|ROLLBACK|SAVEPOINT|RELEASE|COPY|LOCK|GRANT|REVOKE|COMMENT|SECURITY|REFRESH|IMPORT|REASSIGN|EXPLAIN|WITH|DECLARE|PREPARE|SET|REINDEX|ANALY[SZ]E|CHECKPOINT|DISCARD|CLUSTER|(UN)?LISTEN|NOTIFY|LOAD|DEALLOCATE|EXECUTE|CALL|SHOW|RESET|TABLE)\b' |
    xargs -r -d '\n' perl "$here/check-layers-sql.pl")

if [ $failures -gt 0 ]; then
    echo "check-layers: $failures place(s) break the layers' rules" >&2
    exit 1
fi
echo "check-layers: ${#files[@]} files (and ${#test_files[@]} of tests, benchmarks and fuzz targets) keep the layers' rules"
