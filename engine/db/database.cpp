// The connection: driver choice, parameters through QSqlDatabase's setters, the login loop,
// a worker's connection and the close. A lost connection's return is databaseoutage.cpp's,
// the names of the files ticket work is set aside in spillfiles.cpp's.
#include "engine/db/database.h"

#include "engine/db/connectionopener.h"
#include "engine/db/datadisk.h"
#include "engine/db/namedconnection.h"
#include "engine/db/schema.h"
#include "engine/db/serverprobe.h"
#include "engine/shared/logwriter.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>

#include <utility>

namespace hall {

namespace {

// "host" or "host,port" (the form a server address with a port takes in [SQLLogin] Server).
void SplitServer(const QByteArray &server, QString &host, int &port)
{
    host = QString::fromUtf8(server.trimmed());
    port = -1;
    const qsizetype comma = host.lastIndexOf(QLatin1Char(','));
    if (comma < 0)
        return;
    bool ok = false;
    const int value = host.mid(comma + 1).trimmed().toInt(&ok);
    if (ok && value > 0 && value < 65536) {
        port = value;
        host = host.left(comma).trimmed();
    }
}

QByteArray ErrorText(const QSqlError &error)
{
    return error.text().toUtf8();
}

QByteArray PathText(const QString &path)
{
    return QDir::toNativeSeparators(path).toUtf8();
}

constexpr char kSqliteDriver[] = "QSQLITE";
constexpr char kPostgresqlDriver[] = "QPSQL";

// The engine [SQLLogin] Driver names (any case; empty is SQLite) and its Qt driver. False,
// logged, for a name of no engine.
bool ChooseDriver(const QByteArray &setting, SqlDialect &dialect, QString &driverName)
{
    const QByteArray driver = setting.trimmed().toLower();
    if (driver == "sqlite" || driver.isEmpty()) {
        dialect = SqlDialect::Sqlite;
        driverName = QString::fromLatin1(kSqliteDriver);
    } else if (driver == "postgresql") {
        dialect = SqlDialect::Postgresql;
        driverName = QString::fromLatin1(kPostgresqlDriver);
    } else {
        AddLog("OpenDatabase: unknown [SQLLogin] Driver \"" + driver.left(32) + "\"",
               LogStyle::Error);
        return false;
    }
    return true;
}

bool DriverInstalled(const QString &driverName)
{
    if (QSqlDatabase::isDriverAvailable(driverName))
        return true;
    AddLog("OpenDatabase: the driver " + driverName.toUtf8() + " is not installed",
           LogStyle::Error);
    return false;
}

// A SQLite connection: the file, and how long a statement waits for another
// connection's lock.
void SetUpSqlite(QSqlDatabase &db, const QString &file)
{
    db.setDatabaseName(file);
    db.setConnectOptions(
        QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1")
            .arg(
                std::chrono::duration_cast<std::chrono::milliseconds>(kSqliteBusyTimeout).count()));
}

// The connect options of a PostgreSQL connection: the connect time-out, TCP time-outs that
// end a call waiting for a host gone silent within seconds, the session's string syntax,
// and, when known, the server's address, which libpq then connects to without looking the
// host name up (a look-up is bounded by no time-out of libpq's). Every PostgreSQL
// connection of every program gets them here (the others copy an open one's settings).
//
// The driver learns at the open whether a backslash escapes in a quoted text and writes
// every value's literal by that; a reload of the server's configuration can change the
// setting under an open session, and a value holding \' would then end its literal and
// run the rest as SQL. Given at the login, the setting is the session's own: no reload
// changes it. So is the schema path: the hall's tables are public's, and a path the server
// sets (its configuration, the database's or the role's defaults) could put another
// schema's table of the same name, or its function, before them. pg_catalog, left out of
// the path, is still searched first.
QString ConnectOptions(int connectTimeoutSeconds, const QString &hostAddress)
{
    QString options =
        QStringLiteral("connect_timeout=%1;").arg(connectTimeoutSeconds) +
        ServerProbe::TcpTimeoutOptions() +
        QStringLiteral(";options='-c standard_conforming_strings=on -c search_path=public'");
    if (!hostAddress.isEmpty())
        options += QStringLiteral(";hostaddr=") + hostAddress;
    return options;
}

// A PostgreSQL connection from [SQLLogin]: the server ("host" or "host,port"), the login
// of the mode, the database and the time-outs.
void SetUpPostgresql(QSqlDatabase &db, const SqlLogin &login)
{
    QString host;
    int port = -1;
    SplitServer(login.SqlServer, host, port);
    // Mode 0: the operating-system user over the local socket (peer authentication), so no
    // user name or password is sent; a socket folder given as Server is kept.
    if (login.SqlMode == 0) {
        if (!host.isEmpty() && !host.startsWith(QLatin1Char('/'))) {
            AddLog("OpenDatabase: Mode 0 logs in as the operating-system user over the local "
                   "socket; [SQLLogin] Server is not a socket folder and is not used",
                   LogStyle::Warning);
            host.clear();
        }
    } else {
        db.setUserName(QString::fromUtf8(login.SqlUser));
        db.setPassword(QString::fromUtf8(login.SqlPassword));
    }
    db.setHostName(host);
    if (port > 0)
        db.setPort(port);
    db.setDatabaseName(QString::fromUtf8(login.SqlDatabase));
    db.setConnectOptions(ConnectOptions(kConnectTimeoutSeconds, {}));
}

// The ticket work of a database whose Pending was never asked for: nothing waits, no
// writer runs, and a flush or a stop has nothing to do.
class NoWaitingWork final : public WaitingWork
{
public:
    bool StopWriter(QDeadlineTimer) override { return true; }
    void ResumeWriter() override {}
    bool HasWriter() const override { return false; }
    void DistrustWriter(const QByteArray &) override {}
    bool InBatch() const override { return false; }
    bool Waiting() const override { return false; }
    bool Stalled() const override { return false; }
    bool InMemoryOnly() const override { return false; }
    bool Flush(std::vector<std::pair<int32_t, int32_t>> &) override { return true; }
    int Stop(const QStringList &, QString *keptIn, QDeadlineTimer) override
    {
        if (keptIn)
            keptIn->clear();
        return 0;
    }
};

} // namespace

Database::Database(QString dataPath, const Clock &clock)
    : m_dataPath(std::move(dataPath)), m_clock(clock),
      m_connectionName(NewConnectionName("hall-db")),
      m_probe(
          std::make_unique<ServerProbe>([this](const QString &address) { ServerBack(address); })),
      m_opener(std::make_unique<ConnectionOpener>(
          [this](const QString &name) { ConnectionOpened(name); }))
{
}

Database::~Database()
{
    CloseDatabase();
}

QString Database::SqliteFilePath(const QByteArray &name) const
{
    const QString file = QString::fromUtf8(name.trimmed());
    if (file.isEmpty() || file.startsWith(QLatin1Char('.')) || file.contains(QLatin1Char('/')) ||
        file.contains(QLatin1Char('\\')) || file.contains(QChar(0)))
        return {};
    return QDir(m_dataPath).filePath(file + QStringLiteral(".sqlite"));
}

bool Database::OpenDatabase(SqlLogin &login, LoginPrompt *prompt)
{
    for (;;) {
        if (TryOpen(login))
            return true;
        if (prompt == nullptr || !prompt->AskLogin(login))
            break;
    }
    AddLog("Can't open Queue database!", LogStyle::Error);
    return false;
}

bool Database::TryOpen(const SqlLogin &login)
{
    CloseDatabase();
    m_hostAddress.clear();
    Q_ASSERT(m_works.empty());
    QString driverName;
    if (!ChooseDriver(login.SqlDriver, m_dialect, driverName) || !DriverInstalled(driverName))
        return false;
    bool connected = false;
    if (m_dialect == SqlDialect::Sqlite) {
        const QString file = SqliteFilePath(login.SqlDatabase);
        if (file.isEmpty()) {
            AddLog("OpenDatabase: [SQLLogin] Database is not a plain file name", LogStyle::Error);
            return false;
        }
        connected = Connect(driverName, [&file](QSqlDatabase &db) { SetUpSqlite(db, file); });
    } else {
        // The login blocks until the server answers: a server that is there but does not
        // answer (its processes stopped) holds the start for the whole connect time-out.
        AddLog("OpenDatabase: waiting for the PostgreSQL server to answer (at most " +
               QByteArray::number(kConnectTimeoutSeconds) + " s)");
        connected = Connect(driverName, [&login](QSqlDatabase &db) { SetUpPostgresql(db, login); });
    }
    if (!connected || !Prepare())
        return false;
    m_hostAddress = ServerAddressOf(Connection());
    if (m_dialect == SqlDialect::Sqlite)
        m_liveFile.Mark(Connection().databaseName());
    if (m_schemaUpgrade != nullptr)
        m_schemaUpgrade(*this);
    return true;
}

bool Database::Connect(const QString &driverName, const std::function<void(QSqlDatabase &)> &setUp)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(driverName, m_connectionName);
    setUp(db);
    if (db.open())
        return true;
    AddLog("OpenDatabase: " + ErrorText(db.lastError()), LogStyle::Error);
    // The handle goes before its connection, which Qt removes only once unused.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
    return false;
}

