// The table layouts' common part: columns, a list of lines (group headers, rows, group
// footers, totals), cut into pages with the column heads on every page. Cells are made
// only for the lines of the page painted, so a long detail costs little until it is seen.
#pragma once

#include "ticket/ui/reportlayout.h"

#include <QStringList>

#include <map>
#include <vector>

namespace hall {

struct TableColumn
{
    QString header;
    double share = 1; // of the table's width, against the other columns' shares
    Qt::Alignment align = Qt::AlignLeft;
};

enum class LineKind {
    GroupHeader, // one text across the table
    Row,
    GroupFooter, // cells in bold under a rule
    GrandTotal,  // cells in bold under a double rule
    Spacer,
};

struct TableLine
{
    LineKind kind = LineKind::Row;
    int index = 0; // the subclass's own: a row, a group, ...
    int number = 0;
};

class TableLayout : public ReportLayout
{
public:
    using ReportLayout::ReportLayout;

    // The lines of page `page` (from 0), as indexes into the table's lines.
    std::vector<int> PageLines(int page) const;
    const std::vector<TableLine> &Lines() const { return m_lines; }
    // The cells of line `line` as painted (one cell for a group header or a spacer).
    QStringList LineCells(int line) const;

protected:
    // The counter of row `row` of the rows: "Quầy <d_Number> - <d_name>", without the
    // dash and name when it has none.
    QString CounterLabel(int row) const;
    // The label of each service of the rows, by its ServiceId: its name; where two services
    // of the rows share a name, the description in brackets, as the detail's headers show
    // it, and where that does not tell them apart either, " #" and the id, as the charts'
    // bars do.
    std::map<qint64, QString> ServiceLabels() const;
    // Fills the columns and the lines from the current rows.
    virtual void BuildTable(std::vector<TableColumn> &columns, std::vector<TableLine> &lines) = 0;
    virtual QStringList Cells(const TableLine &line) const = 0;

private:
    int LayOut(const QRectF &body) override;
    void PaintBody(QPainter &painter, int page, const QRectF &body) const override;

    std::vector<TableColumn> m_columns;
    std::vector<TableLine> m_lines;
    std::vector<int> m_pageStarts; // the first line of each page
};

} // namespace hall
