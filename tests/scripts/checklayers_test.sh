#!/usr/bin/env bash
# The layering check fails on each kind of violation planted in a scratch tree (a table
# of cases, one or more per rule and one per row of its folder and layer tables), names the
# file, line and rule, and passes the same tree without them. A row of the check's tables
# without a planted case fails this test too.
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
plant engine/bus/busframe.h '#pragma once' '#include <QByteArray>' 'class QObject;' \
    'namespace hall {' 'class Bus : public ::QObject' '{' '    hall::QObject *m_unit;  // a QObject' \
    '};' '} // namespace hall'
plant engine/db/loaders.cpp '#include "engine/queue/ticketring.h"' '#include <QSqlQuery>' \
    '#include <sqlite3.h>' '#include <postgresql/libpq-fe.h>'
plant engine/qman/devicepolls.cpp '#include "engine/bus/busframe.h"' '#include "engine/db/loaders.h"' \
    '#include "engine/journal/pendingwork.h"'
plant engine/journal/ticketstore.cpp '#include "engine/db/dbwork.h"' '#include "../db/database.h"' \
    '#include <QSqlQuery>' 'const char *k = "UPDATE \"rData\" SET \"Called\" = ? WHERE \"ID\" = ?";'
plant engine/reports/reportqueries.cpp '#include "engine/db/dbnames.h"' '#include "engine/reports/reportrows.h"' \
    'const char *k = "SELECT COUNT(*) FROM \"rData\" WHERE \"Issued\" >= ?";'
plant engine/ui/frmtest.cpp '#include "engine/ui/frmtest.h"' '#include "ui_frmtest.h"' '#include <QWidget>'
plant announcer/callqueue.cpp '#include "engine/shared/clock.h"'
plant mainapp/main.cpp '#include "mainapp/ui/programmain.h"'
plant mainapp/ui/frmmain.h '#pragma once'
plant tools/orvdiag/frmdiag.cpp '#include <QMainWindow>'
plant engine/db/univnidb.h '#pragma once' '#include "engine/vni/univni.h"' '#include <QSqlDatabase>'
plant engine/db/tickettables.cpp 'const char *k = "SELECT \"q_Id\" FROM \"Queue\" ORDER BY 1";'
plant gen/vnigen/datafiles.cpp '#include "engine/db/univnidb.h"' '#include "engine/vni/univni.h"'
plant engine/vni/univni.cpp '// Parses the fields a QSqlQuery read (engine/db/univnidb.h).'
plant mainapp/ui/frmmainmenus.cpp '#include "setup/ui/frmqueue.h"' '#include "ticket/ui/frmrptreview.h"'
plant mainapp/ui/objectmapview.cpp '#include "mainapp/ui/unitpicturewidget.h"' '#include "mainapp/objectmap.h"'
plant laterbuild/main.cpp '#include "laterbuild/edition.h"' '#include "mainapp/ui/programmain.h"'
plant ticket/ui/frmdesignticket.cpp '#include "setup/dispenserchoice.h"'
plant cfgprog/ui/frmmain.cpp '#include "mainapp/ui/objectmapview.h"' '#include "setup/ui/frmqueue.h"'
plant tools/pimbrel/modlogo.h '#include "ticket/forms/logoimage.h"'
plant tools/orvdbtools/dbtools.cpp '#include "setup/backuprestore.h"'
plant setup/queuesetup.cpp '// The query "SELECT * FROM Queue" runs in engine/db.' \
    'const char *kAsk = "Select a device from the list";' \
    'const char *kWords[] = {"DELETE", "FROM", "CREATE", "TABLE"};' \
    '/* "INSERT " */ const char *kLabel = "INTO the queue";'
plant setup/ui/frmqueue.cpp '#include "../queuesetup.h"' '#include "../../engine/ui/frmtest.h"'
# Captions built from pieces, a Designer file's captions, and SQL files where they may be.
plant setup/ui/frmgrid.cpp 'QString msg = tr("Select a printer");' 'msg += tr(" from the list");' \
    'msg = QString("Delete %1 from the list").arg(name) + u"?"_s;' 'msg = u"Vacuum"_s + u" the hall"_s;'
plant setup/ui/frmqueue.ui '<widget class="QPushButton"><property name="text">' \
    '<string>Delete from the list</string></property></widget>' \
    '<string notr="true">Select &amp; delete a row from the list</string>'
