// Table pages: fixed line heights, so the cut into pages needs no font and no device.
#include "ticket/ui/tablelayout.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <optional>

namespace hall {

namespace {

constexpr int kTextFont = 30;
// LayOut takes this band off each page's body, so every page keeps room for the column heads.
constexpr double kHeadHeight = 60;
constexpr double kCellPadding = 12;

// The heights are fixed, so LayOut's page cut and PaintBody's painting agree without measuring any
// text. A value outside the switch gets a row's height.
double LineHeight(LineKind kind)
{
    switch (kind) {
    case LineKind::GroupHeader:
        return 58;
    case LineKind::Row:
        return 46;
    case LineKind::GroupFooter:
        return 50;
    case LineKind::GrandTotal:
        return 60;
    case LineKind::Spacer:
        return 25;
    }
    return 46;
}

// Paints a page's table into its body: the columns share the width by their shares.
class TablePainter
{
public:
    // Nothing when the columns have no width to share.
    static std::optional<TablePainter>
    Make(QPainter &painter, const std::vector<TableColumn> &columns, const QRectF &body)
    {
        // Only the ratio of the shares matters: 1, 2, 1 and 2, 4, 2 give the same table. An empty
        // or all-zero column list yields no painter.
        double total = 0;
        for (const TableColumn &column : columns)
            total += column.share;
        if (total <= 0)
            return std::nullopt;
        return TablePainter(painter, columns, body, total);
    }

    // The column heads at the body's top; the top of the first line below them.
    double PaintHeads(const QStringList &heads)
    {
        const double y = m_body.top();
        m_painter.fillRect(QRectF(m_body.left(), y, m_body.width(), kHeadHeight),
                           QColor(0xdd, 0xe4, 0xee));
        m_painter.setPen(m_strong);
        Rule(y);
        Rule(y + kHeadHeight);
        m_painter.setPen(Qt::black);
        DrawCells(heads, y, kHeadHeight, true);
        return y + kHeadHeight;
    }

    void PaintGroupHeader(const QString &text, double y, double height)
    {
        // The top 6 units stay blank as a gap above the shaded band; the text spans the whole
        // table, elided to that width.
        m_painter.fillRect(QRectF(m_body.left(), y + 6, m_body.width(), height - 6),
                           QColor(0xf0, 0xf0, 0xf0));
        m_painter.setPen(Qt::black);
        m_painter.setFont(m_bold);
        const QRectF cell(m_body.left() + kCellPadding, y + 6, m_body.width() - 2 * kCellPadding,
                          height - 6);
        m_painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter,
                           m_boldMetrics.elidedText(text, Qt::ElideRight, cell.width()));
    }

    void PaintRow(const QStringList &cells, double y, double height)
    {
        m_painter.setPen(Qt::black);
        DrawCells(cells, y, height, false);
        // Each row ends on a thin light rule along its bottom edge.
        m_painter.setPen(QPen(QColor(0xd0, 0xd0, 0xd0), 1));
        Rule(y + height);
    }

    // A group's total under a rule, or the grand total under two strong ones.
    void PaintTotal(const QStringList &cells, bool grand, double y, double height)
    {
        m_painter.setPen(grand ? m_strong : m_rule);
        Rule(y + 4);
        if (grand)
            Rule(y + 12);
        m_painter.setPen(Qt::black);
        // The text starts 8 units down, below the first rule.
        const QRectF area(m_body.left(), y + 8, m_body.width(), height - 8);
        // Unlike DrawCells, this single text is not elided.
        if (cells.size() == 1) {
            // One text: the sum, across the table and flush right.
            m_painter.setFont(m_bold);
            m_painter.drawText(area.adjusted(kCellPadding, 0, -kCellPadding, 0),
                               Qt::AlignRight | Qt::AlignVCenter, cells[0]);
        } else {
            DrawCells(cells, area.top(), area.height(), true);
        }
    }

private:
    TablePainter(QPainter &painter, const std::vector<TableColumn> &columns, const QRectF &body,
                 double total)
        : m_painter(painter), m_columns(columns), m_body(body), m_plain(ReportFont(kTextFont)),
          m_bold(ReportFont(kTextFont, true)), m_plainMetrics(m_plain), m_boldMetrics(m_bold)
    {
        // The columns sit side by side from the left edge: shares 1, 2, 1 on a body 800 wide give
        // widths 200, 400, 200 at offsets 0, 200 and 600.
        double x = body.left();
        for (const TableColumn &column : columns) {
            const double width = body.width() * column.share / total;
            m_lefts.push_back(x);
            m_widths.push_back(width);
            x += width;
        }
    }

