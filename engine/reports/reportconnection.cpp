// The report worker's own connection, and the PostgreSQL open on a thread it can leave.
#include "engine/reports/reportconnection.h"

#include "engine/db/corbasefile.h"
#include "engine/db/namedconnection.h"
#include "engine/db/schema.h"
#include "engine/reports/reportnative.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace hall {

namespace {

QString CancelledText()
{
    return QStringLiteral("the query was cancelled");
}

// What the worker and the thread that opens its connection share, under its mutex: the
// opener hands the connection over only while the worker still waits for it; one the
// worker left, or one that failed, the opener closes itself.
struct PendingOpen
{
    enum class State : std::uint8_t { Opening, Opened, Failed };
    std::mutex mutex;
    std::condition_variable changed;
    State state = State::Opening;
    bool stopped = false; // the query was cancelled: the worker waits no more
    bool left = false;    // the worker took nothing: the opener closes what it opened
    QString error;        // the driver's, when it failed
};

// The open itself, on a thread of its own: the driver's connection handed over to `worker`
// when it is still waited for, else closed here.
void OpenAndHandOver(const ReportSource &source, const QString &name,
                     const std::shared_ptr<PendingOpen> &pending, QThread *worker)
{
    bool handed = false;
    {
        QSqlDatabase db = AddConnection(source, name);
        const bool opened = db.open();
        std::lock_guard lock(pending->mutex);
        if (opened && !pending->left) {
            // Not left: the worker still waits for it, so its thread is there.
            db.driver()->moveToThread(worker);
            // No handle of this thread's outlives the handover.
            db = QSqlDatabase();
            handed = true;
            pending->state = PendingOpen::State::Opened;
        } else {
            pending->state = PendingOpen::State::Failed;
            pending->error = opened ? QString() : db.lastError().text();
        }
        pending->changed.notify_all();
    }
    if (!handed)
        CloseNamedConnection(name);
}

// The login's connect time-out of a report: the hall's own open's, whatever the connection
// whose settings it copies was opened with (one opened again after a probe has libpq's
// shortest), so that kReportOpenWait bounds it.
QString ReportLoginOptions(QString options)
{
    static const QRegularExpression timeout(QStringLiteral("connect_timeout=\\d+"));
    const QString bounded = QStringLiteral("connect_timeout=%1").arg(kConnectTimeoutSeconds);
    if (options.contains(timeout))
        return options.replace(timeout, bounded);
    return options.isEmpty() ? bounded : bounded + QLatin1Char(';') + options;
}

} // namespace

ReportSource ReportSourceOf(const Database &db)
{
    return SettingsOf(db.Connection(), db.Dialect());
}

ReportSource ReportSourceOf(const CorbaseConnection &corbase)
{
    return SettingsOf(corbase.Connection(), SqlDialect::Sqlite);
}

ReportConnection::ReportConnection() : m_name(NewConnectionName("hall-report")) {}

ReportConnection::~ReportConnection()
{
    Close();
}

bool ReportConnection::Open(const ReportSource &source, QString &error, ReportCancel *cancel)
{
    Close();
    error.clear();
    m_dialect = source.dialect;
    if (!source.IsValid()) {
        error = QStringLiteral("the database is not open");
        return false;
    }
    bool opened = source.dialect == SqlDialect::Sqlite ? OpenSqlite(source, error)
                                                       : OpenPostgresql(source, error, cancel);
    if (opened && cancel != nullptr) {
        if (cancel->Attach(Connection(), m_dialect)) {
            m_cancel = cancel;
        } else {
            opened = false;
            error = CancelledText();
        }
    }
    if (opened && source.dialect == SqlDialect::Postgresql)
        opened = SetUpPostgresqlSession(error);
    if (!opened) {
        if (error.isEmpty())
            error = QStringLiteral("the database is not open");
        Close();
        return false;
    }
    if (source.dialect == SqlDialect::Sqlite)
        m_liveFile.Mark(source.database);
    return true;
}

