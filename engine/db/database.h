// The program's one database connection: SQLite (a file in the data folder, the default) or
// PostgreSQL, chosen by [SQLLogin] Driver; or, for the configuration program, a SQLite
// file the user chose (OpenFile). Opening brings the schema up to date; a failed open asks
// a LoginPrompt for corrected settings, or gives up at once without one.
//
// A lost connection comes back without the hall's thread ever waiting for a host that does
// not answer. A SQLite file is opened again by the next routine (see DbWork). A PostgreSQL
// connection is closed at its loss and not opened by any routine: while the server is away
// every routine fails at once (ticket work waits in PendingWork's journal), a ServerProbe
// on a worker thread tries a login of its own every half second, and only once it got in
// is the connection opened again, on another worker that hands it over to the hall's
// thread when it is open and prepared (ConnectionOpener), and the waiting work written.
// The hall's thread never waits for that open; only the program's end, whose last try
// opens it once more, does (KeepPendingWork). It opens by the address the probe's login
// reached (libpq's hostaddr), so no host name is looked up on the hall's thread.
//
// No statement waits without a bound (statementdeadline.h): a PostgreSQL session has the
// lock and statement time-outs of the hall's short work, work long by nature sets its own
// for its transaction, and a server that never answers is ended by the client's deadline;
// the connection then counts as lost. A statement given up logs one line per episode.
#pragma once

#include "engine/db/dbfile.h"
#include "engine/db/livefiles.h"
#include "engine/db/outagelog.h"
#include "engine/db/sqllogin.h"
#include "engine/db/statementdeadline.h"
#include "engine/db/waitingwork.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace hall {

class Clock;

enum class SqlDialect { Sqlite, Postgresql };

// Asks the user for corrected login settings after a failed open. The login window
// implements it; tests and headless runs pass none.
class LoginPrompt
{
public:
    virtual ~LoginPrompt() = default;
    // True when the user confirmed new settings: they are then in `login` (and already
    // stored in Corsys.ini). False when the user gave up.
    virtual bool AskLogin(SqlLogin &login) = 0;
};

class ConnectionOpener;
class DbWork;
class PendingWork;
class ServerProbe;
class StatementCancel;

// What another thread needs to open a connection of its own to the same database (the
// ticket writer's, a report worker's), as plain values read on the thread that holds the
// connection and used on the other. It carries the login's password in memory only:
// never logged, never shown.
struct ConnectionSettings
{
    SqlDialect dialect = SqlDialect::Sqlite;
    QString driver; // empty: no connection to copy (the holder's was closed)
    QString database;
    QString host;
    int port = -1;
    QString user;
    QString password;
    QString options;
    StatementLimits shortLimits = kShortStatements;
    StatementLimits longLimits = kLongStatements;

    bool IsValid() const { return !driver.isEmpty(); }
};

// The settings of the open connection `conn`, whose engine is `dialect` (default limits);
// invalid when it is not open. Call on the thread that holds `conn`.
ConnectionSettings SettingsOf(const QSqlDatabase &conn, SqlDialect dialect);
// The settings `conn` was set up with, open or not (a lost connection's, for its reopen).
ConnectionSettings SetUpSettings(const QSqlDatabase &conn, SqlDialect dialect);
// Adds the connection `name` on the calling thread with `settings`, not opened yet.
QSqlDatabase AddConnection(const ConnectionSettings &settings, const QString &name);

// What the holders of a handle on a Database's connection hear of it, on the hall's thread.
class ConnectionNotices : public ::QObject
{
    Q_OBJECT

signals:
    // The connection was handed over under a new name (a PostgreSQL connection opened again
    // after an outage, ConnectionOpener): a handle made on the old one, kept closed until
    // the database is closed (ConnectionOpener::Retire), fails every read and write, so its
    // holder (a grid's table model) makes its own again on Connection().
    void Replaced();
};

class Database
{
public:
    // `clock` gives the moment of every stored event and must outlive the database.
    Database(QString dataPath, const Clock &clock);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens the connection with `login` and brings the schema up to date. On failure
    // the prompt (when given) is asked for new settings and the open is tried again, as
    // long as the user confirms; otherwise logs "Can't open Queue database!" and returns
    // false. The settings are never logged.
    [[nodiscard]] bool OpenDatabase(SqlLogin &login, LoginPrompt *prompt);

