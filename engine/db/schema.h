// The schema scripts: numbered resources per dialect (:/hall/db/sql/<dialect>/NNN_*.sql),
// run in order on open, each in one transaction with the version it brings. They hold the
// schema every program shares; a program's own later changes are its own routine, never a
// script here (every program runs these).
#pragma once

#include <QByteArray>

#include <chrono>

class QSqlDatabase;
class QSqlQuery;

namespace hall {

class Database;
enum class SqlDialect;
struct StatementLimits;

// Connection settings every session needs (SQLite: write-ahead log with durable commits;
// PostgreSQL: the lock and statement time-outs of the database's short work, the server's
// end of a session idle inside a transaction and its own TCP keepalives (below), and the
// program's local time zone). Every connection of the program to the hall's database is
// prepared here, whatever thread it lives on, a report's too. (The session's string syntax
// is fixed at its login instead, by a connect option: database.cpp.)
bool PrepareConnection(Database &db);
// The same for the open connection `conn` of `dialect`, whose session takes `limits`, on the
// thread that holds it (a connection opened on a worker for another thread, a report's);
// `expired`, when given, says whether the server's answer came too late.
bool PrepareConnection(const QSqlDatabase &conn, SqlDialect dialect, const StatementLimits &limits,
                       bool *expired = nullptr);

// A PostgreSQL session of the hall never idles inside a transaction (its works run their
// statements back to back): the server ends one that does for this long, the ticket
// store's lock with it, as when its client vanished without a word.
inline constexpr std::chrono::milliseconds kIdleInTransactionTimeout{5000};
// The server's own keepalives for the session (over TCP only): a client gone silent is
// found within about 11 s, and data it never acknowledges is given up within 10 s.
inline constexpr std::chrono::seconds kServerKeepaliveIdle{5};
inline constexpr std::chrono::seconds kServerKeepaliveInterval{2};
inline constexpr int kServerKeepaliveCount = 3;
inline constexpr std::chrono::milliseconds kServerUserTimeout{10000};
// PostgreSQL: sets lock_timeout and statement_timeout to `limits` for the session, or for
// the open transaction only (`transactionOnly`, as SET LOCAL). False when not done.
bool SetStatementTimeouts(QSqlQuery &query, const StatementLimits &limits, bool transactionOnly);
// Runs every script numbered above the database's "SchemaVersion"; false (logged) when one
// fails, which leaves the database at the version before it.
bool ApplySchemaScripts(Database &db);
// The number of the newest script of the connection's dialect.
int LatestSchemaVersion(const Database &db);

// After rows were written with IDs of their own (a restore, an import, a test's fixture):
// moves the numbering of `table`'s identity column (dbnames.h) past its highest ID, so the
// next row without an ID gets a free one; a numbering already past them stays where it is,
// so no ID is given twice. PostgreSQL's identity does not follow explicit
// IDs (its next insert would fail with a duplicate key); SQLite's does, and nothing is
// done there. False (logged) for a table without an identity column, or on failure. Runs
// inside an open work like any routine.
bool SyncIdentity(Database &db, const QByteArray &table);

} // namespace hall