plant engine/db/sql/sqlite/001_tables.sql 'CREATE TABLE "Queue" ("q_Id" INTEGER);'
plant tests/engine/db/sql/rows.sql 'DELETE FROM "Queue";'
plant tests/engine/db/dbfixture.cpp '#include "engine/db/database.h"' 'const char *k = "DELETE FROM Queue";'
# Captions that share a word with a statement are no SQL.
plant setup/ui/frmqueue.h '#pragma once' \
    'const char *kCaptions[] = {"Begin", "Commit the changes?", "Release 6.10", "Vacuum",' \
    '    "end", "select the printer", "Attach the logo as a picture", "truncate the name?"};' \
    'const char *kHints[] = {"Delete from the list", "Select one from the list", "Analyze",' \
    '    "Copy the ticket from the designer", "Lock the table", "Update the set of units",' \
    '    "Reindex", "Show the log", "set the speed to 9600", "Could not copy Corbase.mdb to %1",' \
    '    "Create a new database", "Insert into the queue", "show all", "table view", "abort",' \
    '    "Grant access to the operator", "Begin the day", "Drop the index card"};'
# The test command's two build trees are passed over, whatever they hold; another folder
# with a CMakeCache.txt is not one of them.
plant build/mainapp/mainloop.cpp '#include "mainapp/ui/frmmain.h"' '#include <QWidget>'
plant build-asan/gadgets/thing.cpp 'const char *k = "DELETE FROM Queue";'
plant scratch/CMakeCache.txt '# This is the CMakeCache file.'
# A link is judged by the file it reaches: a setup file may include the engine's.
ln -s ../engine/shared/clock.h "$tree/setup/clocklink.h"
plant setup/autostart.cpp '#include "clocklink.h"'

if ! out=$(bash "$check" --root "$tree" "${qt_args[@]}" 2>&1); then
    echo "The clean tree was refused:"
    echo "$out"
    exit 1
fi