    // A program's own changes to the shared schema (the later build's UpgradeSchema), run by
    // every OpenDatabase, a restore's included, once the schema scripts ran and before any
    // routine reads a table. It reports through the log only and never stops the open.
    // None by default; OpenFile never runs it.
    using SchemaUpgrade = void (*)(Database &);
    void SetSchemaUpgrade(SchemaUpgrade upgrade) { m_schemaUpgrade = upgrade; }

    enum class FileOpen {
        Existing, // never creates a file
        Create,   // makes a new file, refusing one that exists
    };
    // Opens the SQLite database file at `path` (any name: the configuration program's
    // Corbase.mdb or another .mdb) and brings its schema up to date; `upgrade`, when given,
    // runs on an existing file before the schema scripts (the program's own changes to an
    // older layout, which the scripts build on). For an existing file,
    // a path that is no file or a file that is not a SQLite database (asked of SQLite)
    // is not opened, nor is a file whose schema cannot be brought up to date. While open,
    // the connection holds the file's lock shared (DbFileLock); a file that another
    // program holds exclusively (to replace it) is not opened. False when not open, logged
    // as "Can't open Queue database!" after a line with the reason.
    [[nodiscard]] bool OpenFile(const QString &path, FileOpen mode = FileOpen::Existing,
                                const std::function<void(Database &)> &upgrade = {});
    // The file OpenFile opened; empty when the connection was made otherwise or is closed.
    const QString &FilePath() const { return m_filePath; }
    // Closes the connection when there is one; the next open makes a new one. A database
    // closed here stays closed (routines fail with "the database is not open") until the
    // next OpenDatabase; only a connection lost under the program is opened again. Ticket
    // work kept in memory only goes through KeepPendingWork first.
    void CloseDatabase();
    // At the end of the program: the waiting ticket work gets one more try at the
    // database (a PostgreSQL connection lost under the program is opened once more on
    // this thread, within its time-outs, without waiting for the probe) and the journal,
    // and what neither keeps goes to the first of PendingAsidePaths that takes it
    // (PendingWork::Stop). The writer's last work and every other thread of the ticket work
    // end by `end`, the end's one deadline (kWorkerStopWait). Returns how many events
    // neither store keeps; `keptAside` says whether they are in such a file, `keptIn` (when
    // given) which one.
    int KeepPendingWork(QDeadlineTimer end, bool *keptAside = nullptr, QString *keptIn = nullptr);
    // The same with a deadline of its own (kWorkerStopWait).
    int KeepPendingWork(bool *keptAside = nullptr, QString *keptIn = nullptr);
    // The files for work that neither store keeps, in the order they are tried:
    // "PendingWork-<yyyy-MM-dd>.jnl" beside the day's log (the Log folder of the data
    // folder), then in the data folder beside the journal, then, in a folder
    // "PendingWork-<key>" of the data folder's own (a key made from its path, so two halls
    // of one machine never take each other's work), in the program's folder, the user's
    // state folder ($XDG_STATE_HOME or ~/.local/state, then the program's name) and the
    // temporary folder. A disk that refuses the data folder refuses its Log folder too.
    QStringList PendingAsidePaths() const;
    // The first of them.
    QString PendingAsidePath() const;
    // The files of such work a start takes with the journal (PendingWork::UseJournal), in
    // the folders of PendingAsidePaths, folder by folder: the "PendingWork<day>.jnl" of
    // earlier versions, then every "PendingWork-<yyyy-MM-dd>.jnl", oldest date first. Files
    // taken are renamed as done.
    QStringList PendingSpillFiles() const;
    // Tests: the folders of PendingAsidePaths, in their order, instead of the program's.
    void SetAsideFolders(QStringList folders) { m_asideFolders = std::move(folders); }

