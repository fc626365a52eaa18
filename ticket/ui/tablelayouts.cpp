// The detail, totals and monthly table layouts.
#include "ticket/ui/tablelayouts.h"

#include <QDateTime>

#include <algorithm>
#include <map>

namespace hall {

namespace {

// A null value gives an empty cell; otherwise the date and time, with the date as day/month/year
// and a 24-hour clock, or the time alone when withDate is false.
QString TimeText(const QVariant &value, bool withDate)
{
    if (value.isNull())
        return {};
    const QDateTime time = value.toDateTime();
    return time.toString(withDate ? QStringLiteral("dd/MM/yyyy HH:mm:ss")
                                  : QStringLiteral("HH:mm:ss"));
}

// The time from `from` to `to` as "mm:ss", or "h:mm:ss" from an hour on; empty when either
// is missing.
QString DurationText(const QVariant &from, const QVariant &to)
{
    if (from.isNull() || to.isNull())
        return {};
    const qint64 seconds = from.toDateTime().secsTo(to.toDateTime());
    // A finish earlier than its start would give negative seconds; such a pair shows an empty cell
    // instead of a negative duration.
    if (seconds < 0)
        return {};
    // Example: 3725 seconds gives h = 1, m = 62 % 60 = 2 and s = 5, so "1:02:05". 125 seconds
    // gives h = 0, so only "02:05". Hours are never padded.
    const qint64 h = seconds / 3600;
    const qint64 m = seconds / 60 % 60;
    const qint64 s = seconds % 60;
    const QString mmss =
        QStringLiteral("%1:%2").arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    return h > 0 ? QStringLiteral("%1:%2").arg(h).arg(mmss) : mmss;
}

QString TicketsText(qint64 count)
{
    return QStringLiteral("%1 phiếu").arg(count);
}

} // namespace

// --- Detail ---

DetailLayout::DetailLayout(QString templateName, QString heading, bool byService,
                           const UniVniTable &uniVni)
    : TableLayout(std::move(templateName), std::move(heading), uniVni), m_byService(byService)
{
}

// The title comes from the group's first row. By service, it is the service name, followed by the
// description in parentheses when that is not empty. By counter, it is CounterLabel of that row.
QString DetailLayout::GroupTitle(int row) const
{
    const ReportRows &rows = Rows();
    const QVariantList &values = rows.rows[row];
    if (m_byService) {
        QString title = QStringLiteral("Dịch vụ: ") +
                        NameText(values.value(rows.Column(QStringLiteral("q_Name"))));
        const QString description =
            NameText(values.value(rows.Column(QStringLiteral("q_Description"))));
        if (!description.isEmpty())
            title += QStringLiteral(" (") + description + QLatin1Char(')');
        return title;
    }
    return CounterLabel(row);
}

// By service, each ticket line shows its ticket number, counter number and counter name. By
// counter, it shows the service name in their place. The time, duration and vote columns follow in
// both modes.
void DetailLayout::BuildTable(std::vector<TableColumn> &columns, std::vector<TableLine> &lines)
{
    const auto right = Qt::AlignRight;
    columns.push_back({QStringLiteral("STT"), 0.55, right});
    if (m_byService) {
        columns.push_back({QStringLiteral("Số phiếu"), 0.85, right});
        columns.push_back({QStringLiteral("Quầy"), 0.6, right});
        columns.push_back({QStringLiteral("Tên quầy"), 1.7, Qt::AlignLeft});
    } else {
        columns.push_back({QStringLiteral("Dịch vụ"), 2.6, Qt::AlignLeft});
    }
    columns.push_back({QStringLiteral("Giờ lấy số"), 1.75, Qt::AlignLeft});
    columns.push_back({QStringLiteral("Giờ phục vụ"), 1.05, Qt::AlignLeft});
    columns.push_back({QStringLiteral("Giờ kết thúc"), 1.05, Qt::AlignLeft});
    columns.push_back({QStringLiteral("Chờ"), 0.85, right});
    columns.push_back({QStringLiteral("Phục vụ"), 0.85, right});
    columns.push_back({QStringLiteral("Đánh giá"), 1.1, Qt::AlignLeft});

    const ReportRows &rows = Rows();
    const int group =
        rows.Column(m_byService ? QStringLiteral("ServiceId") : QStringLiteral("DisplayId"));
    // Only the entry at each group's first row gets a size; the other entries stay 0. Cells reads
    // the size through the footer's index, which is that first row.
    m_groupSizes.assign(rows.rows.size(), 0);
    const int count = int(rows.rows.size());
    // A group is a run of consecutive rows with an equal ServiceId or DisplayId, so the rows must
    // come sorted by that key, and a key that appears again later starts a second group. Example:
    // keys 7, 7, 9 give a group at 0 of size 2 and a group at 2 of size 1.
    int first = 0;
    while (first < count) {
        const QVariant key = rows.rows[first].value(group);
        int end = first + 1;
        while (end < count && rows.rows[end].value(group) == key)
            ++end;
        m_groupSizes[first] = end - first;
        // Header and footer carry the group's first row; each ticket line carries its own row and
        // a number that starts again at 1 in every group.
        lines.push_back({LineKind::GroupHeader, first, 0});
        for (int r = first; r < end; ++r)
            lines.push_back({LineKind::Row, r, r - first + 1});
        lines.push_back({LineKind::GroupFooter, first, 0});
        // Every group, the last one included, ends with a spacer line before the next group or the
        // grand total.
        lines.push_back({LineKind::Spacer, 0, 0});
        first = end;
    }
    // The grand total carries the number of rows as its index, and Cells prints that index as the
    // ticket count; with no rows, this is the only line and shows 0.
    lines.push_back({LineKind::GrandTotal, count, 0});
}

QStringList DetailLayout::Cells(const TableLine &line) const
{
    const ReportRows &rows = Rows();
    // Grand total and spacer lines read no row. Every other line indexes both the rows and
    // m_groupSizes, so it is checked against the shorter of the two.
    if (line.kind != LineKind::GrandTotal && line.kind != LineKind::Spacer &&
        line.index >= int(std::min(rows.rows.size(), m_groupSizes.size())))
        return {}; // the rows changed since the layout was made
    switch (line.kind) {
    case LineKind::GroupHeader:
        return {GroupTitle(line.index)};
    case LineKind::GroupFooter:
        // The footer's index is the group's first row, the only place its size is stored.
        return {QStringLiteral("Cộng: ") + TicketsText(m_groupSizes[line.index])};
    case LineKind::GrandTotal:
        // Here the index is the count itself, not a row.
        return {QStringLiteral("Tổng cộng: ") + TicketsText(line.index)};
    case LineKind::Spacer:
        return {};
    case LineKind::Row:
        break;
    }
    const QVariantList &v = rows.rows[line.index];
    // Each cell looks its column up by name in the ticket's row.
    auto at = [&](const char *name) { return v.value(rows.Column(QLatin1String(name))); };
    // The first cell is the number within the group, not the row index.
    QStringList cells{QString::number(line.number)};
    if (m_byService) {
        cells << at("TicketNo").toString() << at("d_Number").toString() << NameText(at("d_name"));
    } else {
        cells << NameText(at("q_Name"));
    }
    // Only the time the ticket was taken shows its date. The waiting time runs from taking to
    // serving, and the service time from serving to finishing.
    cells << TimeText(at("DateTime"), true) << TimeText(at("DateTimeServ"), false)
          << TimeText(at("DateTimeFinish"), false)
          << DurationText(at("DateTime"), at("DateTimeServ"))
          << DurationText(at("DateTimeServ"), at("DateTimeFinish")) << at("Vote").toString();
    return cells;
}

// --- Totals ---

TotalLayout::TotalLayout(QString templateName, QString heading, bool byService,
                         const UniVniTable &uniVni)
    : TableLayout(std::move(templateName), std::move(heading), uniVni), m_byService(byService)
{
}

// By service, the label is looked up by ServiceId in m_serviceLabels, which BuildTable fills
// before it calls Label. An id missing from the map gives an empty label.
QString TotalLayout::Label(int row) const
{
    const ReportRows &rows = Rows();
    const QVariantList &v = rows.rows[row];
    if (m_byService) {
        const auto label =
            m_serviceLabels.find(v.value(rows.Column(QStringLiteral("ServiceId"))).toLongLong());
        return label != m_serviceLabels.end() ? label->second : QString();
    }
    return CounterLabel(row);
}

void TotalLayout::BuildTable(std::vector<TableColumn> &columns, std::vector<TableLine> &lines)
{
    columns.push_back({QStringLiteral("STT"), 0.6, Qt::AlignRight});
    columns.push_back(
        {m_byService ? QStringLiteral("Dịch vụ") : QStringLiteral("Quầy"), 5, Qt::AlignLeft});
    columns.push_back({QStringLiteral("Số phiếu"), 1.4, Qt::AlignRight});

    // Every build starts from empty sums, so building again does not add to the sums of the
    // previous build.
    m_days.clear();
    m_daySums.clear();
    m_periodSums.clear();
    m_total = 0;
    // The labels are read before the rows are walked, because Label reads them when a service
    // first appears.
    if (m_byService)
        m_serviceLabels = ServiceLabels();
    const ReportRows &rows = Rows();
    const int day = rows.Column(QStringLiteral("mDay"));
    const int id =
        rows.Column(m_byService ? QStringLiteral("ServiceId") : QStringLiteral("DisplayId"));
    const int quantity = rows.Column(QStringLiteral("Quantity"));
    // The period's sums in the order each service or counter first appears on a day: the
    // rows come by day, then by id or number.
    std::map<qint64, int> sumIndex;
    const int count = int(rows.rows.size());
    int first = 0;
    // Each run of rows with an equal mDay date forms one day block. The block's header and footer
    // carry its position in m_days, which is the current size before the date is pushed.
    while (first < count) {
        const QDate date = rows.rows[first].value(day).toDate();
        int end = first;
        qint64 daySum = 0;
        const int dayIndex = int(m_days.size());
        lines.push_back({LineKind::GroupHeader, dayIndex, 0});
        while (end < count && rows.rows[end].value(day).toDate() == date) {
            const qint64 n = rows.rows[end].value(quantity).toLongLong();
            daySum += n;
            const qint64 key = rows.rows[end].value(id).toLongLong();
            // emplace inserts only the first time an id is seen. Example: day 1 has ids 5 and 3,
            // and day 2 has ids 3 and 8. The period sums are then ordered 5, 3, 8, and the sum for
            // 3 adds the quantities of both days.
            auto [it, added] = sumIndex.emplace(key, int(m_periodSums.size()));
            if (added)
                m_periodSums.push_back({Label(end), 0});
            m_periodSums[it->second].quantity += n;
            // A day line carries its row index and a number that starts again at 1 each day.
            lines.push_back({LineKind::Row, end, end - first + 1});
            ++end;
        }
        m_days.push_back(date);
        m_daySums.push_back(daySum);
        m_total += daySum;
        lines.push_back({LineKind::GroupFooter, dayIndex, 0});
        lines.push_back({LineKind::Spacer, 0, 0});
        first = end;
    }
    // An index of -1 marks the period block's header, apart from the headers of the days, which
    // start at 0.
    lines.push_back({LineKind::GroupHeader, -1, 0});
    for (int i = 0; i < int(m_periodSums.size()); ++i)
        lines.push_back({LineKind::Row, -1 - i, i + 1});
    lines.push_back({LineKind::GrandTotal, 0, 0});
}

QStringList TotalLayout::Cells(const TableLine &line) const
{
    switch (line.kind) {
    case LineKind::GroupHeader:
        // A negative index is the header of the period block; a day header's index points into
        // m_days.
        if (line.index < 0)
            return {m_byService ? QStringLiteral("Cả kỳ, theo dịch vụ")
                                : QStringLiteral("Cả kỳ, theo quầy")};
        return {QStringLiteral("Ngày ") +
                m_days[line.index].toString(QStringLiteral("dd/MM/yyyy"))};
    case LineKind::GroupFooter:
        return {QString(), QStringLiteral("Cộng ngày"), QString::number(m_daySums[line.index])};
    case LineKind::GrandTotal:
        return {QString(), QStringLiteral("Tổng cộng"), QString::number(m_total)};
    case LineKind::Spacer:
        return {};
    case LineKind::Row:
        break;
    }
    // The index is turned back into a position the same way: index -3 gives m_periodSums[2].
    if (line.index < 0) {
        const Sum &sum = m_periodSums[-1 - line.index];
        return {QString::number(line.number), sum.label, QString::number(sum.quantity)};
    }
    const ReportRows &rows = Rows();
    if (line.index >= int(rows.rows.size()))
        return {}; // the rows changed since the layout was made
    // The quantity is shown as its stored value turned to text.
    return {QString::number(line.number), Label(line.index),
            rows.rows[line.index].value(rows.Column(QStringLiteral("Quantity"))).toString()};
}

// --- Monthly ---

MonthlyLayout::MonthlyLayout(QString templateName, QString heading, bool byService,
                             const UniVniTable &uniVni)
    : TableLayout(std::move(templateName), std::move(heading), uniVni), m_byService(byService)
{
}

void MonthlyLayout::BuildTable(std::vector<TableColumn> &columns, std::vector<TableLine> &lines)
{
    m_lines.clear();
    m_months.clear();
    // The sum line keeps a fixed label, and all its counts start from zero on every build.
    m_sums = Line{QStringLiteral("Tổng cộng"), {}};
    const ReportRows &rows = Rows();
    const int label =
        rows.Column(m_byService ? QStringLiteral("q_Name") : QStringLiteral("d_Number"));
    const int id =
        rows.Column(m_byService ? QStringLiteral("ServiceId") : QStringLiteral("DisplayId"));
    const int month = rows.Column(QStringLiteral("mDate"));
    const int quantity = rows.Column(QStringLiteral("Quantity"));
    // Rows come by service or counter, then month; equal names of two services stay apart,
    // as lines and by their labels.
    const std::map<qint64, QString> serviceLabels =
        m_byService ? ServiceLabels() : std::map<qint64, QString>();
    std::array<bool, 13> seen{};
    QVariant lastId;
    for (const QVariantList &v : rows.rows) {
        // A new line starts whenever the id differs from the previous row's, so the rows must come
        // grouped by id.
        if (m_lines.empty() || v.value(id) != lastId) {
            lastId = v.value(id);
            // By service, the label comes from ServiceLabels by id; by counter, it is the text of
            // d_Number.
            m_lines.push_back({m_byService ? serviceLabels.at(v.value(id).toLongLong())
                                           : v.value(label).toString(),
                               {}});
        }
        const int m = v.value(month).toInt();
        // A row whose month is outside 1 to 12 still opens its line, but it adds nothing to the
        // counts.
        if (m < 1 || m > 12)
            continue;
        const qint64 n = v.value(quantity).toLongLong();
        // Index 0 of each line and of the sums collects the total over all months, and Cells
        // prints it as the last column.
        m_lines.back().counts[m] += n;
        m_sums.counts[m] += n;
        m_sums.counts[0] += n;
        m_lines.back().counts[0] += n;
        seen[m] = true;
    }
    // One month asked for shows one column; a year shows all twelve.
    for (int m = 1; m <= 12; ++m) {
        if (seen[m])
            m_months.push_back(m);
    }
    if (m_months.size() > 1) {
        m_months.clear();
        for (int m = 1; m <= 12; ++m)
            m_months.push_back(m);
    }

    // Narrow enough a label that twelve months and the sum keep "Tháng 12" whole.
    columns.push_back(
        {m_byService ? QStringLiteral("Dịch vụ") : QStringLiteral("Quầy"), 1.6, Qt::AlignLeft});
    // One column is added per month in m_months, and Cells emits its cells in the same order.
    for (int m : m_months)
        columns.push_back({QStringLiteral("Tháng %1").arg(m), 1, Qt::AlignRight});
    columns.push_back({QStringLiteral("Cộng"), 1, Qt::AlignRight});

    // Each line carries its position in m_lines. The grand total's index of -1 selects m_sums in
    // Cells.
    for (int i = 0; i < int(m_lines.size()); ++i)
        lines.push_back({LineKind::Row, i, i + 1});
    lines.push_back({LineKind::GrandTotal, -1, 0});
}

QStringList MonthlyLayout::Cells(const TableLine &line) const
{
    if (line.kind != LineKind::Row && line.kind != LineKind::GrandTotal)
        return {};
    // Only Row and GrandTotal lines are built, so every other kind of line gets no cells.
    const Line &source = line.index < 0 ? m_sums : m_lines[line.index];
    QStringList cells{source.label};
    for (int m : m_months)
        cells << (source.counts[m] != 0 ? QString::number(source.counts[m]) : QString());
    cells << QString::number(source.counts[0]);
    return cells;
}

} // namespace hall
