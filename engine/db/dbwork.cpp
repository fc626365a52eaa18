// One transaction per routine, with rollback and a log line on failure.
#include "engine/db/dbwork.h"

#include "engine/db/database.h"
#include "engine/db/datadisk.h"
#include "engine/db/dbnames.h"
#include "engine/db/schema.h"
#include "engine/db/statementcancel.h"
#include "engine/db/statementdeadline.h"
#include "engine/db/statementtext.h"
#include "engine/shared/logwriter.h"

namespace hall {

namespace {

// True when `error` means the connection is gone: the driver closed it after the failure,
// libpq found its socket ended, or PostgreSQL's SQLSTATE says so (class 08, or the server
// ending the session: 57P01 to 57P03). Any other failure leaves the connection as it was.
bool ConnectionLost(const QSqlDatabase &conn, const QSqlError &error)
{
    if (!conn.isOpen() || ConnectionBroken(conn))
        return true;
    const QString code = error.nativeErrorCode();
    return code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") ||
           code == QLatin1String("57P02") || code == QLatin1String("57P03");
}

// The server's words with the values they name left out: the first line only (PostgreSQL's
// detail lines hold a failing row or a key, its LINE the statement with its values), and
// from its first quoted part that is not a name of the schema to its last quote as "...",
// since a value may hold a quote of its own. A constraint's name ("violates check
// constraint "rData_Number"") is the schema's too, though of no table of the hall's own: it
// says which rule refused.
QString WithoutValues(const QString &message)
{
    QString line = message.left(message.indexOf(QLatin1Char('\n'))).trimmed();
    qsizetype open = line.indexOf(QLatin1Char('"'));
    while (open >= 0) {
        const qsizetype close = line.indexOf(QLatin1Char('"'), open + 1);
        const bool name = close >= 0 && (IsDbName(line.mid(open + 1, close - open - 1)) ||
                                         line.left(open).endsWith(QLatin1String("constraint ")));
        if (!name) {
            const qsizetype last = line.lastIndexOf(QLatin1Char('"'));
            return line.left(open) + QStringLiteral("\"...\"") +
                   line.mid(last > open ? last + 1 : line.size());
        }
        open = line.indexOf(QLatin1Char('"'), close + 1);
    }
    return line;
}

// A failure as the log and the work's caller get it: never a value of the statement's
// (staff's and customers' texts among them).
QByteArray Text(const QSqlError &error)
{
    const QString server = WithoutValues(error.databaseText());
    if (server.isEmpty())
        return error.driverText().toUtf8();
    if (error.driverText().isEmpty())
        return server.toUtf8();
    return (server + QLatin1Char(' ') + error.driverText()).toUtf8();
}

// The server's own time-outs: PostgreSQL's SQLSTATE (55P03 lock_not_available, 57014
// query_canceled), SQLite's primary result code (5 SQLITE_BUSY, 6 SQLITE_LOCKED: the busy
// time-out passed). `bound` gets the limit that ended the statement.
GiveUp ServerTimeout(SqlDialect dialect, const QSqlError &error, const StatementLimits &limits,
                     std::chrono::milliseconds &bound)
{
    const QString code = error.nativeErrorCode();
    if (dialect == SqlDialect::Postgresql) {
        if (code == QLatin1String("55P03")) {
            bound = limits.lock;
            return GiveUp::LockTimeout;
        }
        if (code == QLatin1String("57014")) {
            bound = limits.statement;
            return GiveUp::StatementTimeout;
        }
        return GiveUp::None;
    }
    bool ok = false;
    const int primary = code.toInt(&ok) & 0xff;
    if (!ok || (primary != 5 && primary != 6))
        return GiveUp::None;
    bound = kSqliteBusyTimeout;
    return GiveUp::LockTimeout;
}

// The database refuses for the moment (dbwork.h, Refused): a lost connection, a time-out,
// a serialization failure or a deadlock, a lock, a read-only or full server, too many
// sessions, a server shutting down. PostgreSQL's SQLSTATE classes 08 (connection), 40
// (transaction rollback: serialization, deadlock), 53 (insufficient resources: disk, memory,
// too many connections), 57 (operator intervention: time-outs, shutdown), 58 (system: I/O),
// and 55P03 (lock not available), 55006 (object in use), 25006 (read-only transaction);
// SQLite's primary result codes 5 BUSY, 6 LOCKED, 7 NOMEM, 8 READONLY, 9 INTERRUPT, 10
// IOERR, 13 FULL, 14 CANTOPEN, 15 PROTOCOL. A failure with no code of the server's is the driver's
// (no connection) and of the moment too.
bool OfTheMoment(SqlDialect dialect, const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    if (code.isEmpty())
        return true;
    if (dialect == SqlDialect::Postgresql) {
        for (const char *cls : {"08", "40", "53", "57", "58"})
            if (code.startsWith(QLatin1String(cls)))
                return true;
        return code == QLatin1String("55P03") || code == QLatin1String("55006") ||
               code == QLatin1String("25006");
    }
    bool ok = false;
    const int primary = code.toInt(&ok) & 0xff;
    if (!ok)
        return true;
    for (const int moment : {5, 6, 7, 8, 9, 10, 13, 14, 15})
        if (primary == moment)
            return true;
    return false;
}

// The rule's name in the server's words (their first line, values left out): PostgreSQL's
// `constraint "name"`, SQLite's `constraint failed: name` (an index's as `index 'name'`);
// the words themselves when they name none (a trigger's, a value's).
QByteArray RuleName(const QString &words)
{
    const QLatin1String quoted("constraint \"");
    const qsizetype at = words.indexOf(quoted);
    if (at >= 0) {
        const qsizetype to = words.indexOf(QLatin1Char('"'), at + quoted.size());
        if (to > at + quoted.size())
            return words.mid(at + quoted.size(), to - at - quoted.size()).toUtf8();
    }
    const QLatin1String failed("constraint failed: ");
    const qsizetype from = words.indexOf(failed);
    if (from < 0)
        return words.toUtf8();
    QString name = words.mid(from + failed.size()).trimmed();
    if (name.startsWith(QLatin1String("index '")) && name.endsWith(QLatin1Char('\'')))
        name = name.mid(7, name.size() - 8);
    return name.toUtf8();
}

// A text value PostgreSQL cannot hold: it stores no NUL byte in a text, and the driver,
// which hands the statement over as a C string, would cut the statement there.
bool HoldsNulText(const QVariantList &values)
{
    for (const QVariant &value : values)
        if (value.typeId() == QMetaType::QString && value.toString().contains(QChar(0)))
            return true;
    return false;
}

} // namespace

DbWork::DbWork(Database &db, QByteArray routine, WorkLength length, WorkScope scope)
    : m_db(db), m_routine(std::move(routine)), m_conn(db.Connection()), m_query(m_conn)
{
    m_ok = true;
    ++db.m_worksBegun;
    m_depth = db.WorkDepth();
    const bool insideLong = Nested() && db.CurrentWork()->m_long;
    m_long = length == WorkLength::Long || insideLong;
    m_oneRead = scope == WorkScope::OneRead && !m_long && !Nested();
    ReadWhole();
    if (Nested() && !db.CurrentWork()->Ok()) {
        Fail("the enclosing work has already failed");
        return;
    }
    if (Nested() && db.CurrentWork()->m_whole) {
        m_joined = db.CurrentWork();
        m_whole = true;
    }
    if (!Begin())
        return;
    m_open = true;
    db.PushWork(this);
    // The session's time-outs are the short work's; a long work's last as long as its
    // transaction (the savepoint of a nested one: undone with it).
    if (m_long && !insideLong && db.Dialect() == SqlDialect::Postgresql &&
        !Bounded([&] { return SetStatementTimeouts(m_query, db.Limits(true), true); })) {
        const QSqlError error = m_query.lastError();
        if (!GivenUp(error)) {
            if (ConnectionLost(m_conn, error))
                m_db.NoteConnectionLost(Text(error));
            Fail(Text(error));
        }
    }
}

DbWork::~DbWork()
{
    RollBack();
}

QString DbWork::Savepoint() const
{
    return QStringLiteral("hall_work_%1").arg(m_depth);
}

template <typename Call> bool DbWork::Bounded(Call call)
{
    const StatementCancel::Attached attached(m_db.Cancel(), m_conn, m_db.Dialect());
    bool expired = false;
    const bool done =
        RunBounded(m_conn, m_db.Dialect(), m_db.Limits(m_long).answer, call, &expired);
    if (expired)
        m_noAnswer = true;
    return done;
}

bool DbWork::GivenUp(const QSqlError &error)
{
    const StatementLimits &limits = m_db.Limits(m_long);
    std::chrono::milliseconds bound = limits.answer;
    const GiveUp why =
        m_noAnswer ? GiveUp::NoAnswer : ServerTimeout(m_db.Dialect(), error, limits, bound);
    if (why == GiveUp::None)
        return false;
    m_gaveUp = why;
    const QByteArray text = GiveUpText(why, bound);
    m_db.NoteGivenUp(m_routine, text);
    // A server that never answered is looked for as in an outage; the connection is never
    // used again meanwhile.
    if (why == GiveUp::NoAnswer)
        m_db.NoteServerSilent(text);
    Fail(text);
    return true;
}

bool DbWork::Lost(const QSqlError &error) const
{
    return m_noAnswer || ConnectionLost(m_conn, error);
}

bool DbWork::Begin()
{
    if (m_joined != nullptr)
        return true;
    if (Nested()) {
        if (Bounded([&] { return m_query.exec(QStringLiteral("SAVEPOINT ") + Savepoint()); }))
            return true;
        const QSqlError error = m_query.lastError();
        if (GivenUp(error))
            return false;
        if (ConnectionLost(m_conn, error))
            m_db.NoteConnectionLost(Text(error));
        Fail(Text(error));
        return false;
    }
    // A disk that refuses writes is not touched: SQLite's first read would write its
    // mapped index and die of it (datadisk.h).
    QByteArray why;
    if (m_db.Dialect() == SqlDialect::Sqlite && !SqliteFilesWritable(m_conn.databaseName(), why)) {
        Fail("the data disk cannot be written: " + why);
        return false;
    }
    // A database the program closed stays closed; one lost under it comes back.
    if (!m_conn.isOpen()) {
        if (!m_db.Reconnect("the connection is closed")) {
            // Why it did not open again is the reason, in the words a failed BEGIN's
            // reopen gives too, not that it is closed.
            const QByteArray why = m_db.OpenFailure().simplified();
            Fail(why.isEmpty() ? QByteArray("the database is not open") : why);
            return false;
        }
        NewQuery();
    }
    // A single read is its own transaction on the server: Exec sends it as it stands.
    if (m_oneRead)
        return true;
    const auto begin = [this] { return m_conn.transaction(); };
    if (Bounded(begin))
        return true;
    // A session the server ended while the program was idle shows at the next BEGIN.
    const QSqlError error = m_conn.lastError();
    if (GivenUp(error))
        return false;
    if (ConnectionLost(m_conn, error) && m_db.Reconnect(Text(error))) {
        NewQuery();
        if (Bounded(begin))
            return true;
    }
    if (!GivenUp(m_conn.lastError()))
        Fail(Text(m_conn.lastError()));
    return false;
}

void DbWork::NewQuery()
{
    m_query = QSqlQuery(m_conn);
    ReadWhole();
}

void DbWork::ReadWhole()
{
    // PostgreSQL's driver reads a forward-only result a row at a time, each row a wait on
    // the socket after the bounded call; otherwise the whole result comes within it.
    // SQLite's rows are read from the file, and forward only it keeps no copy of them.
    m_query.setForwardOnly(m_db.Dialect() != SqlDialect::Postgresql);
}

bool DbWork::Run(const QString &sql, const QVariantList &values)
{
    return Bounded([&] {
        m_query.finish();
        // A statement without values runs as it stands: PostgreSQL cannot prepare DDL.
        if (values.isEmpty())
            return m_query.exec(sql);
        // PostgreSQL: the values in the text, one round trip (statementtext.h); a
        // statement whose syntax the scan does not follow goes prepared.
        QString withValues;
        if (m_db.Dialect() == SqlDialect::Postgresql && m_conn.driver() != nullptr &&
            WithValues(*m_conn.driver(), sql, values, withValues))
            return m_query.exec(withValues);
        if (!m_query.prepare(sql))
            return false;
        for (const QVariant &value : values)
            m_query.addBindValue(value);
        return m_query.exec();
    });
}

bool DbWork::Exec(const QString &sql, const QVariantList &values)
{
    if (!m_ok)
        return false;
    QByteArray problem;
    if (!CheckSqlNames(sql, problem)) {
        Fail(problem);
        return false;
    }
    if (m_db.Dialect() == SqlDialect::Postgresql && HoldsNulText(values)) {
        m_refused = true;
        m_certain = true;
        Fail("a text value holds a NUL byte, which PostgreSQL does not store");
        return false;
    }
    if (m_oneRead && m_statements > 0) {
        Fail("a second statement in a work of one read");
        return false;
    }
    ++m_statements;
    if (Run(sql, values))
        return true;
    QSqlError error = m_query.lastError();
    if (GivenUp(error))
        return false;
    // A session the server ended while the program was idle shows at a single read as it
    // does at a BEGIN; the read runs again on the connection opened anew.
    if (m_oneRead && ConnectionLost(m_conn, error)) {
        if (!m_db.Reconnect(Text(error))) {
            m_lost = true;
            Fail(Text(error));
            return false;
        }
        NewQuery();
        if (Run(sql, values))
            return true;
        error = m_query.lastError();
        if (GivenUp(error))
            return false;
    }
    // Later statements may use what earlier ones returned (a new row's ID): none is run
    // again on another connection. The work fails whole; its caller may run it again,
    // deriving everything anew.
    if (ConnectionLost(m_conn, error)) {
        m_lost = true;
        m_db.NoteConnectionLost(Text(error));
        Fail(Text(error));
        return false;
    }
    FailWith(error);
    return false;
}

void DbWork::FailWith(const QSqlError &error)
{
    if (m_ok) {
        m_refused = !OfTheMoment(m_db.Dialect(), error);
        m_code = error.nativeErrorCode().toLatin1().left(16);
        if (m_refused)
            m_rule = RuleName(WithoutValues(error.databaseText())).left(200);
    }
    Fail(Text(error));
}

void DbWork::Fail(const QByteArray &reason)
{
    // In an outage the one line of the outage stands for every routine it stops.
    if (m_ok && !m_quiet && !m_db.InOutage())
        AddLog(m_routine + ": " + reason, LogStyle::Error);
    if (m_ok)
        m_failure = reason;
    m_ok = false;
    // Without a savepoint of its own the enclosing work's transaction failed with it (on
    // PostgreSQL its COMMIT would end in a rollback that reports no error).
    if (m_joined != nullptr && m_joined->m_ok)
        m_joined->Fail(m_routine + ": " + reason);
}

bool DbWork::Commit()
{
    if (!m_open)
        return false;
    m_query.finish();
    if (!m_ok) {
        RollBack();
        return false;
    }
    if (m_joined != nullptr) {
        End();
        return true;
    }
    if (m_oneRead) {
        End();
        m_db.NoteAnswered();
        return true;
    }
    if (Nested()) {
        if (Bounded([this] {
                return m_query.exec(QStringLiteral("RELEASE SAVEPOINT ") + Savepoint());
            })) {
            End();
            return true;
        }
        const QSqlError error = m_query.lastError();
        RollBack();
        if (!GivenUp(error))
            Fail(Text(error));
        return false;
    }
    if (Bounded([this] { return m_conn.commit(); })) {
        End();
        m_db.NoteAnswered();
        return true;
    }
    const QSqlError error = m_conn.lastError();
    if (Lost(error)) {
        // The server may have stored the work before the line went: never run it again.
        QByteArray reason = Text(error);
        if (m_noAnswer) {
            reason = GiveUpText(GiveUp::NoAnswer, m_db.Limits(m_long).answer);
            m_db.NoteGivenUp(m_routine, reason);
        }
        m_db.NoteConnectionLost(reason);
        End();
        AddLog(m_routine + ": the connection was lost during the commit; the work may or "
                           "may not be stored",
               LogStyle::Error);
        m_failure = "the connection was lost during the commit";
        m_cutOff = true;
        m_ok = false;
        return false;
    }
    RollBack();
    // A deferred constraint refuses the data only at the commit.
    if (!GivenUp(error))
        FailWith(error);
    return false;
}

void DbWork::RollBack()
{
    if (!m_open)
        return;
    m_query.finish();
    if (m_joined != nullptr || m_oneRead) {
        // Nothing of its own to undo: a failure failed the enclosing work (Fail), which
        // rolls back; reads that end without their commit changed nothing, and a single
        // read ended with its statement.
    } else if (Nested()) {
        Bounded([this] {
            m_query.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + Savepoint());
            return m_query.exec(QStringLiteral("RELEASE SAVEPOINT ") + Savepoint());
        });
    } else if (m_conn.isOpen() && !m_noAnswer) {
        Bounded([this] { return m_conn.rollback(); });
    }
    End();
    // A rollback the server never answered leaves the connection ended under the driver.
    if (m_noAnswer)
        m_db.NoteServerSilent(GiveUpText(GiveUp::NoAnswer, m_db.Limits(m_long).answer));
}

void DbWork::End()
{
    if (!m_open)
        return;
    m_open = false;
    m_db.PopWork(this);
}

QByteArray FailureWords(const QSqlError &error)
{
    return Text(error);
}

bool RunStatement(Database &db, const char *routine, const QString &sql, const QVariantList &values)
{
    DbWork work(db, routine);
    work.Exec(sql, values);
    return work.Commit();
}

QVariant BytesValue(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

QByteArray ValueBytes(const QVariant &value)
{
    if (value.isNull())
        return {};
    return value.toString().toLatin1();
}

int32_t ValueInt(const QVariant &value, int32_t ifNull)
{
    if (value.isNull())
        return ifNull;
    bool ok = false;
    const qlonglong v = value.toLongLong(&ok);
    return ok ? static_cast<int32_t>(v) : ifNull;
}

} // namespace hall
