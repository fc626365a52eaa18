// What the database benchmarks share: the PostgreSQL server named by HALL_TEST_PG_HOST,
// PORT and USER (scripts/pg-test-server.sh), a statement on its maintenance database, the
// login of a benchmark's own database there, and the services and counters of a hall.
#pragma once

#include "engine/db/sqllogin.h"

namespace hall {
class DbWork;
}

#include <QString>

namespace bench {

// True when HALL_TEST_PG_HOST names a server.
bool HasPgServer();
// Runs `sql` (CREATE or DROP DATABASE) on the server's "postgres" database.
bool PgAdmin(const QString &sql);
// The login of database `name` on the server.
hall::SqlLogin PgLogin(const QString &name);

// Adds services 1 to `services` ("Dich vu <n>") and counters 1 to `counters` ("Quay <n>"),
// each numbered as its id, to `work`'s transaction.
void InsertServicesAndCounters(hall::DbWork &work, int services, int counters);

} // namespace bench
