// What the database benchmarks share: the PostgreSQL server named by HALL_TEST_PG_HOST,
// PORT and USER (scripts/pg-test-server.sh), a statement on its maintenance database, and
// the login of a benchmark's own database there.
#pragma once

#include "engine/db/sqllogin.h"

#include <QString>

namespace bench {

// True when HALL_TEST_PG_HOST names a server.
bool HasPgServer();
// Runs `sql` (CREATE or DROP DATABASE) on the server's "postgres" database.
bool PgAdmin(const QString &sql);
// The login of database `name` on the server.
hall::SqlLogin PgLogin(const QString &name);

} // namespace bench
