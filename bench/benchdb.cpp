// The benchmarks' PostgreSQL server.
#include "bench/benchdb.h"

#include "engine/db/dbwork.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace bench {

bool HasPgServer()
{
    // Only checks that the variable is set and non-empty; no connection is tried.
    return !qEnvironmentVariableIsEmpty("HALL_TEST_PG_HOST");
}

bool PgAdmin(const QString &sql)
{
    const QString name = QStringLiteral("hall-bench-admin");
    bool ok = false;
    {
        // A named connection, kept apart from any default one. The inner block destroys the handle
        // and the query before removeDatabase, because Qt wants the connection unused when it is
        // removed.
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        admin.setHostName(qEnvironmentVariable("HALL_TEST_PG_HOST"));
        admin.setPort(qEnvironmentVariableIntValue("HALL_TEST_PG_PORT"));
        admin.setUserName(qEnvironmentVariable("HALL_TEST_PG_USER"));
        admin.setDatabaseName(QStringLiteral("postgres"));
        // True only when both the open and the statement succeed.
        ok = admin.open() && QSqlQuery(admin).exec(sql);
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

hall::SqlLogin PgLogin(const QString &name)
{
    hall::SqlLogin login;
    login.SqlDriver = "postgresql";
    // Host and port go into the one SqlServer field, joined by a comma.
    login.SqlServer = qgetenv("HALL_TEST_PG_HOST") + ',' + qgetenv("HALL_TEST_PG_PORT");
    login.SqlUser = qgetenv("HALL_TEST_PG_USER");
    login.SqlDatabase = name.toUtf8();
    return login;
}

void InsertServicesAndCounters(hall::DbWork &work, int services, int counters)
{
    // Ids and numbers are both the loop index; the values are bound to the placeholders in order.
    for (int q = 1; q <= services; ++q)
        work.Exec(QStringLiteral(R"(INSERT INTO "Queue" ("q_Id", "q_Number", "q_Name")
                                    VALUES (?, ?, ?))"),
                  {q, q, QStringLiteral("Dich vu %1").arg(q)});
    for (int d = 1; d <= counters; ++d)
        work.Exec(QStringLiteral(R"(INSERT INTO "Display" ("d_Id", "d_Number", "d_name")
                                    VALUES (?, ?, ?))"),
                  {d, d, QStringLiteral("Quay %1").arg(d)});
}

} // namespace bench
