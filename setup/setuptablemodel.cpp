// The editable grids' table model.
#include "setup/setuptablemodel.h"

#include "engine/db/database.h"
#include "engine/db/dbwork.h"
#include "engine/db/statementdeadline.h"
#include "engine/shared/logwriter.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlIndex>
#include <QSqlRecord>

#include <algorithm>
#include <memory>

namespace hall {

namespace {

// Runs `call` on the model's connection within the deadline of `db`'s short work
// (statementdeadline.h): a server that never answers ends the call and fails it. A call
// that found the connection broken (a session the server ended, whose last words may
// still wait unread; a silent server's socket shut) has a work begun on it, which finds it
// lost as a routine's does: it is opened again off the hall's thread, and the model made
// again on it by its window.
template <typename Call> bool Bounded(Database &db, const QSqlDatabase &conn, Call call)
{
    if (RunBounded(conn, db.Dialect(), db.Limits(false).answer, call))
        return true;
    if (db.Dialect() == SqlDialect::Postgresql &&
        (!conn.isOpen() || ConnectionBroken(conn) || SessionEndedByServer(conn))) {
        const DbWork look(db, "SetupTableModel");
    }
    return false;
}

} // namespace

SetupTableModel::SetupTableModel(Database &db, const QString &table, QString orderBy,
                                 ::QObject *parent)
    : QSqlTableModel(parent, db.Connection()), m_db(db), m_table(table),
      m_orderBy(std::move(orderBy))
{
    setEditStrategy(QSqlTableModel::OnManualSubmit);
    // The driver reads the table's columns and key from the server's catalog.
    m_catalogRead = Bounded(m_db, database(), [this, &table] {
        setTable(database().driver()->escapeIdentifier(table, QSqlDriver::TableName));
        return true;
    });
    if (!m_catalogRead) {
        setLastError(
            QSqlError(QString::fromUtf8(GiveUpText(GiveUp::NoAnswer, m_db.Limits(false).answer)),
                      {}, QSqlError::ConnectionError));
        LogFailure("its columns were not read");
    }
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

bool SetupTableModel::Orphaned() const
{
    return database().connectionName() != m_db.Connection().connectionName();
}

bool SetupTableModel::Edited(int row) const
{
    for (int column = 0; column < columnCount(); ++column) {
        if (isDirty(index(row, column)))
            return true;
    }
    return false;
}

SetupTableModel *SetupTableModel::Remade(::QObject *parent, std::vector<int> &rows) const
{
    auto fresh = std::make_unique<SetupTableModel>(m_db, m_table, m_orderBy);
    fresh->m_newRowValues = m_newRowValues;
    if (!fresh->select())
        return nullptr;
    const QSqlIndex key = primaryKey();
    rows.assign(size_t(std::max(rowCount(), 0)), -1);
    for (int row = 0; row < rowCount(); ++row) {
        // The key as the table held it (empty for a new row); the values with the edits,
        // each edited field marked generated.
        const QSqlRecord keys = primaryValues(row);
        const QSqlRecord values = record(row);
        int target = -1;
        if (key.count() == 1 && !keys.isEmpty() && !keys.isNull(0)) {
            target = fresh->FindRow(key.fieldName(0), ValueInt(keys.value(0), 0));
        } else if (fresh->insertRows(fresh->rowCount(), 1)) {
            target = fresh->rowCount() - 1;
        }
        rows[size_t(row)] = target;
        // A row read and not edited takes what the table holds now.
        if (target < 0 || !Edited(row))
            continue;
        for (int field = 0; field < values.count(); ++field) {
            if (values.isGenerated(field))
                fresh->setData(fresh->index(target, field), values.value(field));
        }
    }
    fresh->setParent(parent);
    return fresh.release();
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
    return Logged(Bounded(m_db, database(), [this] { return QSqlTableModel::select(); }),
                  "its rows were not read");
}

bool SetupTableModel::selectRow(int row)
{
    return Logged(Bounded(m_db, database(), [this, row] { return QSqlTableModel::selectRow(row); }),
                  "a row was not read again");
}

bool SetupTableModel::updateRowInTable(int row, const QSqlRecord &values)
{
    return Logged(
        Bounded(m_db, database(),
                [this, row, &values] { return QSqlTableModel::updateRowInTable(row, values); }),
        "a row was not written");
}

bool SetupTableModel::insertRowIntoTable(const QSqlRecord &values)
{
    return Logged(Bounded(m_db, database(),
                          [this, &values] { return QSqlTableModel::insertRowIntoTable(values); }),
                  "a new row was not written");
}

bool SetupTableModel::deleteRowFromTable(int row)
{
    return Logged(
        Bounded(m_db, database(), [this, row] { return QSqlTableModel::deleteRowFromTable(row); }),
        "a row was not deleted");
}

bool SetupTableModel::Logged(bool ok, const char *what) const
{
    if (!ok)
        LogFailure(what);
    return ok;
}

void SetupTableModel::LogFailure(const char *what) const
{
    // The window's box says what failed and sends the reader here for why.
    AddLog("SetupTableModel \"" + m_table.toUtf8().left(64) + "\": " + what + ": " +
               FailureWords(lastError()).simplified(),
           LogStyle::Error);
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