    // A line across the body at `y`, in the current pen.
    void Rule(double y)
    {
        m_painter.drawLine(QPointF(m_body.left(), y), QPointF(m_body.right(), y));
    }

    // Each cell in its column's box, elided to it.
    void DrawCells(const QStringList &cells, double top, double height, bool isBold)
    {
        m_painter.setFont(isBold ? m_bold : m_plain);
        const QFontMetricsF &metrics = isBold ? m_boldMetrics : m_plainMetrics;
        // Cells past the last column are dropped, and columns past the last cell stay empty. The
        // 12-unit padding on each side leaves a 200-wide column a 176-wide text box.
        for (int c = 0; c < int(m_columns.size()) && c < cells.size(); ++c) {
            const QRectF cell(m_lefts[c] + kCellPadding, top, m_widths[c] - 2 * kCellPadding,
                              height);
            m_painter.drawText(cell, int(m_columns[c].align | Qt::AlignVCenter),
                               metrics.elidedText(cells[c], Qt::ElideRight, cell.width()));
        }
    }

    QPainter &m_painter;
    // A reference to the layout's columns, so the painter must not outlive them; PaintBody keeps
    // it local.
    const std::vector<TableColumn> &m_columns;
    QRectF m_body;
    QFont m_plain;
    QFont m_bold;
    QFontMetricsF m_plainMetrics;
    QFontMetricsF m_boldMetrics;
    QPen m_rule{QColor(0x80, 0x80, 0x80), 1.5};
    QPen m_strong{Qt::black, 3};
    std::vector<double> m_lefts;
    std::vector<double> m_widths;
};

} // namespace

int TableLayout::LayOut(const QRectF &body)
{
    // Everything is rebuilt each time, so a new body size or new rows give a fresh cut.
    m_columns.clear();
    m_lines.clear();
    m_pageStarts.clear();
    BuildTable(m_columns, m_lines);

    // The lines of each page share what the heads leave: a body 1000 high gives 940, which holds
    // 20 rows of 46 (920); the 21st would need 966 and so opens page 2.
    const double room = body.height() - kHeadHeight;
    m_pageStarts.push_back(0);
    double used = 0;
    for (int i = 0; i < int(m_lines.size()); ++i) {
        const double height = LineHeight(m_lines[i].kind);
        // A group header goes to the next page with the line after it.
        double needed = height;
        // A header is kept with the line after it: with 850 used, a header followed by a row needs
        // 58 + 46 = 104, and 954 > 940 moves it to a new page even though 908 would fit.
        if (m_lines[i].kind == LineKind::GroupHeader && i + 1 < int(m_lines.size()))
            needed += LineHeight(m_lines[i + 1].kind);
        // Checking used > 0 keeps a line taller than the room on the current page instead of
        // opening empty pages.
        if (used > 0 && used + needed > room) {
            m_pageStarts.push_back(i);
            used = 0;
        }
        // A page never starts with a gap.
        if (used == 0 && m_lines[i].kind == LineKind::Spacer && i > 0)
            continue;
        used += height;
    }
    return int(m_pageStarts.size());
}

