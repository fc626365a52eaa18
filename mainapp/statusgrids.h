// The texts of the main window's status grids and of its service-counter grid, read from
// the hall's tables. No widgets and no database here: the counters of each service come
// through a callable.
#pragma once

#include "engine/queue/queueobject.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace hall {

struct HallTables;
struct ServiceLinkGrid;

using VniText = std::function<QString(const QByteArray &)>;

// One row of a status grid: its cells, and how many lines its "Queue List" needs (four
// tickets to a line).
struct StatusRow
{
    QStringList cells;
    int lines = 1;
};

// "hh:mm:ss" of a time of day in seconds, rounded to the whole second.
QString SecondsToClockText(float seconds);
// The q_Number of each service counter `q` serves, in its order, joined by ",".
QString CounterServicesText(const HallTables &tables, int16_t q);

// The queue grid: one row per loaded service, columns Q#, Queue Name, Queue List, Total,
// Current, Served, Counters. `counters` gives the counters linked to a service (by q_Id).
inline constexpr int kQueueGridColumns = 7;
std::vector<StatusRow> QueueStatusRows(const HallTables &tables, const VniText &toUnicode,
                                       const std::function<QByteArray(int32_t)> &counters);
// The counter grid: one row per loaded object, the counters (types 0 and 6) in the first
// rows, the rest empty. Columns No#, User Name, Queue List, Current, the current ticket's
// issue time (hidden), Served, Services.
inline constexpr int kCounterGridColumns = 7;
inline constexpr int kCounterIssueTimeColumn = 4;
std::vector<StatusRow> CounterStatusRows(const HallTables &tables, const VniText &toUnicode);

// The service-counter grid: a column per counter, dispenser and networked printer (types
// 0, 1, 5, 6, 7, 9) in table order, a row per service, a tick where the object serves it.
bool IsLinkColumnType(DeviceType type);
// Taken from the tables when the grid is filled, so a rebuild of the tables before
// "Apply" cannot point a column at another object.
struct LinkGridData
{
    std::vector<int32_t> serviceIds;      // q_Id of each row
    QStringList serviceNames;             // q_Name of each row
    std::vector<int32_t> objectIds;       // d_Id of each column
    QStringList captions;                 // d_Number of each column
    std::vector<std::vector<bool>> ticks; // [row][column]
};
LinkGridData ServiceCounterLinks(const HallTables &tables, const VniText &toUnicode);
// The ids the grid's ticks stand for, to be written back.
ServiceLinkGrid LinkGridIds(const LinkGridData &grid);

// The client server's rows of the "Connected Clients" window: each registered slot of
// ClientTable in slot order, with its slot number, its name, its kind ("Terminal" for a
// software counter, "Printer" for a networked printer, "LCD Display" for a main-display PC,
// "Other") and an empty cell.
std::vector<QStringList> ClientListRows(const HallTables &tables, const VniText &toUnicode);

} // namespace hall
