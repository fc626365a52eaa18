// Table pages: fixed line heights, so the cut into pages needs no font and no device.
#include "ticket/ui/tablelayout.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace hall {

namespace {

constexpr int kTextFont = 30;
constexpr double kHeadHeight = 60;
constexpr double kCellPadding = 12;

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

} // namespace

int TableLayout::LayOut(const QRectF &body)
{
    m_columns.clear();
    m_lines.clear();
    m_pageStarts.clear();
    BuildTable(m_columns, m_lines);

    const double room = body.height() - kHeadHeight;
    m_pageStarts.push_back(0);
    double used = 0;
    for (int i = 0; i < int(m_lines.size()); ++i) {
        const double height = LineHeight(m_lines[i].kind);
        // A group header goes to the next page with the line after it.
        double needed = height;
        if (m_lines[i].kind == LineKind::GroupHeader && i + 1 < int(m_lines.size()))
            needed += LineHeight(m_lines[i + 1].kind);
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
    if (page < 0 || page >= int(m_pageStarts.size()))
        return lines;
    const int end =
        page + 1 < int(m_pageStarts.size()) ? m_pageStarts[page + 1] : int(m_lines.size());
    for (int i = m_pageStarts[page]; i < end; ++i) {
        if (i == m_pageStarts[page] && i > 0 && m_lines[i].kind == LineKind::Spacer)
            continue;
        lines.push_back(i);
    }
    return lines;
}

QString TableLayout::CounterLabel(int row) const
{
    const ReportRows &rows = Rows();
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
        if (labels.emplace(key, NameText(v.value(name))).second)
            descriptions.emplace(key, NameText(v.value(description)));
    }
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
    for (auto &[key, label] : labels) {
        if (uses[label] > 1 || label.isEmpty())
            label += QStringLiteral(" #%1").arg(key);
    }
    return labels;
}

QStringList TableLayout::LineCells(int line) const
{
    if (line < 0 || line >= int(m_lines.size()))
        return {};
    return Cells(m_lines[line]);
}

void TableLayout::PaintBody(QPainter &painter, int page, const QRectF &body) const
{
    double total = 0;
    for (const TableColumn &column : m_columns)
        total += column.share;
    if (total <= 0)
        return;
    std::vector<double> lefts;
    std::vector<double> widths;
    double x = body.left();
    for (const TableColumn &column : m_columns) {
        const double width = body.width() * column.share / total;
        lefts.push_back(x);
        widths.push_back(width);
        x += width;
    }

    const QFont plain = ReportFont(kTextFont);
    const QFont bold = ReportFont(kTextFont, true);
    const QFontMetricsF plainMetrics(plain);
    const QFontMetricsF boldMetrics(bold);
    const QPen rule(QColor(0x80, 0x80, 0x80), 1.5);
    const QPen strong(Qt::black, 3);

    auto drawCells = [&](const QStringList &cells, double top, double height, bool isBold) {
        painter.setFont(isBold ? bold : plain);
        const QFontMetricsF &metrics = isBold ? boldMetrics : plainMetrics;
        for (int c = 0; c < int(m_columns.size()) && c < cells.size(); ++c) {
            const QRectF cell(lefts[c] + kCellPadding, top, widths[c] - 2 * kCellPadding, height);
            painter.drawText(cell, int(m_columns[c].align | Qt::AlignVCenter),
                             metrics.elidedText(cells[c], Qt::ElideRight, cell.width()));
        }
    };

    // Column heads.
    double y = body.top();
    painter.fillRect(QRectF(body.left(), y, body.width(), kHeadHeight), QColor(0xdd, 0xe4, 0xee));
    painter.setPen(strong);
    painter.drawLine(QPointF(body.left(), y), QPointF(body.right(), y));
    painter.drawLine(QPointF(body.left(), y + kHeadHeight), QPointF(body.right(), y + kHeadHeight));
    painter.setPen(Qt::black);
    QStringList heads;
    for (const TableColumn &column : m_columns)
        heads << column.header;
    drawCells(heads, y, kHeadHeight, true);
    y += kHeadHeight;

    for (int index : PageLines(page)) {
        const TableLine &line = m_lines[index];
        const double height = LineHeight(line.kind);
        switch (line.kind) {
        case LineKind::GroupHeader: {
            painter.fillRect(QRectF(body.left(), y + 6, body.width(), height - 6),
                             QColor(0xf0, 0xf0, 0xf0));
            painter.setPen(Qt::black);
            painter.setFont(bold);
            const QRectF cell(body.left() + kCellPadding, y + 6, body.width() - 2 * kCellPadding,
                              height - 6);
            painter.drawText(
                cell, Qt::AlignLeft | Qt::AlignVCenter,
                boldMetrics.elidedText(Cells(line).value(0), Qt::ElideRight, cell.width()));
            break;
        }
        case LineKind::Row:
            painter.setPen(Qt::black);
            drawCells(Cells(line), y, height, false);
            painter.setPen(QPen(QColor(0xd0, 0xd0, 0xd0), 1));
            painter.drawLine(QPointF(body.left(), y + height), QPointF(body.right(), y + height));
            break;
        case LineKind::GroupFooter:
        case LineKind::GrandTotal: {
            const bool grand = line.kind == LineKind::GrandTotal;
            painter.setPen(grand ? strong : rule);
            painter.drawLine(QPointF(body.left(), y + 4), QPointF(body.right(), y + 4));
            if (grand)
                painter.drawLine(QPointF(body.left(), y + 12), QPointF(body.right(), y + 12));
            painter.setPen(Qt::black);
            const QStringList cells = Cells(line);
            const QRectF area(body.left(), y + 8, body.width(), height - 8);
            if (cells.size() == 1) {
                // One text: the sum, across the table and flush right.
                painter.setFont(bold);
                painter.drawText(area.adjusted(kCellPadding, 0, -kCellPadding, 0),
                                 Qt::AlignRight | Qt::AlignVCenter, cells[0]);
            } else {
                drawCells(cells, area.top(), area.height(), true);
            }
            break;
        }
        case LineKind::Spacer:
            break;
        }
        y += height;
    }
}

} // namespace hall