bool Database::Prepare(const std::function<void(Database &)> &upgrade)
{
    if (!PrepareConnection(*this)) {
        CloseDatabase();
        return false;
    }
    if (upgrade)
        upgrade(*this);
    if (!ApplySchemaScripts(*this)) {
        CloseDatabase();
        return false;
    }
    m_reconnectable = true;
    m_outage = false;
    m_givenUp = false;
    // Closed and opened again while the journal is in use: the ticket work is the writer's
    // again.
    Work().ResumeWriter();
    return true;
}

bool Database::OpenFile(const QString &path, FileOpen mode,
                        const std::function<void(Database &)> &upgrade)
{
    if (TryOpenFile(path, mode, upgrade))
        return true;
    AddLog("Can't open Queue database!", LogStyle::Error);
    return false;
}

bool Database::TryOpenFile(const QString &path, FileOpen mode,
                           const std::function<void(Database &)> &upgrade)
{
    CloseDatabase();
    Q_ASSERT(m_works.empty());
    const QFileInfo info(path);
    if (mode == FileOpen::Existing && !info.isFile()) {
        AddLog("OpenDatabase: " + PathText(path) + ": no such file", LogStyle::Error);
        return false;
    }
    // Asked of SQLite: a plain read of the file's header would end the locks this
    // program's other connections to it hold (dbfile.h).
    QString failure;
    if (mode == FileOpen::Existing && !IsSqliteDatabaseFile(path, failure)) {
        AddLog("OpenDatabase: " + QDir::toNativeSeparators(failure).toUtf8(), LogStyle::Error);
        return false;
    }
    if (mode == FileOpen::Create && info.exists()) {
        AddLog("OpenDatabase: " + PathText(path) + ": the file exists already", LogStyle::Error);
        return false;
    }
    const QString driverName = QString::fromLatin1(kSqliteDriver);
    if (!DriverInstalled(driverName))
        return false;
    if (!m_fileLock.Lock(path, DbFileLock::Mode::Shared, failure)) {
        AddLog("OpenDatabase: " + failure.toUtf8(), LogStyle::Error);
        return false;
    }
    m_dialect = SqlDialect::Sqlite;
    if (!Connect(driverName, [&path](QSqlDatabase &db) { SetUpSqlite(db, path); })) {
        m_fileLock.Unlock();
        return false;
    }
    if (!Prepare(mode == FileOpen::Existing ? upgrade : std::function<void(Database &)>()))
        return false;
    m_filePath = path;
    m_liveFile.Mark(path);
    return true;
}

