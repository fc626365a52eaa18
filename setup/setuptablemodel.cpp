// The editable grids' table model.
#include "setup/setuptablemodel.h"

#include "engine/db/database.h"
#include "engine/db/dbwork.h"
#include "engine/db/statementdeadline.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

namespace hall {

namespace {

// Runs `call` on the model's connection within the deadline of `db`'s short work
// (statementdeadline.h): a server that never answers ends the call and fails it.
template <typename Call> bool Bounded(const Database &db, const QSqlDatabase &conn, Call call)
{
    return RunBounded(conn, db.Dialect(), db.Limits(false).answer, call);
}

} // namespace

SetupTableModel::SetupTableModel(const Database &db, const QString &table, QString orderBy,
                                 ::QObject *parent)
    : QSqlTableModel(parent, db.Connection()), m_db(db), m_orderBy(std::move(orderBy))
{
    setEditStrategy(QSqlTableModel::OnManualSubmit);
    // The driver reads the table's columns and key from the server's catalog.
    m_catalogRead = Bounded(m_db, database(), [this, &table] {
        setTable(database().driver()->escapeIdentifier(table, QSqlDriver::TableName));
        return true;
    });
    if (!m_catalogRead)
        setLastError(
            QSqlError(QString::fromUtf8(GiveUpText(GiveUp::NoAnswer, m_db.Limits(false).answer)),
                      {}, QSqlError::ConnectionError));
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

void SetupTableModel::RevertUntouchedNewRows()
{
    // From the last row, so that the rows still to revert keep their numbers.
    while (!m_untouchedNewRows.empty())
        revertRow(*m_untouchedNewRows.rbegin());
}

bool SetupTableModel::insertRows(int row, int count, const QModelIndex &parent)
{
    if (!QSqlTableModel::insertRows(row, count, parent))
        return false;
    std::set<int> shifted;
    for (const int r : m_untouchedNewRows)
        shifted.insert(r >= row ? r + count : r);
    for (int r = row; r < row + count; ++r)
        shifted.insert(r);
    m_untouchedNewRows = std::move(shifted);
    return true;
}

bool SetupTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const QVariant old = data(index, role);
    if (!QSqlTableModel::setData(index, value, role))
        return false;
    // An editor closed without a change gives its value back: that is no typing.
    const bool same = value.isNull() ? old.isNull() : !old.isNull() && value == old;
    if (!same)
        m_untouchedNewRows.erase(index.row());
    return true;
}

bool SetupTableModel::select()
{
    m_untouchedNewRows.clear();
    // Cut off, the driver may have read the columns and not the key: never shown or
    // written without both.
    if (!m_catalogRead)
        return false;
    return Bounded(m_db, database(), [this] { return QSqlTableModel::select(); });
}

bool SetupTableModel::selectRow(int row)
{
    return Bounded(m_db, database(), [this, row] { return QSqlTableModel::selectRow(row); });
}

bool SetupTableModel::updateRowInTable(int row, const QSqlRecord &values)
{
    return Bounded(m_db, database(),
                   [this, row, &values] { return QSqlTableModel::updateRowInTable(row, values); });
}

bool SetupTableModel::insertRowIntoTable(const QSqlRecord &values)
{
    return Bounded(m_db, database(),
                   [this, &values] { return QSqlTableModel::insertRowIntoTable(values); });
}

bool SetupTableModel::deleteRowFromTable(int row)
{
    return Bounded(m_db, database(),
                   [this, row] { return QSqlTableModel::deleteRowFromTable(row); });
}

void SetupTableModel::revertRow(int row)
{
    const int rows = rowCount();
    QSqlTableModel::revertRow(row);
    if (rowCount() == rows) // not a new row: it stays, as read
        return;
    // A reverted new row is gone: the rows below it move up.
    std::set<int> shifted;
    for (const int r : m_untouchedNewRows) {
        if (r != row)
            shifted.insert(r > row ? r - 1 : r);
    }
    m_untouchedNewRows = std::move(shifted);
}

void SetupTableModel::RevertAllRows()
{
    m_untouchedNewRows.clear();
    revertAll();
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
