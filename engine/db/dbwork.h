// How every database routine runs: one transaction, bound values only, and on the first
// failure a rollback and one log line naming the routine and the driver's text. No value
// bound to a statement is ever logged.
#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <cstdint>

namespace hall {

class Database;

class DbWork
{
public:
    // Begins the transaction; `routine` names the work in the log line of a failure.
    DbWork(Database &db, QByteArray routine);
    // Rolls back when Commit was not reached.
    ~DbWork();
    DbWork(const DbWork &) = delete;
    DbWork &operator=(const DbWork &) = delete;

    // Prepares `sql`, binds `values` to its "?" in order and runs it (a statement without
    // values runs unprepared). After a failure the
    // work is spoilt: later calls do nothing and return false.
    bool Exec(const QString &sql, const QVariantList &values = {});
    // The last statement's query, positioned before its first row.
    QSqlQuery &Query() { return m_query; }
    // Marks the work failed with a reason of the routine's own (logged once).
    void Fail(const QByteArray &reason);
    bool Ok() const { return m_ok; }

    // Commits when every statement succeeded, else rolls back; true when committed.
    bool Commit();

private:
    QByteArray m_routine;
    QSqlDatabase m_conn;
    QSqlQuery m_query;
    bool m_ok = false;
    bool m_open = false;
};

// Text columns hold bytes, each as the character of the same code, so VNI text survives
// both engines unchanged.
QVariant BytesValue(const QByteArray &bytes);
QByteArray ValueBytes(const QVariant &value);
// A whole-number column with the value a null gives.
int32_t ValueInt(const QVariant &value, int32_t ifNull);

} // namespace hall
