// The new day's hall, built in memory by the daily renew: the hall as it stands without
// what the renew archives (the old day's queues, current tickets, counts and series), with
// the configuration it already holds. Nothing here reads the database, so a renew never
// holds the bus for it; the archive itself is ticket work (RecordRenew), stored by the writer
// in its order.
#pragma once

#include <QDateTime>

#include <vector>

namespace hall {

struct QueueEngine;
struct RDataRow;

// Leaves in the tables only the tickets of `dayRows` (the rows of the new day as the tables
// and the waiting work will hold them): the queues and current tickets of services and
// counters keep those and drop the rest; the announcements waiting and every main display's
// information start empty; the day's counts and each service's next number are those of
// `dayRows` (the series goes on past their highest issued number, else starts again),
// every service may issue again, and GlobalTicketNo goes on past the highest issued number.
// A series the hall `running` ran into the new day keeps its value where it is further (a
// number printed and not reported yet); a start's series are the old day's tables', which
// say nothing of the new day. Then the "tables rebuilt" hook.
void StartNewDay(QueueEngine &e, const std::vector<RDataRow> &dayRows, bool running);

// The rows the day that began at `dayStart` holds so far, from the events this run recorded
// (QueueEngine::dayEvents): the tickets issued at or after it and not stamped after
// `renewedAt` (the renew that ends the day, made now: a later stamp is a fast clock's, on a
// ticket of the day that ends), nor recorded before the verdict of a wrong clock on the renew
// before (RecordWrongClock: that clock stamped them), as their later events left them.
std::vector<RDataRow> RecordedDayRows(const QueueEngine &e, const QDateTime &dayStart,
                                      const QDateTime &renewedAt);

} // namespace hall
