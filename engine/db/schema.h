// The schema scripts: numbered resources per dialect (:/hall/db/sql/<dialect>/NNN_*.sql),
// run in order on open, each in one transaction with the version it brings. They hold the
// schema every program shares; a program's own later changes are its own routine, never a
// script here (every program runs these).
#pragma once

#include <QByteArray>

namespace hall {

class Database;

// Connection settings every session needs (SQLite: write-ahead log with durable commits;
// PostgreSQL: the session keeps the program's local time zone).
bool PrepareConnection(Database &db);
// Runs every script numbered above the database's "SchemaVersion"; false (logged) when one
// fails, which leaves the database at the version before it.
bool ApplySchemaScripts(Database &db);
// The number of the newest script of the connection's dialect.
int LatestSchemaVersion(const Database &db);

// After rows were written with IDs of their own (a restore, an import, a test's fixture):
// moves the numbering of `table`'s identity column (dbnames.h) past its highest ID, so the
// next row without an ID gets a free one. PostgreSQL's identity does not follow explicit
// IDs (its next insert would fail with a duplicate key); SQLite's does, and nothing is
// done there. False (logged) for a table without an identity column, or on failure. Runs
// inside an open work like any routine.
bool SyncIdentity(Database &db, const QByteArray &table);

} // namespace hall
