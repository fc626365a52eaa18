// The editable grids' table model.
#include "setup/setuptablemodel.h"

#include "engine/db/dbwork.h"

#include <QSqlDriver>
#include <QSqlRecord>

namespace hall {

SetupTableModel::SetupTableModel(const QSqlDatabase &db, const QString &table, QString orderBy,
                                 QObject *parent)
    : QSqlTableModel(parent, db), m_orderBy(std::move(orderBy))
{
    setEditStrategy(QSqlTableModel::OnManualSubmit);
    setTable(db.driver()->escapeIdentifier(table, QSqlDriver::TableName));
    connect(this, &QSqlTableModel::primeInsert, this, &SetupTableModel::OnPrimeInsert);
}

void SetupTableModel::SetNewRowValues(std::vector<std::pair<QString, QVariant>> values)
{
    m_newRowValues = std::move(values);
}

QVariant SetupTableModel::Value(int row, const QString &name) const
{
    const int column = fieldIndex(name);
    if (row < 0 || row >= rowCount() || column < 0)
        return {};
    return data(index(row, column), Qt::EditRole);
}

int SetupTableModel::FindRow(const QString &name, int32_t key) const
{
    for (int row = 0; row < rowCount(); ++row) {
        const QVariant value = Value(row, name);
        if (!value.isNull() && ValueInt(value, 0) == key)
            return row;
    }
    return -1;
}

QString SetupTableModel::orderByClause() const
{
    return m_orderBy;
}

void SetupTableModel::OnPrimeInsert(int, QSqlRecord &record)
{
    for (const auto &[name, value] : m_newRowValues) {
        record.setValue(name, value);
        record.setGenerated(name, true);
    }
}

} // namespace hall
