// One transaction per routine, with rollback and a log line on failure.
#include "engine/db/dbwork.h"

#include "engine/db/database.h"
#include "engine/db/dbnames.h"
#include "engine/shared/logwriter.h"

#include <QSqlError>

namespace hall {

namespace {

// True when `error` means the connection is gone: the driver closed it after the failure,
// or PostgreSQL's SQLSTATE says so (class 08, or the server ending the session: 57P01 to
// 57P03). Any other failure leaves the connection as it was.
bool ConnectionLost(const QSqlDatabase &conn, const QSqlError &error)
{
    if (!conn.isOpen())
        return true;
    const QString code = error.nativeErrorCode();
    return code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") ||
           code == QLatin1String("57P02") || code == QLatin1String("57P03");
}

QByteArray Text(const QSqlError &error)
{
    return error.text().toUtf8();
}

} // namespace

DbWork::DbWork(Database &db, QByteArray routine)
    : m_db(db), m_routine(std::move(routine)), m_conn(db.Connection()), m_query(m_conn)
{
    m_ok = true;
    m_depth = db.WorkDepth();
    m_query.setForwardOnly(true);
    if (Nested() && !db.CurrentWork()->Ok()) {
        Fail("the enclosing work has already failed");
        return;
    }
    if (!Begin())
        return;
    m_open = true;
    db.PushWork(this);
    m_serial = db.WorkSerial();
}

DbWork::~DbWork()
{
    RollBack();
}

QString DbWork::Savepoint() const
{
    return QStringLiteral("hall_work_%1").arg(m_depth);
}

bool DbWork::Begin()
{
    if (Nested()) {
        if (m_query.exec(QStringLiteral("SAVEPOINT ") + Savepoint()))
            return true;
        const QSqlError error = m_query.lastError();
        if (ConnectionLost(m_conn, error))
            m_db.NoteConnectionLost(Text(error));
        Fail(Text(error));
        return false;
    }
    // A database the program closed stays closed; one lost under it comes back.
    if (!m_conn.isOpen()) {
        if (!m_db.Reconnect("the connection is closed")) {
            Fail("the database is not open");
            return false;
        }
        NewQuery();
    }
    if (m_conn.transaction())
        return true;
    // A session the server ended while the program was idle shows at the next BEGIN.
    const QSqlError error = m_conn.lastError();
    if (ConnectionLost(m_conn, error) && m_db.Reconnect(Text(error))) {
        NewQuery();
        if (m_conn.transaction())
            return true;
    }
    Fail(Text(m_conn.lastError()));
    return false;
}

void DbWork::NewQuery()
{
    m_query = QSqlQuery(m_conn);
    m_query.setForwardOnly(true);
}

bool DbWork::Run(const QString &sql, const QVariantList &values)
{
    m_query.finish();
    // A statement without values runs as it stands: PostgreSQL cannot prepare DDL.
    if (values.isEmpty())
        return m_query.exec(sql);
    if (!m_query.prepare(sql))
        return false;
    for (const QVariant &value : values)
        m_query.addBindValue(value);
    return m_query.exec();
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
    bool ran = Run(sql, values);
    if (!ran && ConnectionLost(m_conn, m_query.lastError()))
        ran = Recover(Text(m_query.lastError())) && Run(sql, values);
    if (!ran) {
        Fail(Text(m_query.lastError()));
        return false;
    }
    if (!Nested())
        m_done.emplace_back(sql, values);
    return true;
}

bool DbWork::Recover(const QByteArray &reason)
{
    // Statements of a work that ran inside this one are not known here; they would be
    // lost from the new transaction.
    if (Nested() || m_recovered || m_db.WorkSerial() != m_serial) {
        m_db.NoteConnectionLost(reason);
        return false;
    }
    m_recovered = true;
    if (!m_db.Reconnect(reason))
        return false;
    NewQuery();
    if (!m_conn.transaction())
        return false;
    for (const auto &[sql, values] : m_done) {
        if (!Run(sql, values))
            return false;
    }
    return true;
}

void DbWork::Fail(const QByteArray &reason)
{
    // In an outage the one line of the outage stands for every routine it stops.
    if (m_ok && !m_quiet && !m_db.InOutage())
        AddLog(m_routine + ": " + reason, LogStyle::Error);
    if (m_ok)
        m_failure = reason;
    m_ok = false;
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
    if (Nested()) {
        if (m_query.exec(QStringLiteral("RELEASE SAVEPOINT ") + Savepoint())) {
            End();
            return true;
        }
        const QByteArray reason = Text(m_query.lastError());
        RollBack();
        Fail(reason);
        return false;
    }
    if (m_conn.commit()) {
        End();
        return true;
    }
    const QSqlError error = m_conn.lastError();
    if (ConnectionLost(m_conn, error)) {
        // The server may have stored the work before the line went: never run it again.
        m_db.NoteConnectionLost(Text(error));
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
    Fail(Text(error));
    return false;
}

void DbWork::RollBack()
{
    if (!m_open)
        return;
    m_query.finish();
    if (Nested()) {
        m_query.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + Savepoint());
        m_query.exec(QStringLiteral("RELEASE SAVEPOINT ") + Savepoint());
    } else if (m_conn.isOpen()) {
        m_conn.rollback();
    }
    End();
}

void DbWork::End()
{
    if (!m_open)
        return;
    m_open = false;
    m_db.PopWork(this);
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
