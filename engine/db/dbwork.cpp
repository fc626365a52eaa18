// One transaction per routine, with rollback and a log line on failure.
#include "engine/db/dbwork.h"

#include "engine/db/database.h"
#include "engine/shared/logwriter.h"

#include <QSqlError>

namespace hall {

DbWork::DbWork(Database &db, QByteArray routine)
    : m_routine(std::move(routine)), m_conn(db.Connection()), m_query(m_conn)
{
    m_ok = true;
    if (!m_conn.isOpen()) {
        Fail("the database is not open");
        return;
    }
    m_query.setForwardOnly(true);
    if (!m_conn.transaction()) {
        Fail(m_conn.lastError().text().toUtf8());
        return;
    }
    m_open = true;
}

DbWork::~DbWork()
{
    if (m_open) {
        m_query.finish();
        m_conn.rollback();
    }
}

bool DbWork::Exec(const QString &sql, const QVariantList &values)
{
    if (!m_ok)
        return false;
    m_query.finish();
    // A statement without values runs as it stands: PostgreSQL cannot prepare DDL.
    bool ran = false;
    if (values.isEmpty()) {
        ran = m_query.exec(sql);
    } else if (m_query.prepare(sql)) {
        for (const QVariant &value : values)
            m_query.addBindValue(value);
        ran = m_query.exec();
    }
    if (!ran) {
        Fail(m_query.lastError().text().toUtf8());
        return false;
    }
    return true;
}

void DbWork::Fail(const QByteArray &reason)
{
    if (m_ok)
        AddLog(m_routine + ": " + reason, 16);
    m_ok = false;
}

bool DbWork::Commit()
{
    if (!m_open)
        return false;
    m_open = false;
    m_query.finish();
    if (!m_ok) {
        m_conn.rollback();
        return false;
    }
    if (!m_conn.commit()) {
        const QByteArray reason = m_conn.lastError().text().toUtf8();
        m_conn.rollback();
        Fail(reason);
        return false;
    }
    return true;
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
