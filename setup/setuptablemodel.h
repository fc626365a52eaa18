// The model of an editable configuration grid: one table, named as the driver quotes it
// (PostgreSQL looks an unquoted name up in lower case), its rows in a fixed order, new
// rows primed with the values a new row of the table takes and their key left to the
// table. Rows are written only by submitAll (the window calls it when the user leaves a
// row), so a row is written whole. It works on the hall's connection, and every call into
// the driver (the catalog read of the table's columns and key, the reads, the writes) has
// the deadline of the database's short work. A call that finds the connection broken (a
// session the server ended) has it opened again off the hall's thread, as a routine's does;
// handed over under a new name, it leaves a model on the old one dead: its window has it
// made again on the new one with its edits not yet written (Remade). Each failure is
// logged with the driver's words, which the window's box sends the reader to.
#pragma once

#include <QSqlTableModel>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace hall {

class Database;

class SetupTableModel : public QSqlTableModel
{
    Q_OBJECT

public:
    // `orderBy` is the ORDER BY clause of the table's rows, keyword included.
    // `db` outlives the model. A catalog read the deadline cut off fails every select.
    SetupTableModel(Database &db, const QString &table, QString orderBy,
                    ::QObject *parent = nullptr);

    // Values every new row starts with (field name, value).
    void SetNewRowValues(std::vector<std::pair<QString, QVariant>> values);
    // The value of field `name` in row `row` (pending edits included).
    QVariant Value(int row, const QString &name) const;
    // The row whose whole-number field `name` holds `key`, -1 when none.
    int FindRow(const QString &name, int32_t key) const;
    // Drops the new rows nobody typed into, so that leaving one writes no empty row.
    void RevertUntouchedNewRows();

    // Whether row `row` holds edits not yet written (a new row always does).
    bool Edited(int row) const;

    // The database whose connection the model works on.
    const Database &Db() const { return m_db; }
    // True when the model was made on a connection the database uses no more (handed over
    // under a new name): every read and write of it fails.
    bool Orphaned() const;
    // A model of the same table, order and new-row values made on the database's
    // connection now, its rows read, with the edits of this one not yet written carried
    // over: each edited field of a row onto the row of the same key, each new row added
    // after the rows read, with what was typed into it. `rows` gets, for each row of this
    // model, its row in the new one (-1: its row was not read again, deleted meanwhile;
    // its edits are gone with it). Null when the rows could not be read; this model then
    // keeps its edits. Rows are never left deleted in a model (the windows delete by
    // statement at once), so there is no pending delete to carry.
    SetupTableModel *Remade(::QObject *parent, std::vector<int> &rows) const;

    bool insertRows(int row, int count, const QModelIndex &parent = {}) override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool select() override;
    bool selectRow(int row) override;
    void revertRow(int row) override;
    // revertAll, forgetting the new rows.
    void RevertAllRows();

protected:
    QString orderByClause() const override;
    bool updateRowInTable(int row, const QSqlRecord &values) override;
    bool insertRowIntoTable(const QSqlRecord &values) override;
    bool deleteRowFromTable(int row) override;

private:
    void OnPrimeInsert(int row, QSqlRecord &record);
    // `ok`; a failure is logged first with `what` and the driver's words (lastError).
    bool Logged(bool ok, const char *what) const;
    void LogFailure(const char *what) const;

    Database &m_db;
    QString m_table; // as given, before the driver quotes it
    QString m_orderBy;
    bool m_catalogRead = false;
    std::vector<std::pair<QString, QVariant>> m_newRowValues;
    std::set<int> m_untouchedNewRows;
};

} // namespace hall
