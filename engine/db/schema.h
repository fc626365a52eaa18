// The schema scripts: numbered resources per dialect (:/hall/db/sql/<dialect>/NNN_*.sql),
// run in order on open, each in one transaction with the version it brings.
#pragma once

namespace hall {

class Database;

// Connection settings every session needs (SQLite: write-ahead log with durable commits;
// PostgreSQL: the session keeps the program's local time zone).
bool PrepareConnection(Database &db);
// Runs every script numbered above the database's "SchemaVersion"; false (logged) when one
// fails, which leaves the database at the version before it.
bool UpgradeSchema(Database &db);
// The number of the newest script of the connection's dialect.
int LatestSchemaVersion(const Database &db);

} // namespace hall