std::vector<int> TableLayout::PageLines(int page) const
{
    std::vector<int> lines;
    // An out-of-range page gives an empty list. Each page runs up to the next page's start, or to
    // the last line.
    if (page < 0 || page >= int(m_pageStarts.size()))
        return lines;
    const int end =
        page + 1 < int(m_pageStarts.size()) ? m_pageStarts[page + 1] : int(m_lines.size());
    for (int i = m_pageStarts[page]; i < end; ++i) {
        // This mirrors LayOut: a spacer that opens any page but the first is left out, so the
        // painted heights match the ones the cut counted.
        if (i == m_pageStarts[page] && i > 0 && m_lines[i].kind == LineKind::Spacer)
            continue;
        lines.push_back(i);
    }
    return lines;
}

QString TableLayout::CounterLabel(int row) const
{
    const ReportRows &rows = Rows();
    // `row` must be a valid index of rows.rows. A value missing from the row reads as QVariant's
    // default, so the number shows as 0.
    const QVariantList &values = rows.rows[row];
    const QString counter = QStringLiteral("Quầy %1").arg(
        values.value(rows.Column(QStringLiteral("d_Number"))).toLongLong());
    const QString name = NameText(values.value(rows.Column(QStringLiteral("d_name"))));
    return name.isEmpty() ? counter : counter + QStringLiteral(" - ") + name;
}

std::map<qint64, QString> TableLayout::ServiceLabels() const
{
    const ReportRows &rows = Rows();
    const int id = rows.Column(QStringLiteral("ServiceId"));
    const int name = rows.Column(QStringLiteral("q_Name"));
    const int description = rows.Column(QStringLiteral("q_Description"));
    std::map<qint64, QString> labels;
    std::map<qint64, QString> descriptions;
    for (const QVariantList &v : rows.rows) {
        const qint64 key = v.value(id).toLongLong();
        // emplace keeps only the first row of each ServiceId, so a service's name and description
        // come from that row.
        if (labels.emplace(key, NameText(v.value(name))).second)
            descriptions.emplace(key, NameText(v.value(description)));
    }
    // Counts how many services carry each label. It is run again after the first pass, because
    // adding descriptions changes which labels clash.
    auto shared = [&labels] {
        std::map<QString, int> uses;
        for (const auto &[key, label] : labels)
            ++uses[label];
        return uses;
    };
    std::map<QString, int> uses = shared();
    for (auto &[key, label] : labels) {
        if (uses[label] > 1 && !descriptions[key].isEmpty())
            label += QStringLiteral(" (") + descriptions[key] + QLatin1Char(')');
    }
    uses = shared();
    // Example: ids 3 and 5, both named Cash with description A, become "Cash (A)" in the first
    // pass, still clash, and end as "Cash (A) #3" and "Cash (A) #5". A nameless service gets just
    // the suffix.
    for (auto &[key, label] : labels) {
        if (uses[label] > 1 || label.isEmpty())
            label += QStringLiteral(" #%1").arg(key);
    }
    return labels;
}

QStringList TableLayout::LineCells(int line) const
{
    // An out-of-range line gives no cells rather than reaching the subclass's Cells.
    if (line < 0 || line >= int(m_lines.size()))
        return {};
    return Cells(m_lines[line]);
}

void TableLayout::PaintBody(QPainter &painter, int page, const QRectF &body) const
{
    std::optional<TablePainter> table = TablePainter::Make(painter, m_columns, body);
    // Without a painter the body stays blank, heads included.
    if (!table)
        return;
    QStringList heads;
    for (const TableColumn &column : m_columns)
        heads << column.header;
    double y = table->PaintHeads(heads);
    // Cells is called only for this page's lines.
    for (int index : PageLines(page)) {
        const TableLine &line = m_lines[index];
        const double height = LineHeight(line.kind);
        switch (line.kind) {
        case LineKind::GroupHeader:
            table->PaintGroupHeader(Cells(line).value(0), y, height);
            break;
        case LineKind::Row:
            table->PaintRow(Cells(line), y, height);
            break;
        case LineKind::GroupFooter:
        case LineKind::GrandTotal:
            table->PaintTotal(Cells(line), line.kind == LineKind::GrandTotal, y, height);
            break;
        case LineKind::Spacer:
            // A spacer paints nothing, but y still advances by its 25.
            break;
        }
        y += height;
    }
}

} // namespace hall