# Each case: a file, the line planted in it ("@@" parts lines), the rule the check must
# name, and where it names it (the planted line unless a folder is given).
cases=(
    "setup/queuetiles.cpp|#include <QWidget>|logic includes a widget header"
    "ticket/forms/layout.cpp|#include <QtWidgets/QTextEdit>|logic includes a widget header"
    "mainapp/mainloop.cpp|#include \"mainapp/ui/frmmain.h\"|logic includes a window"
    "tools/orvdiag/qcomm.cpp|#include \"tools/orvdiag/qcommlog.h\"|logic includes a window"
    "engine/qman/engine.cpp|#include \"ui_frmtest.h\"|logic includes a window"
    # An include is judged by the path it resolves to: the including file's folder first,
    # then the root.
    "mainapp/mainloop.cpp|#include \"ui/frmmain.h\"|logic includes a window"
    "setup/queuegrids.cpp|#include \"../mainapp/mainprogram.h\"|setup may not include mainapp"
    "ticket/forms/layout.cpp|#include \"./../../setup/queuesetup.h\"|ticket may not include setup"
    "engine/db/schema.cpp|#include \"../qman/engine.h\"|engine/db includes a layer above it"
    "engine/queue/ticketnumbers.cpp|#include \"../bus/busframe.h\"|a record includes the wire"
    "engine/qman/renew.cpp|#include \"../../mainapp/mainloop.h\"|engine includes a layer above it"
    "setup/autostart.cpp|#include \"../../home/x.h\"|an include outside the checkout"
    # An include names its file.
    "mainapp/mainloop.cpp|#include HALL_WINDOW_HEADER(frmmain)|an include through a macro"
    "engine/shared/inifile.cpp|#  include LAYER_HEADER|an include through a macro"
    "tests/engine/bus/bus_test.cpp|#include BUS_HEADER|an include through a macro"
    # Every folder with sources has a row.
    "gadgets/thing.cpp|#include \"engine/shared/clock.h\"|a folder with no row of the layers' tables|gadgets/"
    "engine/archive/archive.cpp|#include \"engine/shared/clock.h\"|a folder with no row of the layers' tables|engine/archive/"
    "engine/loose.cpp|#include \"engine/shared/clock.h\"|a folder with no row of the layers' tables|engine/"
    "tools/orvprobe/probe.cpp|#include \"engine/shared/clock.h\"|a folder with no row of the layers' tables|tools/orvprobe/"
    # Only the test command's build trees are passed over, by name.
    "buildtools/gen.cpp|#include \"engine/shared/clock.h\"|a folder with no row of the layers' tables|buildtools/"
    "build-old/mainapp/mainloop.cpp|#include \"mainapp/ui/frmmain.h\"|a folder with no row of the layers' tables|build-old/"
    "scratch/probe.cpp|#include \"engine/shared/clock.h\"|a folder with no row of the layers' tables|scratch/"
    # Directives as the compiler reads them: a comment is a blank, "%:" is "#", a
    # backslash-newline joins lines.
    "mainapp/mainloop.cpp|#/**/include \"mainapp/ui/frmmain.h\"|logic includes a window"
    "setup/queuetiles.cpp|%:include <QWidget>|logic includes a widget header"
    "ticket/forms/layout.cpp|#import <QtWidgets/QLabel>|logic includes a widget header"
    "engine/queue/halltables.cpp|#include_next \"../db/loaders.h\"|engine/queue includes a layer above it"
    "engine/queue/halltables.cpp|%: include \"../db/loaders.h\"|engine/queue includes a layer above it"
    "setup/queuegrids.cpp|# /* the main program */ \\@@  include \"mainapp/mainprogram.h\"|setup may not include mainapp"
    # The files included into others are read too.
    "setup/queuetiles.ipp|#include <QWidget>|logic includes a widget header"
    "engine/queue/ringtables.inc|#include \"engine/db/loaders.h\"|engine/queue includes a layer above it"
    "ticket/forms/layout.inl|#include \"setup/queuesetup.h\"|ticket may not include setup"
    # A ui/ folder inside a logic folder, and a build tool's main.cpp, are logic.
    "setup/forms/ui/tile.cpp|#include <QWidget>|logic includes a widget header"
    "engine/db/ui/grid.cpp|#include <QTableView>|logic includes a widget header"
    "cfgprog/gen/main.cpp|#include <QMessageBox>|logic includes a widget header"
    # The engine: each row of the layer table, and nothing above the engine.
    "engine/qman/renew.cpp|#include \"mainapp/mainloop.h\"|engine includes a layer above it"
    "engine/ui/frmtest.cpp|#include \"mainapp/ui/frmmain.h\"|engine includes a layer above it"
    "engine/shared/inifile.cpp|#include \"engine/queue/ticketring.h\"|engine/shared includes a layer above it"
    "engine/shared/ui/aboutbox.cpp|#include \"engine/ui/frmtest.h\"|engine/shared/ui includes a layer above it"
    "engine/vni/univni.cpp|#include \"engine/queue/ticketring.h\"|engine/vni includes a layer above it"
    "engine/vni/gen/datafiles.cpp|#include \"engine/db/univnidb.h\"|engine/vni includes a layer above it"
    "engine/queue/halltables.cpp|#include \"engine/db/loaders.h\"|engine/queue includes a layer above it"
    "engine/queue/ticketnumbers.cpp|#include \"engine/bus/busframe.h\"|a record includes the wire"
    "engine/bus/bus.cpp|#include \"engine/queue/halltables.h\"|engine/bus includes a layer above it"
    "engine/db/schema.cpp|#include \"engine/qman/engine.h\"|engine/db includes a layer above it"
    # The connection's folder includes neither the journal nor the reports above it.
    "engine/db/database.cpp|#include \"engine/journal/pendingwork.h\"|engine/db includes a layer above it"
    "engine/db/locknet.cpp|#include \"../journal/ticketwriter.h\"|engine/db includes a layer above it"
    "engine/journal/pendingwork.cpp|#include \"engine/qman/engine.h\"|engine/journal includes a layer above it"
    "engine/journal/ticketwriter.cpp|#include \"engine/bus/busframe.h\"|engine/journal includes a layer above it"
    "engine/voice/voiceserver.cpp|#include \"engine/journal/pendingwork.h\"|engine/voice includes a layer above it"
    "engine/queue/halltables.cpp|#include \"engine/journal/pendingview.h\"|engine/queue includes a layer above it"
    "engine/db/dbwork.cpp|#include \"engine/reports/reportnative.h\"|engine/db includes a layer above it"
    "engine/db/schema.cpp|%:include \"../reports/reportrows.h\"|engine/db includes a layer above it"
    "engine/reports/reportqueries.cpp|#include \"engine/qman/engine.h\"|engine/reports includes a layer above it"
    # The journal and the reports stand side by side: neither includes the other.
    "engine/reports/reportdetail.cpp|#include \"engine/journal/pendingwork.h\"|engine/reports includes a layer above it"
    "engine/journal/ticketstore.cpp|#include \"engine/reports/reportrows.h\"|engine/journal includes a layer above it"
    "engine/qman/renew.cpp|#include \"engine/reports/reportqueries.h\"|engine/qman includes a layer above it"
    "engine/qman/engine.cpp|#include \"engine/voice/voiceserver.h\"|engine/qman includes a layer above it"
    "engine/voice/voiceserver.cpp|#include \"engine/db/database.h\"|engine/voice includes a layer above it"
    "engine/ui/frmtest.cpp|#include \"tests/support/fakeclock.h\"|engine includes a layer above it"
    "announcer/announcer.cpp|#include \"engine/db/database.h\"|the announcer includes the database"
    "announcer/voicesettings.cpp|#include <QSqlDatabase>|the announcer includes the database"
    "announcer/callqueue.cpp|#include \"engine/journal/workjournal.h\"|the announcer includes the database"
    "announcer/ui/frmmain.cpp|#include \"engine/reports/reportrows.h\"|the announcer includes the database"
    "announcer/ui/frmmain.cpp|#include \"engine/queue/halltables.h\"|the announcer includes an engine layer"
    # Project headers with quotes, in tests too.
    "engine/qman/engine.cpp|#include <engine/bus/busframe.h>|a project header included with angle brackets"
    "tests/engine/bus/bus_test.cpp|#include <engine/bus/bus.h>|a project header included with angle brackets"
    "bench/bench_bus.cpp|#include <./engine/bus/bus.h>|a project header included with angle brackets"
    # Qt SQL below the database, by its header or by name.
    "engine/queue/halltables.cpp|#include <QSqlQuery>|engine/queue uses Qt SQL"
    "engine/vni/univni.cpp|#include <QtSql/QSqlDatabase>|engine/vni uses Qt SQL"
    "engine/shared/inifile.cpp|#include <QSqlRecord>|engine/shared uses Qt SQL"
    "engine/queue/halltables.cpp|#include <qsqlquery.h>|engine/queue uses Qt SQL"
    "announcer/voicesettings.cpp|#include <qsqldatabase.h>|the announcer includes the database"
    "engine/bus/bus.cpp|class QSqlDatabase;|engine/bus uses Qt SQL"
    # Each row of the folder table against its direction.
    "setup/queuegrids.cpp|#include \"ticket/forms/layout.h\"|setup may not include ticket"
    "setup/ui/frmqueue.cpp|#include \"mainapp/ui/frmmain.h\"|setup/ui may not include mainapp/ui"
    "setup/autostart.cpp|#include \"tests/support/fakeclock.h\"|setup may not include tests"
    "ticket/forms/layout.cpp|#include \"setup/queuesetup.h\"|ticket may not include setup"
    "ticket/ui/frmrptreview.cpp|#include \"cfgprog/cfgdatabase.h\"|ticket/ui may not include cfgprog"
    "cfgprog/cfgprogram.cpp|#include \"mainapp/mainprogram.h\"|cfgprog may not include mainapp"
    "cfgprog/ui/cfgwindows.cpp|#include \"mainapp/ui/frmmain.h\"|cfgprog/ui may not include mainapp/ui"
    "cfgprog/gen/corbasegen.cpp|#include \"cfgprog/cfgdatabase.h\"|cfgprog/gen may not include cfgprog"
    "mainapp/mainprogram.cpp|#include \"setup/queuesetup.h\"|mainapp may not include setup"
    "mainapp/objectmap.cpp|#include \"mainapp/mainloop.h\"|objectmap may not include mainapp"
    "mainapp/ui/unitpicture.cpp|#include \"mainapp/mainloop.h\"|objectmap/ui may not include mainapp"
    "mainapp/ui/frmmain.cpp|#include \"cfgprog/ui/cfgwindows.h\"|mainapp/ui may not include cfgprog/ui"
    "laterbuild/edition.cpp|#include \"mainapp/ui/programmain.h\"|laterbuild may not include mainapp/ui"
    "laterbuild/main.cpp|#include \"cfgprog/ui/cfgwindows.h\"|Orvinsql may not include cfgprog/ui"
    "tools/orvdiag/qcomm.cpp|#include \"setup/queuesetup.h\"|tools/orvdiag may not include setup"
    "tools/orvdiag/frmdiag.cpp|#include \"ticket/ui/frmrptreview.h\"|tools/orvdiag/ui may not include ticket/ui"
    "tools/pimbrel/modlogo.cpp|#include \"setup/queuesetup.h\"|tools/pimbrel may not include setup"
    "tools/pimbrel/frmmain.cpp|#include \"tools/orvdiag/frmdiag.h\"|tools/pimbrel/ui may not include tools/orvdiag/ui"
    "tools/orvdbtools/dbtools.cpp|#include \"ticket/reports/reportquery.h\"|tools/orvdbtools may not include ticket"
    "tools/orvdbtools/frmrestore.cpp|#include \"engine/ui/frmtest.h\"|tools/orvdbtools/ui may not include engine/ui"
    "announcer/announcer.cpp|#include \"setup/autostart.h\"|announcer may not include setup"
    "announcer/main.cpp|#include \"mainapp/ui/frmmain.h\"|announcer/ui may not include mainapp/ui"
    "gen/vnigen/main.cpp|#include \"setup/queuesetup.h\"|gen may not include setup"
    # A quoted include that names no file of the checkout is found where an angle one is.
    "setup/queuetiles.cpp|#include \"QtWidgets/QMessageBox\"|logic includes a widget header"
    "announcer/callqueue.cpp|#include \"QtSql/QSqlQuery\"|the announcer includes the database"
    "engine/bus/bus.cpp|#include \"QSqlDatabase\"|engine/bus uses Qt SQL"
    # QObject written out inside namespace hall.
    "engine/bus/busport.cpp|namespace hall { BusPort::BusPort(QObject *parent); }|a bare QObject in namespace hall"
    "engine/queue/reachability.h|namespace hall { void MarkDead(QObject &object); }|a bare QObject in namespace hall"
    "engine/qman/hubpolls.cpp|namespace hall::qman { void Poll(QObject &unit); }|a bare QObject in namespace hall"
    "engine/qman/keypadpolls.cpp|namespace hall::qman::polls { void Poll(QObject &unit); }|a bare QObject in namespace hall"
    "engine/qman/displaypolls.cpp|namespace hall::inline v1 { void Poll(QObject &unit); }|a bare QObject in namespace hall"
    "engine/queue/ringview.h|namespace hall@@{@@void Show(QObject &unit);@@} // namespace hall|a bare QObject in namespace hall|engine/queue/ringview.h:4"
    "engine/queue/ringnest.h|namespace hall {@@namespace detail {@@int x;@@} // namespace hall::detail@@void Show(QObject &unit);@@} // namespace hall|a bare QObject in namespace hall|engine/queue/ringnest.h:6"
    "engine/queue/ringanon.cpp|namespace hall {@@namespace@@{@@int x;@@} // namespace@@void Show(QObject &unit);@@} // namespace hall|a bare QObject in namespace hall|engine/queue/ringanon.cpp:7"
    "engine/queue/ringhidden.h|namespace hall {@@namespace detail __attribute__((visibility(\"hidden\"))) {@@int x;@@} // namespace detail@@void Show(QObject &unit);@@} // namespace hall|a bare QObject in namespace hall|engine/queue/ringhidden.h:6"
    "engine/queue/ringdeprecated.h|namespace hall {@@namespace detail [[deprecated]]@@{@@} // namespace detail@@void Show(QObject &unit);@@} // namespace hall|a bare QObject in namespace hall|engine/queue/ringdeprecated.h:6"
    "engine/qman/counterpolls.cpp|namespace hall __attribute__((visibility(\"default\"))) { void Poll(QObject &unit); }|a bare QObject in namespace hall"
    "engine/qman/tilepolls.cpp|namespace [[deprecated]] hall::qman [[gnu::visibility(\"default\")]] { void Poll(QObject &u); }|a bare QObject in namespace hall"
    # The database clients' own headers only where the database may be included.
    "engine/queue/halltables.cpp|#include <sqlite3.h>|engine/queue includes a layer above it"
    "engine/bus/bus.cpp|#include <postgresql/libpq-fe.h>|engine/bus includes a layer above it"
    "engine/shared/inifile.cpp|#include <libpq-fe.h>|engine/shared includes a layer above it"
    "announcer/callqueue.cpp|#include <sqlite3.h>|the announcer includes the database"
    # SQL statement text outside the database folders, whole or built from literals.
    "cfgprog/cfgdatabase.cpp|work.Exec(QStringLiteral(R\"(ALTER TABLE \"rData\" ADD COLUMN \"x\" TEXT)\"));|SQL statement outside the database folders"
    "engine/vni/univni.cpp|query.exec(QStringLiteral(\"SELECT Uvowels, VNIvowels FROM UniVni\"));|SQL statement outside the database folders"
    "setup/recordsmodel.cpp|const char *k = \"SELECT \"|SQL statement outside the database folders"
    "ticket/reports/reportrows.cpp|return QStringLiteral(R\"(SELECT \"ServiceId\", \"TicketNo\",|SQL statement outside the database folders"
    "ticket/reports/reportquery.cpp|run(\"INSERT INTO t VALUES (?)\");|SQL statement outside the database folders"
    "mainapp/mainloop.cpp|run(\"UPDATE Queue SET q_Name = ?\");|SQL statement outside the database folders"
    "engine/qman/renew.cpp|run(\"DELETE FROM rData\");|SQL statement outside the database folders"
    "tools/orvdbtools/dbtools.cpp|run(\"CREATE TABLE t (a INTEGER)\");|SQL statement outside the database folders"
    "setup/operators.cpp|run(\"INSERT OR REPLACE INTO \\\"Users\\\" VALUES (?, ?)\");|SQL statement outside the database folders"
    "setup/operators.cpp|run(\"REPLACE INTO Users VALUES (?, ?)\");|SQL statement outside the database folders"
    "ticket/reports/reportquery.cpp|run(\"CREATE UNIQUE INDEX i ON t (a)\");|SQL statement outside the database folders"
    "ticket/reports/reportquery.cpp|run(\"CREATE TEMP TABLE r AS VALUES (1)\");|SQL statement outside the database folders"
    "tools/orvdbtools/dbtools.cpp|run(\"PRAGMA journal_mode=DELETE\");|SQL statement outside the database folders"
    "mainapp/mainloop.cpp|run(\"DELETE \" \"FROM rData\");|SQL statement outside the database folders"
    "mainapp/mainloop.cpp|run(\"UPDATE \\\"Queue\\\" \"  // the queue@@    \"SET q_Name = ?\");|SQL statement outside the database folders"
    "setup/queuesetup.cpp|const QString k = QStringLiteral(\"INSERT \") +@@    QStringLiteral(\"INTO t VALUES (?)\");|SQL statement outside the database folders"
    # Transactions and the file's own statements, whole.
    "setup/ui/frmqueue.cpp|run(\"BEGIN IMMEDIATE\");|SQL statement outside the database folders"
    "setup/ui/frmqueue.cpp|run(\"COMMIT\");|SQL statement outside the database folders"
    "ticket/ui/frmrptreview.cpp|run(\"ROLLBACK\");|SQL statement outside the database folders"
    "ticket/ui/frmrptreview.cpp|run(\"SAVEPOINT grid\");|SQL statement outside the database folders"
    "tools/orvdbtools/frmrestore.cpp|run(\"VACUUM\");|SQL statement outside the database folders"
    "tools/orvdbtools/frmrestore.cpp|run(QStringLiteral(\"ATTACH DATABASE ? AS backup\"));|SQL statement outside the database folders"
    "tools/orvdbtools/frmrestore.cpp|run(\"DETACH backup\");|SQL statement outside the database folders"
    "cfgprog/ui/cfgwindows.cpp|run(\"TRUNCATE TABLE rData\");|SQL statement outside the database folders"
    # Statements in lower case.
    "setup/ui/frmqueue.cpp|run(\"select q_Name from Queue where q_Id = ?\");|SQL statement outside the database folders"
    "mainapp/ui/frmmain.cpp|run(\"delete from rData\");|SQL statement outside the database folders"
    "ticket/ui/frmrptreview.cpp|run(\"insert into t values (?)\");|SQL statement outside the database folders"
    "cfgprog/ui/cfgwindows.cpp|run(\"update Queue set q_Name = ?\");|SQL statement outside the database folders"
    "setup/ui/frmqueue.cpp|run(\"begin\");|SQL statement outside the database folders"
    "tools/orvdbtools/frmrestore.cpp|run(\"vacuum into ?\");|SQL statement outside the database folders"
    # Any words between a verb and its clause; any case, in the shape of a statement.
    "mainapp/mainloop.cpp|run(\"UPDATE Queue AS q SET q_Name = ?\");|SQL statement outside the database folders"
    "mainapp/mainloop.cpp|run(\"UPDATE ONLY Queue SET q_Name = ?\");|SQL statement outside the database folders"
    "setup/ui/frmqueue.cpp|run(\"Delete From rData\");|SQL statement outside the database folders"
    "setup/ui/frmqueue.cpp|run(\"Select q_Name From Queue Where q_Id = ?\");|SQL statement outside the database folders"
    "ticket/ui/frmrptreview.cpp|run(\"Update Queue Set q_Name = ?\");|SQL statement outside the database folders"
    "ticket/ui/frmrptreview.cpp|run(\"Create Table t (a INTEGER)\");|SQL statement outside the database folders"
    # The statements of SQLite and PostgreSQL beyond the table's rows.
    "tools/orvdbtools/dbtools.cpp|run(\"REINDEX\");|SQL statement outside the database folders"
    "tools/orvdbtools/dbtools.cpp|run(\"ANALYZE\");|SQL statement outside the database folders"
    "tools/orvdbtools/dbtools.cpp|run(\"reindex rData\");|SQL statement outside the database folders"
    "cfgprog/ui/cfgwindows.cpp|run(\"COPY rData FROM STDIN\");|SQL statement outside the database folders"
    "cfgprog/ui/cfgwindows.cpp|run(\"LOCK TABLE rData IN EXCLUSIVE MODE\");|SQL statement outside the database folders"
    "cfgprog/ui/cfgwindows.cpp|run(\"lock table rData\");|SQL statement outside the database folders"
    "mainapp/ui/frmmain.cpp|run(\"CREATE SCHEMA hall\");|SQL statement outside the database folders"
    "mainapp/ui/frmmain.cpp|run(\"DROP DATABASE hall\");|SQL statement outside the database folders"
    "mainapp/ui/frmmain.cpp|run(\"SET statement_timeout = 5000\");|SQL statement outside the database folders"
    "setup/queuesetup.cpp|run(\"WITH t (a) AS (VALUES (1)) SELECT a FROM t\");|SQL statement outside the database folders"
    # Pieces joined by +=, QString::arg, user-defined literals, the conversions and the
    # translation calls; escapes inside one literal; a mixed-case PRAGMA.
    "mainapp/mainloop.cpp|QString q = QStringLiteral(\"DELETE \");@@q += QStringLiteral(\"FROM rData\");|SQL statement outside the database folders"
    "setup/recordsmodel.cpp|run(QString(\"DELETE %1\").arg(\"FROM rData\"));|SQL statement outside the database folders"
    "setup/recordsmodel.cpp|run(u\"DELETE \"_s + u\"FROM rData\"_s);|SQL statement outside the database folders"
    "ticket/reports/reportquery.cpp|run(QString::fromLatin1(\"DELETE \") + QString::fromLatin1(\"FROM rData\"));|SQL statement outside the database folders"
    "ticket/ui/frmrptreview.cpp|run(tr(\"DELETE \") + tr(\"FROM rData\"));|SQL statement outside the database folders"
    "tools/orvdbtools/dbtools.cpp|run(\"Pragma journal_mode=WAL\");|SQL statement outside the database folders"
    "cfgprog/ui/cfgwindows.cpp|run(\"DELETE \\@@FROM rData\");|SQL statement outside the database folders"
    "cfgprog/ui/cfgwindows.cpp|run(\"DELETE\\040FROM rData\");|SQL statement outside the database folders"
    "cfgprog/ui/cfgwindows.cpp|run(\"\\x44\\x45LETE FROM rData\");|SQL statement outside the database folders"
    # A Designer file's string, and a SQL file outside the database folders.
    "setup/ui/frmgrid.ui|<string>DELETE FROM rData</string>|SQL statement outside the database folders"
    "ticket/ui/frmreport.ui|<string>select q_Name from Queue where q_Id = ?</string>|SQL statement outside the database folders"
    "setup/queries.sql|DELETE FROM rData;|a SQL file outside the database folders|setup/queries.sql"
)
# Files the cases reach by an include, whatever their names, and links, each judged by the
# file it reaches (made after the clean tree's run: a file nobody includes is not compiled).
outside=$(mktemp -d)
trap 'rm -rf "$tree" "$outside"' EXIT
plant setup/tiles.def '#include <QWidget>'
plant engine/queue/ringtables '#include "engine/db/loaders.h"'
plant setup/queries.def 'run("DELETE FROM rData");'
plant hooks/extra.def '#include "engine/shared/clock.h"'
ln -s ../db/univnidb.h "$tree/engine/queue/dblink.h"
ln -s ../db "$tree/engine/bus/dbdir"
printf '#include <QWidget>\n' >"$outside/widgets.h"
ln -s "$outside/widgets.h" "$tree/setup/outside.h"
ln -s "$outside/widgets.h" "$tree/ticket/linked.cpp"
cases+=(
    "setup/queuetiles.cpp|#include \"setup/tiles.def\"|logic includes a widget header|setup/tiles.def:1"
    "engine/queue/halltables.cpp|#include \"ringtables\"|engine/queue includes a layer above it|engine/queue/ringtables:1"
    "setup/queuesetup.cpp|#include \"queries.def\"|SQL statement outside the database folders|setup/queries.def:1"
    "setup/queuegrids.cpp|#include \"hooks/extra.def\"|a folder with no row of the layers' tables|hooks/"
    "engine/queue/halltables.cpp|#include \"engine/queue/dblink.h\"|engine/queue includes a layer above it"
    "engine/bus/bus.cpp|#include \"dbdir/univnidb.h\"|engine/bus includes a layer above it"
    "setup/queuegrids.cpp|#include \"outside.h\"|an include outside the checkout"
    "ticket/forms/layout.cpp|// ticket/linked.cpp is a link out of the checkout|a link out of the checkout|ticket/linked.cpp"
)