ConnectionSettings SetUpSettings(const QSqlDatabase &conn, SqlDialect dialect)
{
    ConnectionSettings settings;
    settings.dialect = dialect;
    settings.driver = conn.driverName();
    settings.database = conn.databaseName();
    settings.host = conn.hostName();
    settings.port = conn.port();
    settings.user = conn.userName();
    settings.password = conn.password();
    settings.options = conn.connectOptions();
    return settings;
}

ConnectionSettings SettingsOf(const QSqlDatabase &conn, SqlDialect dialect)
{
    if (!conn.isValid() || !conn.isOpen())
        return {};
    return SetUpSettings(conn, dialect);
}

QSqlDatabase AddConnection(const ConnectionSettings &settings, const QString &name)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(settings.driver, name);
    db.setDatabaseName(settings.database);
    db.setHostName(settings.host);
    if (settings.port > 0)
        db.setPort(settings.port);
    db.setUserName(settings.user);
    db.setPassword(settings.password);
    db.setConnectOptions(settings.options);
    return db;
}

ConnectionSettings Database::Settings() const
{
    ConnectionSettings settings = SettingsOf(Connection(), m_dialect);
    settings.shortLimits = m_shortLimits;
    settings.longLimits = m_longLimits;
    return settings;
}

bool Database::OpenForWorker(const ConnectionSettings &settings)
{
    CloseDatabase();
    m_dialect = settings.dialect;
    m_worker = true;
    m_shortLimits = settings.shortLimits;
    m_longLimits = settings.longLimits;
    QSqlDatabase db = AddConnection(settings, m_connectionName);
    m_reconnectable = true;
    // Listed while the connection lives, however long: a writer left to end by itself
    // keeps its connection open past the program's own close.
    if (m_dialect == SqlDialect::Sqlite)
        m_liveFile.Mark(settings.database);
    if (db.open() && PrepareConnection(*this))
        return true;
    db.close();
    m_outage = true;
    return false;
}

