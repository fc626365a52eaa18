// Where today's waiting tickets stand in their queues, written to rData so that a restart
// (RestoreTickets) gives back each queue as it stood: the columns of schema script 004.
// A ticket that joins the end of a queue with a new row needs none of them (its place is
// its ID); a pass, a move with the other emergency key and a merge of two services do.
#pragma once

#include <cstdint>
#include <vector>

class QDate;

namespace hall {

class Database;

// Ticket `tickDbId`, passed back into the normal queue of service `queueId` (q_Id; 0 for
// the pseudo-service): its pass count and its place there.
bool TicketSetPlace(Database &db, int32_t tickDbId, int16_t passes, int32_t queueId,
                    double queueOrder);

// Ticket `tickDbId` keeps its own emergency mark `mark` while its row's ticketFlag names the
// other kind of queue (it was moved with "x" or "k").
bool TicketSetMark(Database &db, int32_t tickDbId, bool mark);

struct TicketOrder
{
    int32_t tickDbId = 0;
    double queueOrder = 0;
};

// New places for tickets of one queue, all in one transaction; with `queueId` >= 0 they
// also wait in the queues of that service (q_Id) from now on (a merge).
bool TicketsSetOrder(Database &db, int32_t queueId, const std::vector<TicketOrder> &places);

// The date of the last daily renew as the database keeps it: an invalid date when none is
// stored. False (logged) when it cannot be read.
bool ReadRenewDate(Database &db, QDate &date);
// Stores `date` as the date of the last daily renew. False (logged) on failure.
bool WriteRenewDate(Database &db, const QDate &date);

} // namespace hall
