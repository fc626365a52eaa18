#!/usr/bin/env bash
# The include-rule check fails on each kind of violation planted in a scratch tree, names
# the file and line, and passes the same tree without them.
#   tests/scripts/checklayers_test.sh <source root> [<Qt include folder>]
set -euo pipefail
src=$1
qt_args=()
[ -n "${2:-}" ] && qt_args=(--qt-headers "$2")
check=$src/scripts/check-layers.sh

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

# A clean tree: one file per layer, each including what it may.
plant() { # path, then its lines
    local path=$tree/$1
    shift
    mkdir -p "$(dirname "$path")"
    printf '%s\n' "$@" >"$path"
}
plant engine/shared/clock.h '#pragma once' '#include <QDateTime>'
plant engine/queue/ticketring.h '#pragma once' '#include "engine/shared/clock.h"'
plant engine/bus/busframe.h '#pragma once' '#include <QByteArray>'
plant engine/db/loaders.cpp '#include "engine/queue/ticketring.h"' '#include <QSqlQuery>'
plant engine/qman/devicepolls.cpp '#include "engine/bus/busframe.h"' '#include "engine/db/loaders.h"'
plant engine/ui/frmtest.cpp '#include "engine/ui/frmtest.h"' '#include "ui_frmtest.h"' '#include <QWidget>'
plant announcer/callqueue.cpp '#include "engine/shared/clock.h"'
plant mainapp/main.cpp '#include "mainapp/ui/programmain.h"'
plant tools/orvdiag/frmdiag.cpp '#include <QMainWindow>'

if ! out=$(bash "$check" --root "$tree" "${qt_args[@]}" 2>&1); then
    echo "The clean tree was refused:"
    echo "$out"
    exit 1
fi

# Each case: a file, the line planted in it, and the rule the check must name.
cases=(
    "setup/queuetiles.cpp|#include <QWidget>|logic includes a widget header"
    "ticket/forms/layout.cpp|#include <QtWidgets/QTextEdit>|logic includes a widget header"
    "mainapp/mainloop.cpp|#include \"mainapp/ui/frmmain.h\"|logic includes a window"
    "tools/orvdiag/qcomm.cpp|#include \"tools/orvdiag/qcommlog.h\"|logic includes a window"
    "engine/qman/engine.cpp|#include \"ui_frmtest.h\"|logic includes a window"
    "engine/qman/renew.cpp|#include \"mainapp/mainloop.h\"|engine includes a layer above it"
    "engine/db/schema.cpp|#include \"engine/qman/engine.h\"|engine/db includes a layer above it"
    "engine/shared/inifile.cpp|#include \"engine/queue/ticketring.h\"|engine/shared includes a layer above it"
    "engine/queue/ticketnumbers.cpp|#include \"engine/bus/busframe.h\"|a record includes the wire"
    "announcer/announcer.cpp|#include \"engine/db/database.h\"|the announcer includes the database"
    "announcer/voicesettings.cpp|#include <QSqlDatabase>|the announcer includes the database"
    "announcer/ui/frmmain.cpp|#include \"engine/queue/halltables.h\"|the announcer includes an engine layer"
)
failed=0
for c in "${cases[@]}"; do
    IFS='|' read -r file planted rule <<<"$c"
    mkdir -p "$tree/$(dirname "$file")"
    printf '// planted\n%s\n' "$planted" >"$tree/$file"
    if out=$(bash "$check" --root "$tree" "${qt_args[@]}" 2>&1); then
        echo "NOT CAUGHT: $file: $planted"
        failed=1
    elif ! grep -qF "$file:2: $rule:" <<<"$out"; then
        echo "WRONG REPORT for $file: $planted (expected '$rule'):"
        echo "$out"
        failed=1
    fi
    rm "$tree/$file"
done
exit $failed