void Database::CloseDatabase()
{
    // The writer's connection goes before the hall's; work it did not store waits. Ends
    // that did not keep the work before (a test's, a destructor's) share one deadline.
    const QDeadlineTimer end(kWorkerStopWait);
    Work().StopWriter(end);
    if (Work().InMemoryOnly())
        KeepPendingWork(end);
    m_reconnectable = false;
    m_outage = false;
    m_givenUp = false;
    m_openFailure.clear();
    m_outageLog.Reset();
    m_probe->Stop();
    m_opener->Stop();
    CloseConnection();
    m_fileLock.Unlock();
    m_filePath.clear();
    m_liveFile.Clear();
}

int Database::KeepPendingWork(bool *keptAside, QString *keptIn)
{
    return KeepPendingWork(QDeadlineTimer(kWorkerStopWait), keptAside, keptIn);
}

int Database::KeepPendingWork(QDeadlineTimer end, bool *keptAside, QString *keptIn)
{
    // The last try: a PostgreSQL connection lost under the program is opened once more
    // here, bounded by its connect and TCP time-outs, rather than left to the probe, whose
    // next look would come after the program ended.
    if (Work().Waiting() && m_dialect == SqlDialect::Postgresql && m_reconnectable &&
        m_works.empty() && !Work().InBatch() && QSqlDatabase::contains(m_connectionName) &&
        !IsOpen()) {
        m_opener->Stop();
        if (Reopen())
            m_probe->Stop();
    }
    QString kept;
    const int count = Work().Stop(PendingAsidePaths(), &kept, end);
    if (keptAside)
        *keptAside = !kept.isEmpty();
    if (keptIn)
        *keptIn = kept;
    return count;
}

void Database::CloseConnection()
{
    CloseNamedConnection(m_connectionName);
    m_opener->CloseRetired();
}

void Database::SetStatementLimits(const StatementLimits &shortWork, const StatementLimits &longWork)
{
    m_shortLimits = shortWork;
    m_longLimits = longWork;
    if (m_dialect == SqlDialect::Postgresql && IsOpen() && m_works.empty())
        PrepareConnection(*this);
}

QString Database::PostgresqlOptions(int connectTimeoutSeconds) const
{
    return ConnectOptions(connectTimeoutSeconds, m_hostAddress);
}

bool Database::IsOpen() const
{
    return IsNamedConnectionOpen(m_connectionName);
}

QSqlDatabase Database::Connection() const
{
    return NamedConnection(m_connectionName);
}

void Database::PushWork(DbWork *work)
{
    m_works.push_back(work);
}

void Database::PopWork(DbWork *work)
{
    // Works end innermost first: each is a scope inside the one that encloses it.
    Q_ASSERT(!m_works.empty() && m_works.back() == work);
    if (!m_works.empty() && m_works.back() == work)
        m_works.pop_back();
}

WaitingWork &Database::Work() const
{
    static NoWaitingWork none;
    return m_pending ? *m_pending : none;
}

} // namespace hall