    // The open connection's settings, for a connection of another thread.
    ConnectionSettings Settings() const;
    // The connection of a worker thread (the ticket writer's), made and used on that thread
    // only: opened with `settings` and prepared as every connection is, without the schema
    // scripts or the prompt. A connection lost under it is opened again by the next work
    // on that thread, whatever the engine (the worker may wait; no probe), and it logs
    // neither the loss nor the return: its owner reports what its work did. False when the
    // first open failed; the next work tries again.
    bool OpenForWorker(const ConnectionSettings &settings);
    // A worker's connection whose statements another thread may end (statementcancel.h):
    // every call of its works is attached to `cancel`, and once cancelled the connection is
    // opened no more, so its works fail at once (of the moment). Set before OpenForWorker.
    void SetStatementCancel(std::shared_ptr<StatementCancel> cancel)
    {
        m_cancel = std::move(cancel);
    }
    // The one set; null for the hall's connection.
    StatementCancel *Cancel() const { return m_cancel.get(); }

    bool IsOpen() const;
    SqlDialect Dialect() const { return m_dialect; }
    // The open connection; an invalid handle when closed. Only the db routines use it.
    QSqlDatabase Connection() const;
    const Clock &clock() const { return m_clock; }

    // The SQLite file for database name `name` in the data folder, or an empty string when
    // the name is not a plain file name (a path could lead out of the data folder).
    QString SqliteFilePath(const QByteArray &name) const;

    // True between the loss of this connection and its return, after a statement given up
    // here until a work commits, while ticket work written on this connection is held up
    // (PendingWork::Stalled without the writer), and always on a worker's connection:
    // routines then fail without a line each. The writer's own trouble is not this
    // connection's: the hall's routines still log their failures meanwhile.
    bool InOutage() const;
    // Why the hall's works are refused now, for what waits on them to say: a statement
    // given up (another session's lock, a time-out, no answer) since the last work that
    // committed, or the connection lost and not back. Empty when neither: a work that
    // failed then failed on its own (a missing table, a bad row), not for the moment.
    QByteArray Refusal() const;

    // The log lines of the outages of this connection and of its ticket work: one when an
    // episode begins, one per new reason, one when it ends (outagelog.h).
    OutageLog &Outage() { return m_outageLog; }
    const OutageLog &Outage() const { return m_outageLog; }

    // The ticket work waiting for this database (engine/journal/pendingwork.h), made at its first
    // use. Defined with PendingWork, in the journal's layer above this one: the connection
    // itself sees that work only as WaitingWork, and before its first use as none at all.
    PendingWork &Pending();
    const PendingWork &Pending() const;
    // The same work as this layer sees it; null before Pending's first use.
    WaitingWork *WaitingTicketWork() const { return m_pending.get(); }

    // Runs on the hall's thread when a PostgreSQL connection lost under the program is
    // open again: the owner writes the waiting ticket work (and gives the tickets in
    // memory their row IDs). Without one the waiting work is written here.
    void SetConnectionBackHook(std::function<void()> hook) { m_connectionBack = std::move(hook); }
    // True while a PostgreSQL server is away and the probe looks for it, and while the
    // connection is opened again once it got in.
    bool WaitingForServer() const;
    // After a routine of the hall's thread found the PostgreSQL connection lost (a server
    // restarted while nobody used it): waits, in the one shared wait, until the connection
    // opened again off the hall's thread is handed over, at most kReopenWait. True when it
    // is open again on a fresh session, so that a save can be tried once more before its
    // failure is said; false at once when nothing is being opened again (the connection was
    // not lost, SQLite, or the database closed on purpose), and inside a work or a batch,
    // which would hold the hand-over, or inside another wait, where no wait may start.
    bool AwaitReopened() const;
    // True while a work is open on the connection or a batch of ticket work is under way:
    // a routine that rebuilds what they read, or hands the connection over, waits for them.
    bool WorkUnderWay() const;
    // Another connection of the program to the same server (the ticket writer's) found it
    // silent (`reason`): this one is trusted no more, as if it had lost it itself. The hall's
    // PostgreSQL connection is closed and the probe looks for the server at once, so no
    // routine waits on it meanwhile; a worker's connection is opened again by its next
    // work. Nothing while a work is open on it, for a closed one, or for the hall's SQLite
    // file (no server to lose). A statement of the hall's own that a PostgreSQL server
    // never answered tells the writer the same way (PendingWork::DistrustWriter).
    void DistrustConnection(const QByteArray &reason);
    // Another connection of the program to the same server (the ticket writer's) found its
    // session ended under it (`reason`: a server restarted, an administrator ended it): when
    // the server ended this one's too, which its socket tells without a wait, it is trusted
    // no more (DistrustConnection), so it is opened again off the hall's thread before a
    // routine meets the dead session.
    void SessionEndedElsewhere(const QByteArray &reason);
    // Where the hand-over of the connection under a new name is told.
    const ConnectionNotices &Notices() const { return m_notices; }
    // How often a statement on this connection got no answer within its deadline (the
    // server silent): a worker tells its owner.
    quint64 Silences() const { return m_silences; }
    // How often a statement on this connection was given up (a lock, a time-out, no answer).
    quint64 GiveUps() const { return m_giveUps; }
    // Closes the open SQLite connection and opens it again at once with the same settings
    // (DatabaseLockNet: SQLite folds in its write-ahead log at the close and takes its
    // locks again at the open). False, doing nothing, for another engine, a closed
    // connection, or while a work or a batch of ticket work is under way; false, logged,
    // when the open failed (the next routine then opens it as after a lost connection).
    bool ReopenSqlite();
    // How often the connection of a running hall was opened again (every open but
    // OpenDatabase's and OpenFile's, whichever thread made it); on a worker's connection, how
    // often its works opened it again.
    int Reopens() const { return m_reopens; }
    // Why the last open of the lost connection on this thread failed, in the driver's words
    // (a login refused, too many sessions, a server starting up); empty once one succeeded.
    const QByteArray &OpenFailure() const { return m_openFailure; }
    // How many works began on this connection (nested ones too): a path that must leave
    // the hall's connection alone (the running hall's answers, a unit's reply) is seen to.
    quint64 WorksBegun() const { return m_worksBegun; }

