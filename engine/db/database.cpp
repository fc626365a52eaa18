// The connection: driver choice, parameters through QSqlDatabase's setters, the login loop.
#include "engine/db/database.h"

#include "engine/db/connectionopener.h"
#include "engine/db/datadisk.h"
#include "engine/db/namedconnection.h"
#include "engine/db/schema.h"
#include "engine/db/serverprobe.h"
#include "engine/shared/clock.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/programstart.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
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
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kSqliteBusyTimeout.count()));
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
// changes it.
QString ConnectOptions(int connectTimeoutSeconds, const QString &hostAddress)
{
    QString options = QStringLiteral("connect_timeout=%1;").arg(connectTimeoutSeconds) +
                      ServerProbe::TcpTimeoutOptions() +
                      QStringLiteral(";options='-c standard_conforming_strings=on'");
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
    bool StopWriter() override { return true; }
    void ResumeWriter() override {}
    bool HasWriter() const override { return false; }
    void DistrustWriter(const QByteArray &) override {}
    bool InBatch() const override { return false; }
    bool Waiting() const override { return false; }
    bool Stalled() const override { return false; }
    bool InMemoryOnly() const override { return false; }
    bool Flush(std::vector<std::pair<int32_t, int32_t>> &) override { return true; }
    int Stop(const QStringList &, QString *keptIn) override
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

namespace {

// The settings `conn` was set up with, open or not.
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

} // namespace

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
    // The writer's connection goes before the hall's; work it did not store waits.
    Work().StopWriter();
    if (Work().InMemoryOnly())
        KeepPendingWork();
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
    const int count = Work().Stop(PendingAsidePaths(), &kept);
    if (keptAside)
        *keptAside = !kept.isEmpty();
    if (keptIn)
        *keptIn = kept;
    return count;
}

QStringList Database::PendingAsidePaths() const
{
    QStringList folders = m_asideFolders;
    if (folders.isEmpty()) {
        const LogWriter *log = CurrentLogWriter();
        folders << (log ? QFileInfo(log->LogFilePath()).absolutePath()
                        : QDir(m_dataPath).filePath(QStringLiteral("Log")))
                << QDir(m_dataPath).absolutePath();
        // Places outside the data folder hold this data folder's work alone.
        const QByteArray key =
            QCryptographicHash::hash(QFile::encodeName(QDir(m_dataPath).absolutePath()),
                                     QCryptographicHash::Sha1)
                .toHex()
                .left(12);
        const QString own = QStringLiteral("PendingWork-") + QString::fromLatin1(key);
        QString state = qEnvironmentVariable("XDG_STATE_HOME");
        if (state.isEmpty())
            state = QDir::home().filePath(QStringLiteral(".local/state"));
        const QString program = QCoreApplication::applicationName().isEmpty()
                                    ? QStringLiteral("hall")
                                    : QCoreApplication::applicationName();
        for (const QString &place :
             {ProgramFolder(), QDir(state).filePath(program), QDir::tempPath()})
            if (!place.isEmpty())
                folders << QDir(place).filePath(own);
    }
    // The whole date: a day of the month alone meets last month's file of that day.
    const QString name = QStringLiteral("PendingWork-%1.jnl")
                             .arg(m_clock.Today().toString(QStringLiteral("yyyy-MM-dd")));
    QStringList paths;
    for (const QString &folder : std::as_const(folders)) {
        const QString path = QDir(QDir::cleanPath(folder)).filePath(name);
        if (!paths.contains(path))
            paths << path;
    }
    return paths;
}

QString Database::PendingAsidePath() const
{
    return PendingAsidePaths().value(0);
}

QStringList Database::PendingSpillFiles() const
{
    static const QRegularExpression dated(
        QStringLiteral("^PendingWork-\\d{4}-\\d{2}-\\d{2}\\.jnl$"));
    static const QRegularExpression earlier(
        QStringLiteral("^PendingWork([1-9]|[12]\\d|3[01])\\.jnl$"));
    QStringList files;
    const QStringList asides = PendingAsidePaths();
    for (const QString &aside : asides) {
        const QDir folder = QFileInfo(aside).absoluteDir();
        QStringList dates;
        QStringList older;
        const QStringList names = folder.entryList(QDir::Files, QDir::Name);
        for (const QString &name : names) {
            if (dated.match(name).hasMatch())
                dates << folder.filePath(name);
            else if (earlier.match(name).hasMatch())
                older << folder.filePath(name);
        }
        // The earlier versions' were written before any of the dated ones.
        files << older << dates;
    }
    return files;
}

void Database::CloseConnection()
{
    CloseNamedConnection(m_connectionName);
    m_opener->CloseRetired();
}

bool Database::InOutage() const
{
    // The writer's trouble is its own connection's: the hall's routines still run here.
    return m_outage || m_givenUp || m_worker || (!Work().HasWriter() && Work().Stalled());
}

