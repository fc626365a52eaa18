// The models of the main window's grids: the queue and counter status grids (rows of
// texts, alternating row colours, one row height for all) and the service-counter grid
// (check boxes, services down, counters across).
#pragma once

#include "mainapp/statusgrids.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

class QTableView;

namespace hall {

// One column of a status grid: caption, width in twips, alignment.
struct StatusGridColumn
{
    QString caption;
    int widthTwips = 0; // 0: hidden
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

class StatusGridModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    StatusGridModel(std::vector<StatusGridColumn> columns, ::QObject *parent = nullptr);

    // Shows `rows`; the view's row height follows the highest line count.
    void SetRows(std::vector<StatusRow> rows);
    int MaxLines() const { return m_maxLines; }
    const std::vector<StatusGridColumn> &Columns() const { return m_columns; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<StatusGridColumn> m_columns;
    std::vector<StatusRow> m_rows;
    int m_maxLines = 1;
};

// The columns of the queue grid (TDBGrid1) and the counter grid (TDBGrid2).
std::vector<StatusGridColumn> QueueGridColumns();
std::vector<StatusGridColumn> CounterGridColumns();

// The service-counter grid: column 0 the service names, then a check box per counter.
class LinkGridModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit LinkGridModel(::QObject *parent = nullptr);

    void SetGrid(LinkGridData grid);
    const LinkGridData &Grid() const { return m_grid; }
    // Whether the grid was ever filled ("Apply" before that does nothing).
    bool Filled() const { return m_filled; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    LinkGridData m_grid;
    bool m_filled = false;
};

// The column widths (twips) and row heights of a grid's view: one height for every row,
// the single line's height times `lines`.
void SizeGridColumns(QTableView *view, const std::vector<StatusGridColumn> &columns);
void SizeGridRows(QTableView *view, int lines);
inline constexpr int kLinkNameTwips = 2000;
inline constexpr int kLinkColumnTwips = 800;

} // namespace hall