    // The bounds of the routines' statements (kShortStatements) and of work long by nature
    // (kLongStatements); a test gives shorter ones. An open PostgreSQL session takes the
    // short ones at once.
    void SetStatementLimits(const StatementLimits &shortWork, const StatementLimits &longWork);
    const StatementLimits &Limits(bool longWork) const
    {
        return longWork ? m_longLimits : m_shortLimits;
    }

private:
    friend class DbWork;

    // One try of OpenDatabase: the engine of [SQLLogin] Driver, its connection set up and
    // opened, then prepared. False, logged, at the first step that fails.
    bool TryOpen(const SqlLogin &login);
    // Adds the connection with `driverName`, lets `setUp` give its parameters and opens it;
    // on failure logs the driver's text and removes the connection again.
    bool Connect(const QString &driverName, const std::function<void(QSqlDatabase &)> &setUp);
    bool TryOpenFile(const QString &path, FileOpen mode,
                     const std::function<void(Database &)> &upgrade);
    // After the driver opened the connection: the session settings, `upgrade` when given,
    // and the schema scripts; on failure the connection is closed again.
    bool Prepare(const std::function<void(Database &)> &upgrade = {});
    void CloseConnection();

    // The works open on the connection, outermost first (DbWork keeps this).
    DbWork *CurrentWork() const { return m_works.empty() ? nullptr : m_works.back(); }
    int WorkDepth() const { return int(m_works.size()); }
    void PushWork(DbWork *work);
    void PopWork(DbWork *work);

    // The connection was lost (`reason`, the driver's text): logged once per outage. A
    // PostgreSQL connection is closed and the probe looks for the server.
    void NoteConnectionLost(const QByteArray &reason);
    // The server never answered a statement (`reason`): counted, then as NoteConnectionLost.
    void NoteServerSilent(const QByteArray &reason);
    // A statement of `routine` was given up (`why`, the text of GiveUpText): one line for
    // the episode, which the next work that commits ends. Routines fail quietly meanwhile,
    // as in an outage.
    void NoteGivenUp(const QByteArray &routine, const QByteArray &why);
    void NoteAnswered() { m_givenUp = false; }
    // A work found the connection lost. SQLite: opens the file again at once with the
    // settings it was opened with, without the prompt, so a write never fails because the
    // last attempt was recent; true when it is back. PostgreSQL: closes the connection,
    // has the probe look for the server and returns false at once; the connection opens
    // again once the probe got in (ServerBack). False at once for a database the program
    // closed or never opened.
    bool Reconnect(const QByteArray &reason);
    // Opens the lost connection again on this thread, logs its return (Restored); true when
    // it is back.
    bool Reopen();
    // The connection is open again: the outage is over, logged unless waiting work says so
    // itself once it is written, with how much there was.
    void Restored();
    // The probe got in at `address` (empty over a local socket): the connection is opened
    // on a worker (ConnectionOpener), ConnectionOpened follows.
    void ServerBack(const QString &address);
    // The worker's open ended: the connection `name` (empty when the open failed) takes the
    // lost one's place and the waiting work is written; when it cannot now (a work or a
    // batch open under a window's own event loop) or the open failed, it is closed and the
    // probe looks again a little later.
    void ConnectionOpened(const QString &name);
    // The connect options of the PostgreSQL connection: time-outs, and the server's
    // address when known.
    QString PostgresqlOptions(int connectTimeoutSeconds) const;
    void LookForServer(bool later);
    // The waiting ticket work, or before Pending's first use work that never waits.
    WaitingWork &Work() const;

