// Rows read whole, shown as a table.
#include "setup/recordsmodel.h"

namespace hall {

RecordsModel::RecordsModel(QStringList fields, ::QObject *parent)
    : QAbstractTableModel(parent), m_fields(std::move(fields))
{
}

void RecordsModel::SetRows(std::vector<QSqlRecord> rows)
{
    // Bracketing the swap in a reset makes attached views drop every index they hold into the old
    // rows.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

QVariant RecordsModel::Value(int row, const QString &name) const
{
    // The model gives a null value for an out-of-range row. A field name the record lacks also
    // yields an invalid value from QSqlRecord.
    if (row < 0 || row >= rowCount())
        return {};
    return m_rows[static_cast<size_t>(row)].value(name);
}

void RecordsModel::SetWriter(int column, Writer writer)
{
    // A second writer for the same column replaces the first.
    m_writers[column] = std::move(writer);
}

int RecordsModel::rowCount(const QModelIndex &parent) const
{
    // The model is a flat table, so a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int RecordsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_fields.size());
}

QVariant RecordsModel::data(const QModelIndex &index, int role) const
{
    // The model answers only the display and edit roles. Every other role gets an empty value.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return Value(index.row(), m_fields.value(index.column()));
}

bool RecordsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const auto writer = m_writers.find(index.column());
    if (!index.isValid() || role != Qt::EditRole || writer == m_writers.end())
        return false;
    // The writer runs first. Only when it reports success does the cached copy take the value and
    // the change get signalled, so a failed write leaves the shown value as it was.
    if (!writer->second(index.row(), value))
        return false;
    m_rows[static_cast<size_t>(index.row())].setValue(m_fields.value(index.column()), value);
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags RecordsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // A column is editable exactly when a writer is registered for it.
    if (m_writers.count(index.column()) != 0)
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant RecordsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Horizontal headers show the field names. A section past the list gets an empty string.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_fields.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace hall
