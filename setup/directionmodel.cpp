// The direction matrix as a table.
#include "setup/directionmodel.h"

#include "engine/db/dbwork.h"
#include "engine/vni/univni.h"
#include "setup/gridproxy.h"

namespace hall {

namespace {

// Column 0 holds the row's name, so counter column c of the matrix is model column c + 1; data and
// setData undo this with index.column() - 1.
constexpr int kNameColumn = 0;
// setData refuses any code above this, so a cell only ever holds 0 to 4, the codes DirectionNames
// gives names for.
constexpr int kLastDirection = 4; // "Down"

} // namespace

void DirectionMatrixModel::SetMatrix(DirectionMatrix matrix)
{
    // The reset tells attached views and proxies that both the row and column counts may change,
    // so they rebuild rather than keep the old sizes.
    beginResetModel();
    m_matrix = std::move(matrix);
    endResetModel();
}

int DirectionMatrixModel::rowCount(const QModelIndex &parent) const
{
    // Rows are counted from rowNames, so cells must hold as many rows; the closing row counts like
    // any other.
    return parent.isValid() ? 0 : static_cast<int>(m_matrix.rowNames.size());
}

int DirectionMatrixModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1 + static_cast<int>(m_matrix.counterIds.size());
}

QVariant DirectionMatrixModel::data(const QModelIndex &index, int role) const
{
    // These bounds checks keep the cells lookups below in range, even for an index made against an
    // earlier, larger matrix.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount() ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    if (index.column() == kNameColumn)
        return BytesValue(m_matrix.rowNames[index.row()]);
    // For example, model column 3 returns cells[row][2], the third counter's code as a plain
    // number; GridProxy turns that number into its name.
    return m_matrix.cells[index.row()][index.column() - 1];
}

bool DirectionMatrixModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.column() == kNameColumn ||
        index.row() >= rowCount() || index.column() >= columnCount())
        return false;
    bool ok = false;
    const int code = value.toInt(&ok);
    // A value that is not a number, or a number such as 5 or -1, leaves the cell as it was and
    // returns false.
    if (!ok || code < 0 || code > kLastDirection)
        return false;
    m_matrix.cells[index.row()][index.column() - 1] = static_cast<int16_t>(code);
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags DirectionMatrixModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only the code cells can be edited; the name column is selectable but read-only.
    return index.column() == kNameColumn ? flags : flags | Qt::ItemIsEditable;
}

void DescribeDirectionGrid(GridProxy &proxy, const DirectionMatrixModel &model,
                           const UniVniTable &uniVni)
{
    GridColumn names;
    names.caption = directiontext::kNameColumn;
    names.kind = GridColumn::Kind::VniText;
    names.shaded = true;
    proxy.SetColumn(kNameColumn, names);
    const DirectionMatrix &matrix = model.Matrix();
    // Proxy column c + 1 gets counter c's name as its caption, matching the model's layout of one
    // column per counter after the names.
    for (size_t c = 0; c < matrix.counterIds.size(); ++c) {
        GridColumn direction;
        direction.caption = VniToUnicode(uniVni, matrix.counterNames[c]);
        direction.kind = GridColumn::Kind::Choice;
        direction.editable = true;
        direction.centred = true;
        direction.choices = DirectionNames();
        proxy.SetColumn(static_cast<int>(c) + 1, std::move(direction));
    }
}

} // namespace hall
