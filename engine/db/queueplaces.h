// Where today's waiting tickets stand in their queues, written to rData so that a restart
// (RestoreTickets) gives back each queue as it stood: the columns of schema script 007.
// A ticket that joins the end of a queue with a new row needs none of them (its place is
// its ID); a pass, a move with the other emergency key and a merge of two services do.
// The engine records them as ticket events (engine/qman/ticketrecords.h), so they wait
// with the rest of the ticket work while the database cannot write. Also the stored
// date of the last daily renew.
#pragma once

#include <QDate>
#include <QDateTime>

#include <cstdint>

namespace hall {

class Database;
class DbWork;

// The statement that moves waiting ticket `tickDbId` to place `queueOrder` (0: its ID),
// in the queues of service `queueId` (q_Id) when that is >= 0 (a merge), run in a work of
// the caller's (the writer of the ticket work, PendingWork). Returns the rows changed (0:
// no such row), -1 on failure. A pass writes its place with TicketSetWaiting's statement.
int MarkTicketPlace(DbWork &work, int32_t tickDbId, double queueOrder, int32_t queueId);

// The last daily renew as the database keeps it: its date (invalid when none is stored);
// the moment its day ended and the highest rData ID stored before its archive, as the
// renew recorded them (`end` invalid and `lastId` -1 for a date written without them); the
// moment the hall noticed it was made under a wrong clock (invalid when it did not) and the
// highest rData ID stored then (-1 with no verdict, or one stored before it was recorded):
// the rows up to it were stored under that clock, and the renew that ends the day takes them
// as its day's.
struct RenewRecord
{
    QDate date;
    QDateTime end;
    int32_t lastId = -1;
    QDateTime wrongClockSeen;
    int32_t wrongClockLastId = -1;
};

// The last renew's record; false (logged) when it cannot be read.
bool ReadRenewRecord(Database &db, RenewRecord &record);
// Its date alone (ReadRenewRecord's).
bool ReadRenewDate(Database &db, QDate &date);
// Stores `date` as the date of the last daily renew, with no moment. False (logged) on
// failure.
bool WriteRenewDate(Database &db, const QDate &date);
// Records inside `work` (the ticket store's, with the renew's archive) the renew of the day
// that ended at `end`, which archived the rows stored up to ID `lastId`: its date is the
// date of `end`; no wrong clock is known of it.
void WriteRenewRecord(DbWork &work, const QDateTime &end, int32_t lastId);
// Records inside `work` (the ticket store's, in the order of the ticket work) that the renew
// recorded last was made under a wrong clock, noticed at `seen`, with the highest rData ID
// stored so far (RenewRecord::wrongClockLastId).
void WriteWrongClockSeen(DbWork &work, const QDateTime &seen);
// Inside `work`: the highest rData ID stored when the verdict of a wrong clock on the renew
// recorded last was written (RenewRecord::wrongClockLastId); -1 with none (a failed read is
// the work's failure).
int32_t ReadWrongClockLastId(DbWork &work);

} // namespace hall
