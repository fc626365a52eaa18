// The texts of the status grids and the service-counter grid.
#include "mainapp/statusgrids.h"

#include "engine/db/servicelinks.h"
#include "engine/queue/halltables.h"

#include <algorithm>
#include <cmath>

namespace hall {

namespace {

// How many tickets count as one line of a "Queue List" cell; it only sets a row's height through
// QueueLines.
constexpr int kTicketsPerLine = 4;
// Shown in a Current cell when there is no ticket, and in the counter grid's issue-time cell when
// the counter serves none.
const QString kNotAvailable = QStringLiteral("N/A");

// Pads to at least two characters, then keeps the last two: 5 gives "05", 42 gives "42", 123 gives
// "23".
QString TwoDigits(long value)
{
    return QString::number(value).rightJustified(2, QLatin1Char('0')).right(2);
}

// The emergency tickets with their marks, then the normal ones, each ring's text on a line
// of its own ("5*, 9*, 12*," and "7, 8,").
QString QueueListText(const TicketRing &emergency, const TicketRing &normal)
{
    // The emergency ring is listed with its marks (true) before the normal ring, and the two byte
    // texts are read as Latin-1.
    QString text = QString::fromLatin1(RingTicketListText(emergency, true) +
                                       RingTicketListText(normal, false));
    // Any CRLF line ends become plain newlines, so the cell breaks its lines on "\n" alone.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // One trailing newline is dropped, so the last ring leaves no empty last line in the cell.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

int QueueLines(const TicketRing &emergency, const TicketRing &normal)
{
    // Both rings are counted together, and integer division adds one line: 0 or 3 tickets give 1
    // line, 4 give 2, 9 give 3.
    return (normal.Count + emergency.Count) / kTicketsPerLine + 1;
}

QString TicketOrNone(int16_t ticketNo)
{
    // A ticket number of 0 or below means no ticket.
    return ticketNo > 0 ? QString::number(ticketNo) : kNotAvailable;
}

} // namespace

QString SecondsToClockText(float seconds)
{
    // Rounds to the nearest whole second first. For example, 3725.6 becomes 3726, which shows as
    // "01:02:06". From 100 hours on, TwoDigits keeps only the last two digits of the hours.
    const long whole = std::lround(std::nearbyint(seconds));
    return TwoDigits(whole / 3600) + QLatin1Char(':') + TwoDigits(whole % 3600 / 60) +
           QLatin1Char(':') + TwoDigits(whole % 60);
}

QString CounterServicesText(const HallTables &tables, int16_t q)
{
    // An index that IsLoadedObject rejects gives an empty string, not an error.
    if (!IsLoadedObject(tables, q))
        return {};
    const hall::QObject &object = tables.QObjects[q];
    QStringList numbers;
    // Stops at SvcCount or kMaxServiceLinks, whichever is smaller. Each SvcList entry is an index
    // into QServices.
    for (int16_t k = 0; k < object.SvcCount && k < kMaxServiceLinks; ++k)
        numbers.append(QString::number(tables.QServices[object.SvcList[k]].q_Number));
    return numbers.join(QLatin1Char(','));
}

std::vector<StatusRow> QueueStatusRows(const HallTables &tables, const VniText &toUnicode,
                                       const std::function<QByteArray(int32_t)> &counters)
{
    std::vector<StatusRow> rows;
    // One row per service, up to the smaller of ServiceCount and kServiceSlots, in table order.
    for (int16_t i = 0; i < tables.ServiceCount && i < kServiceSlots; ++i) {
        const QService &s = tables.QServices[i];
        StatusRow row;
        // The seven cells follow kQueueGridColumns' order. An empty `counters` callable leaves the
        // Counters cell empty.
        row.cells = {QString::number(s.q_Number),
                     toUnicode(s.q_Name),
                     QueueListText(s.EmergencyQ, s.NormalQ),
                     QString::number(s.IssuedCount),
                     TicketOrNone(s.CurTicket.TicketNo),
                     QString::number(s.CountTicketServ),
                     QString::fromLatin1(counters ? counters(s.q_Id) : QByteArray())};
        row.lines = QueueLines(s.EmergencyQ, s.NormalQ);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<StatusRow> CounterStatusRows(const HallTables &tables, const VniText &toUnicode)
{
    // Every loaded object gets a row of kCounterGridColumns empty cells first, so rows that no
    // counter fills stay blank at the bottom.
    std::vector<StatusRow> rows(static_cast<size_t>(LoadedObjectCount(tables)));
    for (StatusRow &row : rows) {
        for (int c = 0; c < kCounterGridColumns; ++c)
            row.cells.append(QString());
    }
    // `r` counts the rows filled so far. Counters take the rows from the top in table order: with
    // 5 loaded objects of which 3 are counters, rows 0 to 2 are filled and rows 3 and 4 stay
    // blank.
    size_t r = 0;
    for (int16_t i = 0; i < LoadedObjectCount(tables); ++i) {
        const hall::QObject &o = tables.QObjects[i];
        if (!IsCounterType(o.d_Type))
            continue;
        // The issue time is shown only while the counter holds a ticket; otherwise the cell shows
        // N/A.
        const bool serving = o.CurTicket.TicketNo > 0;
        StatusRow &row = rows[r++];
        row.cells = {QString::number(o.d_Number),
                     toUnicode(o.d_name),
                     QueueListText(o.EmergencyQ, o.NormalQ),
                     TicketOrNone(o.CurTicket.TicketNo),
                     serving ? SecondsToClockText(o.CurTicket.IssueTime) : kNotAvailable,
                     QString::number(o.CountServed),
                     CounterServicesText(tables, i)};
        row.lines = QueueLines(o.EmergencyQ, o.NormalQ);
    }
    return rows;
}

bool IsLinkColumnType(DeviceType type)
{
    return IsCounterType(type) || IsDispenserType(type) || type == DeviceType::NetPrinterSilent ||
           type == DeviceType::NetPrinter;
}

LinkGridData ServiceCounterLinks(const HallTables &tables, const VniText &toUnicode)
{
    LinkGridData grid;
    // Rows are the services, clipped to kServiceSlots.
    const int16_t services = std::min<int16_t>(tables.ServiceCount, kServiceSlots);
    for (int16_t s = 0; s < services; ++s) {
        grid.serviceIds.push_back(tables.QServices[s].q_Id);
        grid.serviceNames.append(toUnicode(tables.QServices[s].q_Name));
    }
    // One empty row per service; the columns are added below, one object at a time.
    grid.ticks.assign(static_cast<size_t>(services), {});
    for (int16_t i = 0; i < LoadedObjectCount(tables); ++i) {
        const hall::QObject &o = tables.QObjects[i];
        if (!IsLinkColumnType(o.d_Type))
            continue;
        grid.objectIds.push_back(o.d_id);
        grid.captions.append(QString::number(o.d_Number));
        // Every row gets a false cell for the new column, so all rows keep the same length.
        for (auto &row : grid.ticks)
            row.push_back(false);
        // Only links to a service within the row count are ticked, in the newest column. For
        // example, with 3 services, an object linked to services 0 and 2 gets the column true,
        // false, true.
        for (int16_t k = 0; k < o.SvcCount && k < kMaxServiceLinks; ++k) {
            if (o.SvcList[k] < services)
                grid.ticks[o.SvcList[k]].back() = true;
        }
    }
    return grid;
}

ServiceLinkGrid LinkGridIds(const LinkGridData &grid)
{
    ServiceLinkGrid ids;
    ids.serviceIds = grid.serviceIds;
    ids.objectIds = grid.objectIds;
    // Both loops stop at the shorter of ticks and ids, so every pair has both a service id and an
    // object id. The pairs come row by row, then column by column.
    for (size_t s = 0; s < grid.ticks.size() && s < grid.serviceIds.size(); ++s) {
        for (size_t c = 0; c < grid.ticks[s].size() && c < grid.objectIds.size(); ++c) {
            if (grid.ticks[s][c])
                ids.ticked.emplace_back(grid.serviceIds[s], grid.objectIds[c]);
        }
    }
    return ids;
}

std::vector<QStringList> ClientListRows(const HallTables &tables, const VniText &toUnicode)
{
    std::vector<QStringList> rows;
    // Slots are read from 1 up to kClientSlots inclusive; slot 0 is never read.
    for (int slot = 1; slot <= kClientSlots; ++slot) {
        const ClientSlot &client = tables.ClientTable[slot];
        if (!client.Registered)
            continue;
        // Any type not named in the switch keeps "Other".
        QString kind = QStringLiteral("Other");
        switch (static_cast<DeviceType>(client.Type)) {
        case DeviceType::NetCounter:
            kind = QStringLiteral("Terminal");
            break;
        case DeviceType::NetPrinterSilent:
        case DeviceType::NetPrinter:
            kind = QStringLiteral("Printer");
            break;
        case DeviceType::NetMainDisplay:
            kind = QStringLiteral("LCD Display");
            break;
        default:
            break;
        }
        // Four cells: slot number, name, kind and an empty last cell.
        rows.push_back({QString::number(slot), toUnicode(client.Name), kind, QString()});
    }
    return rows;
}

} // namespace hall