    QString m_dataPath;
    QStringList m_asideFolders; // the folders of PendingAsidePaths when set (tests)
    const Clock &m_clock;
    QString m_connectionName;
    SqlDialect m_dialect = SqlDialect::Sqlite;
    bool m_reconnectable = false;              // opened by OpenDatabase, not closed since
    bool m_worker = false;                     // a worker thread's connection (OpenForWorker)
    std::shared_ptr<StatementCancel> m_cancel; // SetStatementCancel
    SchemaUpgrade m_schemaUpgrade = nullptr;
    bool m_outage = false;
    bool m_givenUp = false; // a statement was given up and no work committed since
    QByteArray m_refusal;   // why, or why the connection was lost (Refusal)
    StatementLimits m_shortLimits = kShortStatements;
    StatementLimits m_longLimits = kLongStatements;
    QString m_hostAddress; // where the last login reached the server (hostaddr)
    mutable std::unique_ptr<WaitingWork> m_pending; // made by Pending
    std::unique_ptr<ServerProbe> m_probe;
    std::unique_ptr<ConnectionOpener> m_opener;
    std::function<void()> m_connectionBack;
    ConnectionNotices m_notices;
    int m_reopens = 0;
    QByteArray m_openFailure; // why the last reopen failed (OpenFailure)
    OutageLog m_outageLog;
    quint64 m_worksBegun = 0;
    quint64 m_silences = 0;
    quint64 m_giveUps = 0;
    std::vector<DbWork *> m_works;
    QString m_filePath;      // the file of OpenFile
    DbFileLock m_fileLock;   // held shared on that file while it is open
    LiveFileMark m_liveFile; // the SQLite file, while open
};

// Runs `save`, a routine of the hall's thread that stores whole or not at all; when it
// failed on finding the connection lost (a server restarted while nobody used it), runs it
// once more on the connection opened again (Database::AwaitReopened), so that a window says
// nothing of a session nobody could have known was gone. Its result.
template <typename Save> bool SavedOnFreshSession(const Database &db, Save &&save)
{
    return save() || (db.AwaitReopened() && save());
}

// Seconds the PostgreSQL client waits for the server before the open fails.
inline constexpr int kConnectTimeoutSeconds = 25;
// The probe's, and the open that follows a probe that got in (the server answered a moment
// ago): libpq's shortest.
inline constexpr int kReconnectTimeoutSeconds = 2;
// How long a save waits for its connection opened again after a server came back: the
// probe's login and the open's (kReconnectTimeoutSeconds each) and the new session's set-up
// (an answer's bound, kShortStatements).
inline constexpr std::chrono::milliseconds kReopenWait =
    2 * std::chrono::seconds(kReconnectTimeoutSeconds) + kShortStatements.answer;
// How long a SQLite statement waits for another program's lock before it fails: the one
// thread also serves the bus, so never long.
inline constexpr std::chrono::milliseconds kSqliteBusyTimeout{500};
// How long the end of the program waits for its workers to end their work, all of them
// together: one deadline, made once at the end and passed to each wait (the ticket writer's
// last work, a lookups read under way, the renew's move of set-aside work). A short statement
// is given up by the watchdog at its answer's bound (3 s, kShortStatements,
// statementdeadline.h); a call still under way near the deadline is cancelled
// (statementcancel.h), and a worker still in a call no cancel ends (a connect) is joined as
// the application object goes, so the exit destroys nothing under it.
inline constexpr std::chrono::milliseconds kWorkerStopWait{5000};

} // namespace hall
