// A query's row as a record, the column names read from libpq's result.
#include "engine/db/resultrow.h"

#include <QSqlField>
#include <QSqlResult>
#include <QVariant>

#include <libpq-fe.h>

namespace hall {

namespace {

const PGresult *PostgresqlResult(const QSqlQuery &query)
{
    const QSqlResult *result = query.result();
    if (result == nullptr)
        return nullptr;
    const QVariant handle = result->handle();
    // Qt 6 names the handle after libpq's struct tag; older releases after its typedef.
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "pg_result*") != 0 &&
                              qstrcmp(handle.typeName(), "PGresult*") != 0))
        return nullptr;
    return *static_cast<PGresult *const *>(handle.constData());
}

} // namespace

QSqlRecord ResultRow(const QSqlQuery &query)
{
    const PGresult *result = PostgresqlResult(query);
    if (result == nullptr || !query.isActive() || !query.isSelect())
        return query.record();
    QSqlRecord row;
    const int count = PQnfields(result);
    const bool onRow = query.isValid();
    for (int i = 0; i < count; ++i) {
        const QVariant value = onRow ? query.value(i) : QVariant();
        QSqlField field(QString::fromUtf8(PQfname(result, i)), value.metaType());
        field.setValue(value);
        row.append(field);
    }
    return row;
}

} // namespace hall