bool ReportConnection::OpenSqlite(const ReportSource &source, QString &error)
{
    if (!QFileInfo(source.database).isFile()) {
        error = QStringLiteral("the database file is not there");
        return false;
    }
    if (!m_lock.Lock(source.database, DbFileLock::Mode::Shared, error))
        return false;
    QSqlDatabase db = AddConnection(source, m_name);
    // Read-only, and a reader of a WAL file never waits for the hall's writes.
    db.setConnectOptions(
        QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1")
            .arg(
                std::chrono::duration_cast<std::chrono::milliseconds>(kSqliteBusyTimeout).count()));
    if (db.open())
        return true;
    error = db.lastError().text();
    return false;
}

bool ReportConnection::OpenPostgresql(const ReportSource &source, QString &error,
                                      ReportCancel *cancel)
{
    auto pending = std::make_shared<PendingOpen>();
    if (cancel != nullptr && !cancel->WhileOpening([pending] {
            {
                std::lock_guard lock(pending->mutex);
                pending->stopped = true;
            }
            pending->changed.notify_all();
        })) {
        error = CancelledText();
        return false;
    }
    ReportSource login = source;
    login.options = ReportLoginOptions(source.options);
    QThread *const worker = QThread::currentThread();
    try {
        std::thread([login, name = m_name, pending, worker] {
            OpenAndHandOver(login, name, pending, worker);
        }).detach();
    } catch (const std::system_error &) {
        pending->left = true;
    }
    PendingOpen::State state = PendingOpen::State::Failed;
    bool stopped = false;
    {
        std::unique_lock lock(pending->mutex);
        if (!pending->left) {
            pending->changed.wait_until(
                lock, std::chrono::steady_clock::now() + kReportOpenWait, [&pending] {
                    return pending->state != PendingOpen::State::Opening || pending->stopped;
                });
        }
        state = pending->state;
        stopped = pending->stopped;
        // An open that ended in time is this thread's whether or not a cancel came as well:
        // the attach refuses it then, and the close below is this thread's. One that
        // failed or was left is the opener's to close, name and all: this connection takes
        // a new name.
        if (state == PendingOpen::State::Opening)
            pending->left = true;
        if (state != PendingOpen::State::Opened)
            m_name = NewConnectionName("hall-report");
        if (state == PendingOpen::State::Failed)
            error = pending->error;
    }
    // After the wait's lock: the cancel takes the cancel's lock, then the wait's.
    if (cancel != nullptr)
        cancel->WhileOpening({});
    if (state == PendingOpen::State::Opened)
        return true;
    if (state == PendingOpen::State::Opening)
        error = stopped ? CancelledText()
                        : QString::fromUtf8(GiveUpText(GiveUp::NoAnswer, kReportOpenWait));
    else if (error.isEmpty())
        error = QStringLiteral("no thread to open the connection on");
    return false;
}

bool ReportConnection::SetUpPostgresqlSession(QString &error)
{
    // The session every connection of the hall's gets (schema.h: its time zone, a
    // transaction left idle ended, the server's keepalives) with a report's time-outs,
    // read-only, and the number of its own backend, in the same round trip.
    const QSqlDatabase db = Connection();
    bool expired = false;
    QSqlQuery query(db);
    const bool ready =
        PrepareConnection(db, m_dialect, kReportStatements, &expired) &&
        RunBounded(
            db, m_dialect, kReportStatements.answer,
            [&] {
                return query.exec(QStringLiteral(
                           "SELECT pg_catalog.pg_backend_pid(), pg_catalog.set_config("
                           "'default_transaction_read_only', 'on', false)")) &&
                       query.next();
            },
            &expired);
    if (ready) {
        m_backend = query.value(0).toInt();
        return true;
    }
    if (expired)
        error = QString::fromUtf8(GiveUpText(GiveUp::NoAnswer, kReportStatements.answer));
    else
        error = query.lastError().isValid() ? query.lastError().text()
                                            : QStringLiteral("the session was not set up");
    return false;
}

void ReportConnection::Close()
{
    if (m_cancel != nullptr)
        std::exchange(m_cancel, nullptr)->Detach();
    m_backend = 0;
    CloseNamedConnection(m_name);
    m_lock.Unlock();
    m_liveFile.Clear();
}

QSqlDatabase ReportConnection::Connection() const
{
    return NamedConnection(m_name);
}

} // namespace hall
