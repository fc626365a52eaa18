// The benchmarks' PostgreSQL server.
#include "bench/benchdb.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace bench {

bool HasPgServer()
{
    return !qEnvironmentVariableIsEmpty("HALL_TEST_PG_HOST");
}

bool PgAdmin(const QString &sql)
{
    const QString name = QStringLiteral("hall-bench-admin");
    bool ok = false;
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        admin.setHostName(qEnvironmentVariable("HALL_TEST_PG_HOST"));
        admin.setPort(qEnvironmentVariableIntValue("HALL_TEST_PG_PORT"));
        admin.setUserName(qEnvironmentVariable("HALL_TEST_PG_USER"));
        admin.setDatabaseName(QStringLiteral("postgres"));
        ok = admin.open() && QSqlQuery(admin).exec(sql);
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

hall::SqlLogin PgLogin(const QString &name)
{
    hall::SqlLogin login;
    login.SqlDriver = "postgresql";
    login.SqlServer = qgetenv("HALL_TEST_PG_HOST") + ',' + qgetenv("HALL_TEST_PG_PORT");
    login.SqlUser = qgetenv("HALL_TEST_PG_USER");
    login.SqlDatabase = name.toUtf8();
    return login;
}

} // namespace bench
