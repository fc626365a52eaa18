// A lost connection and its return: the outage and given-up states, the loss of a
// connection, the reopen of a SQLite file or a worker's connection on its own thread, and
// for the hall's PostgreSQL connection the probe and the open on a worker that hands it
// over (see database.h's header comment for the whole path).
#include "engine/db/database.h"

#include "engine/db/connectionopener.h"
#include "engine/db/datadisk.h"
#include "engine/db/namedconnection.h"
#include "engine/db/schema.h"
#include "engine/db/serverprobe.h"
#include "engine/db/statementcancel.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/wait.h"

#include <QSqlError>

#include <utility>

namespace hall {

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
    if (m_cancel && m_cancel->Cancelled()) {
        m_openFailure = "its work was cancelled";
        return false;
    }
    // The same connection object opens again, so every handle to it stays good.
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    FoldNothingOnUnwritableDisk(db);
    db.close();
    if (m_dialect == SqlDialect::Postgresql)
        db.setConnectOptions(PostgresqlOptions(kReconnectTimeoutSeconds));
    ++m_reopens;
    if (!db.open() || !PrepareConnection(*this)) {
        m_openFailure = db.lastError().text().toUtf8();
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
    AddLog("ReopenSqlite: " + db.lastError().text().toUtf8(), LogStyle::Error);
    db.close();
    return false;
}

bool Database::WaitingForServer() const
{
    return m_probe->Looking() || m_opener->Opening();
}

bool Database::WorkUnderWay() const
{
    return !m_works.empty() || Work().InBatch();
}

bool Database::AwaitReopened() const
{
    // Inside another wait (a handler run during a bus exchange) no wait may start.
    if (m_dialect != SqlDialect::Postgresql || !m_reconnectable || IsOpen() ||
        !WaitingForServer() || WorkUnderWay() || WaitDepth() > 0)
        return false;
    // The probe's and the open's answers are held during any wait, so that no routine under
    // way meets a connection handed over under it; this wait is at the top of the hall's
    // thread, with no work open, and waits for exactly that.
    m_probe->AnswerInWaits(true);
    m_opener->AnswerInWaits(true);
    const bool open = WaitUntil([this] { return IsOpen(); }, QDeadlineTimer(kReopenWait),
                                &m_notices, &ConnectionNotices::Replaced);
    m_probe->AnswerInWaits(false);
    m_opener->AnswerInWaits(false);
    return open;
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
