// A program whose statement deadline outlives the program's static objects, as the one of a
// ticket writer left to end by itself does (statementdeadline_test.cpp): it arms a deadline
// on a connection to the test server (HALL_TEST_PG_HOST, _PORT and _USER) and returns from
// main with it armed; a function run after every static object made since is destroyed
// disarms it, then arms and disarms another. Exits with 0 when all of it went through.
//   straydeadlinechild <database>
#include "engine/db/database.h"
#include "engine/db/statementdeadline.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <cstdlib>

namespace {

hall::StatementDeadline *g_armed = nullptr;
QSqlDatabase *g_conn = nullptr;

// Run by exit() after the static objects made after its registration are gone.
void AfterStatics()
{
    delete g_armed;
    hall::StatementDeadline again(*g_conn, hall::SqlDialect::Postgresql, std::chrono::seconds(10));
    if (again.Expired())
        std::_Exit(4);
}

} // namespace

int main(int argc, char **argv)
{
    // Registered before the watchdog is first used: it runs after the watchdog's static
    // objects would be destroyed.
    std::atexit(AfterStatics);
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2)
        return 2;
    g_conn = new QSqlDatabase(QSqlDatabase::addDatabase(QStringLiteral("QPSQL")));
    g_conn->setHostName(qEnvironmentVariable("HALL_TEST_PG_HOST"));
    g_conn->setPort(qEnvironmentVariableIntValue("HALL_TEST_PG_PORT"));
    g_conn->setUserName(qEnvironmentVariable("HALL_TEST_PG_USER"));
    g_conn->setDatabaseName(args[1]);
    if (!g_conn->open())
        return 3;
    g_armed = new hall::StatementDeadline(*g_conn, hall::SqlDialect::Postgresql,
                                          std::chrono::seconds(10));
    QSqlQuery query(*g_conn);
    if (!query.exec(QStringLiteral("SELECT 1")))
        return 3;
    return 0;
}