QByteArray Database::Refusal() const
{
    if (!m_outage && !m_givenUp)
        return {};
    return m_refusal.isEmpty() ? QByteArray("the database does not answer") : m_refusal;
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

void Database::NoteGivenUp(const QByteArray &routine, const QByteArray &why)
{
    m_refusal = why;
    ++m_giveUps;
    if (m_givenUp)
        return;
    m_givenUp = true;
    // A worker's owner says it, once, in its own words (the writer: "Database not storing").
    if (!m_worker)
        AddLog(routine + ": statement given up: " + why, LogStyle::Error);
}

void Database::DistrustConnection(const QByteArray &reason)
{
    if (!m_reconnectable || !m_works.empty() || !IsOpen() ||
        (m_dialect != SqlDialect::Postgresql && !m_worker))
        return;
    NoteConnectionLost(reason);
}

void Database::SessionEndedElsewhere(const QByteArray &reason)
{
    if (m_dialect == SqlDialect::Postgresql && IsOpen() && SessionEndedByServer(Connection()))
        DistrustConnection(reason);
}

void Database::NoteServerSilent(const QByteArray &reason)
{
    ++m_silences;
    NoteConnectionLost(reason);
    // Nor does the writer send its next work down its own connection.
    if (!m_worker && m_dialect == SqlDialect::Postgresql)
        Work().DistrustWriter(reason);
}

void Database::NoteConnectionLost(const QByteArray &reason)
{
    m_refusal = "the connection was lost: " + reason.simplified();
    // Inside an episode the ticket work told already (a server silent or gone for the
    // writer), the loss of the hall's connection is no news.
    if (!m_outage && !m_worker)
        m_outageLog.Failed("Database connection lost: " + reason.simplified(), reason, true);
    m_outage = true;
    if (m_worker) {
        // A worker opens it again itself, at its next work.
        QSqlDatabase lost = QSqlDatabase::database(m_connectionName, false);
        FoldNothingOnUnwritableDisk(lost);
        lost.close();
        return;
    }
    if (m_dialect != SqlDialect::Postgresql || !m_reconnectable ||
        !QSqlDatabase::contains(m_connectionName))
        return;
    // The host may not answer at all: the hall's thread never waits for it. Closed, the
    // connection fails every routine at once until the probe finds the server.
    QSqlDatabase::database(m_connectionName, false).close();
    LookForServer(false);
}

bool Database::Reconnect(const QByteArray &reason)
{
    if (!m_reconnectable || !QSqlDatabase::contains(m_connectionName))
        return false;
    NoteConnectionLost(reason);
    return (m_dialect == SqlDialect::Sqlite || m_worker) && Reopen();
}

bool Database::Reopen()
{
    // The same connection object opens again, so every handle to it stays good.
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    FoldNothingOnUnwritableDisk(db);
    db.close();
    if (m_dialect == SqlDialect::Postgresql)
        db.setConnectOptions(PostgresqlOptions(kReconnectTimeoutSeconds));
    ++m_reopens;
    if (!db.open() || !PrepareConnection(*this)) {
        m_openFailure = ErrorText(db.lastError());
        db.close();
        return false;
    }
    Restored();
    return true;
}

void Database::Restored()
{
    m_outage = false;
    m_givenUp = false;
    m_openFailure.clear();
    // Waiting work says so itself once it is written, with how much there was.
    if (!Work().Stalled() && !m_worker)
        m_outageLog.End("Database connection restored");
}

bool Database::ReopenSqlite()
{
    if (m_dialect != SqlDialect::Sqlite || !IsOpen() || !m_works.empty() || Work().InBatch())
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    FoldNothingOnUnwritableDisk(db);
    db.close();
    ++m_reopens;
    if (db.open() && PrepareConnection(*this))
        return true;
    AddLog("ReopenSqlite: " + ErrorText(db.lastError()), LogStyle::Error);
    db.close();
    return false;
}

WaitingWork &Database::Work() const
{
    static NoWaitingWork none;
    return m_pending ? *m_pending : none;
}

bool Database::WaitingForServer() const
{
    return m_probe->Looking() || m_opener->Opening();
}

void Database::LookForServer(bool later)
{
    const QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    m_probe->Look({db.hostName(), db.port(), db.databaseName(), db.userName(), db.password()},
                  kReconnectTimeoutSeconds, later);
}

void Database::ServerBack(const QString &address)
{
    m_hostAddress = address;
    if (!m_reconnectable || !QSqlDatabase::contains(m_connectionName) || IsOpen())
        return;
    // The lost connection's own settings, to the address the probe reached.
    ConnectionSettings settings =
        SetUpSettings(QSqlDatabase::database(m_connectionName, false), m_dialect);
    settings.options = PostgresqlOptions(kReconnectTimeoutSeconds);
    settings.shortLimits = m_shortLimits;
    settings.longLimits = m_longLimits;
    m_opener->Open(settings,
                   [dialect = m_dialect, limits = m_shortLimits](const QSqlDatabase &conn) {
                       return PrepareConnection(conn, dialect, limits);
                   });
}

void Database::ConnectionOpened(const QString &name)
{
    // A work or a batch open (a window's own event loop) leaves the open to the next probe,
    // so that nothing runs under them.
    if (name.isEmpty() || !m_reconnectable || !QSqlDatabase::contains(m_connectionName) ||
        IsOpen() || !m_works.empty() || Work().InBatch()) {
        if (!name.isEmpty())
            CloseNamedConnection(name);
        if (m_reconnectable && QSqlDatabase::contains(m_connectionName) && !IsOpen())
            LookForServer(true);
        return;
    }
    // The lost connection stays, closed, until the database is closed: a window's model
    // made on it (SetupTableModel) still shows the rows it read, which a removed
    // connection's driver would take with it, and fails its reads and writes until it is
    // made again on this one (Replaced).
    m_opener->Retire(std::exchange(m_connectionName, name));
    ++m_reopens;
    Restored();
    if (m_connectionBack) {
        m_connectionBack();
    } else {
        std::vector<std::pair<int32_t, int32_t>> written;
        Work().Flush(written);
    }
    // Then the windows' models made on the old connection are made again on this one.
    emit m_notices.Replaced();
}

} // namespace hall
