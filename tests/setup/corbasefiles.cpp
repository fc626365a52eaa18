// Test files for the restore, and a registry member over a plain connection.
#include "tests/setup/corbasefiles.h"

#include <QAtomicInteger>
#include <QFile>
#include <QSqlQuery>
#include <QVariant>

namespace hall::test {

namespace {

// Each call yields a new connection name, so every file and member has its own entry in Qt's
// connection registry. The atomic counter keeps the names distinct even when tests call it from
// several threads.
QString NextName()
{
    static QAtomicInteger<int> counter;
    return QStringLiteral("corbase-test-%1").arg(counter.fetchAndAddRelaxed(1));
}

// A failed query, for example on a file with no "Message" table, gives an empty list, the same as
// a table with no rows.
QStringList Messages(QSqlDatabase db)
{
    QStringList texts;
    QSqlQuery query(db);
    if (query.exec(QStringLiteral(R"(SELECT "MsgText" FROM "Message" ORDER BY "ID")"))) {
        while (query.next())
            texts << query.value(0).toString();
    }
    return texts;
}

} // namespace

bool WriteMessageFile(const QString &path, const QStringList &texts)
{
    // The old file is removed first, so SQLite starts from an empty file; on an existing file the
    // CREATE TABLE statements would fail.
    QFile::remove(path);
    const QString name = NextName();
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            ok = query.exec(QStringLiteral(
                R"(CREATE TABLE "Message" ("ID" INTEGER PRIMARY KEY, "MsgText" TEXT))"));
            // The other tables of the hall, empty, so the file passes for a backup.
            for (const char *table :
                 {"Queue", "Display", "Queue-Display", "ScanPlan", "Info-Direction", "Hub", "Users",
                  "Printer", "rData", "qData"})
                ok = ok && query.exec(QStringLiteral(R"(CREATE TABLE "%1" ("ID" INTEGER))")
                                          .arg(QLatin1String(table)));
            // Once `ok` is false, the `&&` skips every later prepare and exec, and the function
            // returns false.
            for (const QString &text : texts) {
                ok = ok && query.prepare(
                               QStringLiteral(R"(INSERT INTO "Message" ("MsgText") VALUES (?))"));
                query.addBindValue(text);
                ok = ok && query.exec();
            }
            query.finish();
            db.close();
        }
    }
    // This runs even when open failed, so the name never stays registered.
    QSqlDatabase::removeDatabase(name);
    return ok;
}

QStringList ReadMessageFile(const QString &path)
{
    // A file that does not exist gives an empty list without a connection being opened.
    if (!QFile::exists(path))
        return {};
    const QString name = NextName();
    QStringList texts;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // The file is opened read-only, so reading it never changes the file under test.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            texts = Messages(db);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return texts;
}

TestCorbaseMember::TestCorbaseMember() : m_name(NextName()) {}

// The inner block drops this handle before the connection is removed from the registry.
TestCorbaseMember::~TestCorbaseMember()
{
    {
        QSqlDatabase db = Db();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

// Every other method reaches the file only through the connection this call registers under
// `m_name`.
bool TestCorbaseMember::Open(const QString &path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(path);
    return db.open();
}

QStringList TestCorbaseMember::Messages() const
{
    return hall::test::Messages(Db());
}

bool TestCorbaseMember::IsCorbaseOpen() const
{
    return Db().isOpen();
}

// Every call is counted, even on a connection that is already closed, so CloseCount reports how
// often the registry asked.
void TestCorbaseMember::CloseCorbase()
{
    ++m_closes;
    Db().close();
}

// The database keeps the path given to Open, so the same file is opened again.
bool TestCorbaseMember::ReopenCorbase()
{
    return Db().open();
}

QSqlDatabase TestCorbaseMember::Db() const
{
    // Passing `false` stops Qt from opening the connection on lookup, so a closed connection stays
    // closed and IsCorbaseOpen reports its real state.
    return QSqlDatabase::database(m_name, false);
}

} // namespace hall::test
