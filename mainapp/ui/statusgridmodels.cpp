// The models of the main window's grids.
#include "mainapp/ui/statusgridmodels.h"

#include "mainapp/objectmap.h"

#include <QBrush>
#include <QColor>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>

namespace hall {

namespace {

// The two row styles: "Odd" and "Event" (the even rows; the first row is row 0).
const QColor kOddRows(175, 210, 235);
// Rows 0, 2, 4 and so on take this colour; rows 1, 3 and so on take kOddRows.
const QColor kEvenRows(195, 230, 244);
constexpr int kRowPadding = 6; // pixels above and below the text of a row

// Both models stripe their rows through this, so all the grids alternate the same way.
QVariant RowColour(int row)
{
    return QBrush(row % 2 == 0 ? kEvenRows : kOddRows);
}

// Integer division by the same divisor the map uses; any remainder is dropped.
int Pixels(int twips)
{
    return twips / kMapTwipsPerPixel;
}

const Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
const Qt::Alignment kCentre = Qt::AlignCenter;

} // namespace

StatusGridModel::StatusGridModel(std::vector<StatusGridColumn> columns, ::QObject *parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns))
{
}

// m_maxLines restarts at 1, so an empty set still gives one line. Rows with 1, 3 and 2 lines give
// 3. The reset makes attached views re-read everything.
void StatusGridModel::SetRows(std::vector<StatusRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_maxLines = 1;
    for (const StatusRow &row : m_rows)
        m_maxLines = std::max(m_maxLines, row.lines);
    endResetModel();
}

// A valid parent is a child index; the table is flat, so it has no rows under a cell.
int StatusGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int StatusGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant StatusGridModel::data(const QModelIndex &index, int role) const
{
    // The bounds check comes first, so the row and column indexes below stay inside both vectors.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        const QStringList &cells = m_rows[static_cast<size_t>(index.row())].cells;
        // A row with fewer cells than columns shows empty text in the rest; 5 cells under 7
        // columns leave columns 5 and 6 blank.
        return index.column() < cells.size() ? cells.at(index.column()) : QString();
    }
    case Qt::BackgroundRole:
        return RowColour(index.row());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(m_columns[static_cast<size_t>(index.column())].alignment);
    default:
        return {};
    }
}

QVariant StatusGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display captions come from here; the vertical header gets nothing from the
    // model.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= columnCount())
        return {};
    return m_columns[static_cast<size_t>(section)].caption;
}

// Widths are in twips; SizeGridColumns converts them.
std::vector<StatusGridColumn> QueueGridColumns()
{
    return {
        {QStringLiteral("Q#"), 360, kLeft},          {QStringLiteral("Queue Name"), 3600, kLeft},
        {QStringLiteral("Queue List"), 3600, kLeft}, {QStringLiteral("Total"), 1008, kCentre},
        {QStringLiteral("Current"), 1008, kLeft},    {QStringLiteral("Served"), 1008, kLeft},
        {QStringLiteral("Counters"), 2448, kLeft}};
}

std::vector<StatusGridColumn> CounterGridColumns()
{
    return {{QStringLiteral("No#"), 360, kLeft},
            {QStringLiteral("User Name"), 3600, kLeft},
            {QStringLiteral("Queue List"), 3600, kLeft},
            {QStringLiteral("Current"), 1440, kLeft},
            {QString(), 0, kLeft},
            {QStringLiteral("Served"), 1440, kCentre},
            {QStringLiteral("Services"), 2448, kLeft}};
}

LinkGridModel::LinkGridModel(::QObject *parent) : QAbstractTableModel(parent) {}

// m_filled becomes true on the first SetGrid and stays true.
void LinkGridModel::SetGrid(LinkGridData grid)
{
    beginResetModel();
    m_grid = std::move(grid);
    m_filled = true;
    endResetModel();
}

int LinkGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_grid.serviceIds.size());
}

int LinkGridModel::columnCount(const QModelIndex &parent) const
{
    // One name column plus one check column per object id.
    return parent.isValid() ? 0 : 1 + static_cast<int>(m_grid.objectIds.size());
}

QVariant LinkGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const auto row = static_cast<size_t>(index.row());
    if (role == Qt::BackgroundRole)
        return RowColour(index.row());
    // value() gives an empty string when serviceNames is shorter than the rows.
    if (index.column() == 0)
        return role == Qt::DisplayRole ? m_grid.serviceNames.value(index.row()) : QVariant();
    // ticks is indexed directly, so it needs one row per service id and, in each row, one entry
    // per object id.
    if (role == Qt::CheckStateRole)
        return m_grid.ticks[row][static_cast<size_t>(index.column() - 1)] ? Qt::Checked
                                                                          : Qt::Unchecked;
    return {};
}

bool LinkGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only check-state edits on tick columns are accepted; anything else returns false and leaves
    // the grid unchanged.
    if (!index.isValid() || index.column() == 0 || role != Qt::CheckStateRole ||
        index.row() >= rowCount() || index.column() >= columnCount())
        return false;
    m_grid.ticks[static_cast<size_t>(index.row())][static_cast<size_t>(index.column() - 1)] =
        value.value<Qt::CheckState>() == Qt::Checked;
    // Only the edited cell is reported as changed.
    emit dataChanged(index, index, {role});
    return true;
}

Qt::ItemFlags LinkGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The name column is enabled but has no check box; the user-checkable flag on the other
    // columns is what lets a click reach setData.
    if (index.column() == 0)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
}

QVariant LinkGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= columnCount())
        return {};
    // A caption beyond the captions list comes back empty.
    return section == 0 ? QStringLiteral("Service \\ Counter") : m_grid.captions.value(section - 1);
}

void SizeGridColumns(QTableView *view, const std::vector<StatusGridColumn> &columns)
{
    for (size_t c = 0; c < columns.size(); ++c) {
        const int column = static_cast<int>(c);
        // A width of 0 hides the column; any other width shows it again.
        view->setColumnHidden(column, columns[c].widthTwips == 0);
        // Never narrower than the caption.
        if (columns[c].widthTwips > 0)
            view->setColumnWidth(column,
                                 std::max(Pixels(columns[c].widthTwips),
                                          view->horizontalHeader()->sectionSizeHint(column)));
    }
}

void SizeGridRows(QTableView *view, int lines)
{
    const int line = view->fontMetrics().lineSpacing();
    // The line count is raised to at least 1, so with a line spacing of 16 and 3 lines every row
    // is 16 × 3 + 6 = 54 pixels high.
    view->verticalHeader()->setDefaultSectionSize(line * std::max(lines, 1) + kRowPadding);
}

} // namespace hall
