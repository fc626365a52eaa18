// The tables as the ticket work that waits for the database (PendingWork) leaves them: what
// a start restores while the database still refuses to write the journal of the last run.
// The queues, each counter's current ticket, each main display's information and the next
// numbers are those of the tables with the waiting events on top, so the hall goes on
// being served and no number is issued twice; a ticket whose row waits keeps the
// placeholder of its new-row event (or the ID its row got) and gets its row's ID when the
// work is written (GiveRowIds).
//
// An event changes the row it names as the writer's statement would: a new row waits,
// a call takes it out of its queue and sets its counter and call state, a finish its
// action and time, a pass puts it back with its pass count and place, a place moves it.
#pragma once

#include "engine/db/tickettables.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace hall {

class Database;
class PendingWork;

// Puts the waiting work on the waiting rows `rows` (OpenUnannouncedTickets, in ID order)
// and the highest issued number `highest` (GetMaxTicket of every service): the rows the
// events leave waiting, the stored ones first in ID order, then the new ones in the order
// they were issued; `highest` raised to the new tickets' issued numbers. A called row the
// work names is read. False (logged) when a row could not be read.
bool AddWaitingWork(Database &db, std::vector<RDataRow> &rows, int32_t &highest);

// The highest number and the count of the tickets issued (Flags 0) for service `serviceId`
// (q_Id) in the waiting work: 0 and 0 when there are none.
void WaitingIssued(const PendingWork &pending, int32_t serviceId, int32_t &highest,
                   int32_t &issued);

// The Display.LastInfo the waiting work leaves for unit `dId` (d_Id) into `text`: a
// counter's ticket as its row ID or placeholder ("0" for none), a main display's text.
// False when no waiting event writes it (the tables' LastInfo stands).
bool WaitingLastInfo(const PendingWork &pending, int32_t dId, QByteArray &text);

// Row `ticket` (a row ID, or a placeholder) as the waiting work leaves it into `row`;
// row.ID is 0 when there is none. False (logged) when it could not be read.
bool ReadWaitingRow(Database &db, int32_t ticket, RDataRow &row);

} // namespace hall