# All cases are planted at once, each below a line of its own in its file (which also
# ends a run of string literals before it), and the check runs once.
declare -A expect=()
for i in "${!cases[@]}"; do
    IFS='|' read -r file planted rule where <<<"${cases[$i]}"
    [ -d "$tree/${file%/*}" ] || mkdir -p "$tree/${file%/*}"
    lines=0
    if [ -f "$tree/$file" ]; then
        mapfile -t held <"$tree/$file"
        lines=${#held[@]}
    fi
    printf 'int planted%d;\n%s\n' "$i" "${planted//@@/$'\n'}" >>"$tree/$file"
    expect[$i]="${where:-$file:$((lines + 2))}: $rule:"
done
failed=0
if out=$(bash "$check" --root "$tree" "${qt_args[@]}" 2>&1); then
    echo "The tree with the planted cases passed:"
    echo "$out"
    failed=1
fi
for i in "${!cases[@]}"; do
    if [[ $out != *"${expect[$i]}"* ]]; then
        echo "NOT CAUGHT (expected '${expect[$i]}'): ${cases[$i]}"
        failed=1
    fi
done
[ $failed -eq 0 ] || echo "The check's report:"$'\n'"$out"

# Every row of the check's folder and layer tables (scripts/check-layers-rules.sh) has a
# case above: "<row> may not include", "engine/<layer> includes a layer above it", or for
# the engine's windows, which may include every layer, an include from above the engine.
rules=$(printf '%s\n' "${cases[@]}" | cut -d'|' -f3)
rows=0
while read -r row; do
    rows=$((rows + 1))
    if ! grep -qxF -e "engine/$row includes a layer above it" <<<"$rules" &&
        ! grep -q "^$row may not include " <<<"$rules" &&
        ! printf '%s\n' "${cases[@]}" | grep -q "^engine/$row/[^/]*|.*|engine includes a layer above it$"; then
        echo "NO PLANTED CASE for the row '$row' of the check's tables"
        failed=1
    fi
done < <(sed -n '/^declare -A \(allowed\|may_include\)=(/,/^)/s/^[[:space:]]*\[\([^]]*\)\]=.*/\1/p' \
    "$src/scripts/check-layers-rules.sh")
if [ $rows -lt 20 ]; then
    echo "Only $rows rows read from the check's tables"
    failed=1
fi
exit $failed
