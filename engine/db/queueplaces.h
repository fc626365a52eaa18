// Where today's waiting tickets stand in their queues, written to rData so that a restart
// (RestoreTickets) gives back each queue as it stood: the columns of schema script 007.
// A ticket that joins the end of a queue with a new row needs none of them (its place is
// its ID); a pass, a move with the other emergency key and a merge of two services do.
// The engine records them as ticket events (engine/qman/ticketrecords.h), so they wait
// with the rest of the ticket work while the database cannot write. Also the stored
// date of the last daily renew.
#pragma once

#include <cstdint>

class QDate;

namespace hall {

class Database;
class DbWork;

// The statement that moves waiting ticket `tickDbId` to place `queueOrder` (0: its ID),
// in the queues of service `queueId` (q_Id) when that is >= 0 (a merge), run in a work of
// the caller's (the writer of the ticket work, PendingWork). Returns the rows changed (0:
// no such row), -1 on failure. A pass writes its place with TicketSetWaiting's statement.
int MarkTicketPlace(DbWork &work, int32_t tickDbId, double queueOrder, int32_t queueId);

// The date of the last daily renew as the database keeps it: an invalid date when none is
// stored. False (logged) when it cannot be read.
bool ReadRenewDate(Database &db, QDate &date);
// Stores `date` as the date of the last daily renew. False (logged) on failure.
bool WriteRenewDate(Database &db, const QDate &date);
// WriteRenewDate's statement inside `work` (the ticket store's, with the renew's archive).
void WriteRenewDate(DbWork &work, const QDate &date);

} // namespace hall
