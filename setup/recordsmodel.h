// A table over rows read whole from the database (copies), its columns named by field. A
// column becomes editable with a writer that stores the new value; the copy takes the
// value only when the writer succeeds.
#pragma once

#include <QAbstractTableModel>
#include <QSqlRecord>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

namespace hall {

class RecordsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit RecordsModel(QStringList fields, ::QObject *parent = nullptr);

    // Replaces the rows (a reset of the model).
    void SetRows(std::vector<QSqlRecord> rows);
    void Clear() { SetRows({}); }

    // The column of field `name`, -1 when none.
    int fieldIndex(const QString &name) const { return static_cast<int>(m_fields.indexOf(name)); }
    // Field `name` of row `row`; a null value when either is out of range.
    QVariant Value(int row, const QString &name) const;

    // Stores `value` for `row` (the database routine of the column); true when stored.
    using Writer = std::function<bool(int row, const QVariant &value)>;
    void SetWriter(int column, Writer writer);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QStringList m_fields;
    std::vector<QSqlRecord> m_rows;
    std::map<int, Writer> m_writers;
};

} // namespace hall
