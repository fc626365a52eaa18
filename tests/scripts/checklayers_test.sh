#!/usr/bin/env bash
# The layering check fails on each kind of violation planted in a scratch tree (a table
# of cases, one or more per rule), names the file, line and rule, and passes the same tree
# without them.
#   tests/scripts/checklayers_test.sh <source root> [<Qt include folder>]
set -euo pipefail
src=$1
qt_args=()
[ -n "${2:-}" ] && qt_args=(--qt-headers "$2")
check=$src/scripts/check-layers.sh

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

# A clean tree: one file per layer, each including what it may, and the SQL and Qt SQL of
# the places that may hold them.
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
plant engine/db/univnidb.h '#pragma once' '#include "engine/vni/univni.h"' '#include <QSqlDatabase>'
plant engine/db/tickettables.cpp 'const char *k = "SELECT \"q_Id\" FROM \"Queue\" ORDER BY 1";'
plant engine/vni/gen/datafiles.cpp '#include "engine/db/univnidb.h"'
plant engine/vni/univni.cpp '// Parses the fields a QSqlQuery read (engine/db/univnidb.h).'
plant mainapp/ui/frmmainmenus.cpp '#include "setup/ui/frmqueue.h"' '#include "ticket/ui/frmrptreview.h"'
plant mainapp/ui/objectmapview.cpp '#include "mainapp/ui/unitpicturewidget.h"' '#include "mainapp/objectmap.h"'
plant laterbuild/main.cpp '#include "laterbuild/edition.h"' '#include "mainapp/ui/programmain.h"'
plant ticket/ui/frmdesignticket.cpp '#include "setup/dispenserchoice.h"'
plant cfgprog/ui/frmmain.cpp '#include "mainapp/ui/objectmapview.h"' '#include "setup/ui/frmqueue.h"'
plant tools/pimbrel/modlogo.h '#include "ticket/forms/logoimage.h"'
plant tools/orvdbtools/dbtools.cpp '#include "setup/backuprestore.h"'
plant setup/queuesetup.cpp '// The query "SELECT * FROM Queue" runs in engine/db.' \
    'const char *kAsk = "Select a device from the list";'
plant tests/engine/db/dbfixture.cpp '#include "engine/db/database.h"' 'const char *k = "DELETE FROM Queue";'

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
    # Project headers with quotes, in tests too.
    "engine/qman/engine.cpp|#include <engine/bus/busframe.h>|a project header included with angle brackets"
    "tests/engine/bus/bus_test.cpp|#include <engine/bus/bus.h>|a project header included with angle brackets"
    # Qt SQL below the database, by its header or by name.
    "engine/queue/halltables.cpp|#include <QSqlQuery>|engine/queue uses Qt SQL"
    "engine/vni/univni.cpp|#include <QtSql/QSqlDatabase>|engine/vni uses Qt SQL"
    "engine/shared/inifile.cpp|#include <QSqlRecord>|engine/shared uses Qt SQL"
    "engine/bus/bus.cpp|class QSqlDatabase;|engine/bus uses Qt SQL"
    # Each folder against its direction.
    "setup/queuegrids.cpp|#include \"ticket/forms/layout.h\"|setup may not include ticket"
    "setup/ui/frmqueue.cpp|#include \"mainapp/ui/frmmain.h\"|setup/ui may not include mainapp/ui"
    "setup/autostart.cpp|#include \"tests/support/fakeclock.h\"|setup may not include tests"
    "ticket/forms/layout.cpp|#include \"setup/queuesetup.h\"|ticket may not include setup"
    "ticket/ui/frmrptreview.cpp|#include \"cfgprog/cfgdatabase.h\"|ticket/ui may not include cfgprog"
    "cfgprog/cfgprogram.cpp|#include \"mainapp/mainprogram.h\"|cfgprog may not include mainapp"
    "cfgprog/ui/cfgwindows.cpp|#include \"mainapp/ui/frmmain.h\"|cfgprog/ui may not include mainapp/ui"
    "mainapp/mainprogram.cpp|#include \"setup/queuesetup.h\"|mainapp may not include setup"
    "mainapp/objectmap.cpp|#include \"mainapp/mainloop.h\"|objectmap may not include mainapp"
    "mainapp/ui/frmmain.cpp|#include \"cfgprog/ui/cfgwindows.h\"|mainapp/ui may not include cfgprog/ui"
    "laterbuild/edition.cpp|#include \"mainapp/ui/programmain.h\"|laterbuild may not include mainapp/ui"
    "tools/orvdiag/qcomm.cpp|#include \"setup/queuesetup.h\"|tools/orvdiag may not include setup"
    "tools/pimbrel/frmmain.cpp|#include \"tools/orvdiag/frmdiag.h\"|tools/pimbrel/ui may not include tools/orvdiag/ui"
    "tools/orvdbtools/dbtools.cpp|#include \"ticket/reports/reportquery.h\"|tools/orvdbtools may not include ticket"
    "announcer/announcer.cpp|#include \"setup/autostart.h\"|announcer may not include setup"
    # SQL statement text outside engine/db.
    "cfgprog/cfgdatabase.cpp|work.Exec(QStringLiteral(R\"(ALTER TABLE \"rData\" ADD COLUMN \"x\" TEXT)\"));|SQL statement outside engine/db"
    "engine/vni/univni.cpp|query.exec(QStringLiteral(\"SELECT Uvowels, VNIvowels FROM UniVni\"));|SQL statement outside engine/db"
    "setup/recordsmodel.cpp|const char *k = \"SELECT \"|SQL statement outside engine/db"
    "ticket/reports/reportrows.cpp|return QStringLiteral(R\"(SELECT \"ServiceId\", \"TicketNo\",|SQL statement outside engine/db"
    "ticket/reports/reportquery.cpp|run(\"INSERT INTO t VALUES (?)\");|SQL statement outside engine/db"
    "mainapp/mainloop.cpp|run(\"UPDATE Queue SET q_Name = ?\");|SQL statement outside engine/db"
    "engine/qman/renew.cpp|run(\"DELETE FROM rData\");|SQL statement outside engine/db"
    "tools/orvdbtools/dbtools.cpp|run(\"CREATE TABLE t (a INTEGER)\");|SQL statement outside engine/db"
)
failed=0
for c in "${cases[@]}"; do
    IFS='|' read -r file planted rule <<<"$c"
    mkdir -p "$tree/$(dirname "$file")"
    # A case may plant into a file of the clean tree: it comes back afterwards.
    clean=""
    [ -f "$tree/$file" ] && clean=$(cat "$tree/$file")
    printf '// planted\n%s\n' "$planted" >"$tree/$file"
    if out=$(bash "$check" --root "$tree" "${qt_args[@]}" 2>&1); then
        echo "NOT CAUGHT: $file: $planted"
        failed=1
    elif ! grep -qF "$file:2: $rule:" <<<"$out"; then
        echo "WRONG REPORT for $file: $planted (expected '$rule'):"
        echo "$out"
        failed=1
    fi
    if [ -n "$clean" ]; then
        printf '%s\n' "$clean" >"$tree/$file"
    else
        rm "$tree/$file"
    fi
done
exit $failed
