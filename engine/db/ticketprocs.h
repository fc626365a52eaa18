// The four ticket-event routines the engine records every ticket through. Each runs one
// transaction with bound values and takes the moment of the event from the database's
// Clock. A failure is rolled back and logged; the engine goes on with its memory.
// (The five other procedures the database once carried were never called and are not here.)
#pragma once

#include <QByteArray>

#include <cstdint>

namespace hall {

class Database;

// Adds today's row of a ticket to rData (Announced 0, Action 0, no call time) and returns
// its ID, the ticket's TicketDBID; 0 when the row could not be added (logged). A chain
// longer than the column holds is stored cut after its last whole item (logged).
int32_t AddTicket(Database &db, int16_t ticketNo, int16_t serviceId, int16_t counterId,
                  int32_t userId, const QByteArray &ticketChain, int16_t flags, bool emergency);

// Marks ticket `tickDbId` as called at counter `counterId` (d_Id): Announced 1, DisplayId,
// DateTimeServ = now, Call = callState. False when nothing was marked (logged).
bool TicketSetAnnounced(Database &db, int32_t tickDbId, int16_t counterId, int16_t userId,
                        int32_t serviceId, int16_t callState);

// Stores the finish of ticket `tickDbId`: DateTimeFinish = now, Action = act.
bool TicketSetFinish(Database &db, int32_t tickDbId, int16_t act);

// Ticket `tickDbId`, passed, waits in its queue again: Announced 0, so a restart puts it
// back (RestoreTickets). Its call time, its pass time (DateTimeFinish) and its Action
// (passed) stay as the reports read them.
bool TicketSetWaiting(Database &db, int32_t tickDbId);

// Records the last status a unit reported (table DisplayStatus; the program never reads
// it back).
bool DisplaySetInfo(Database &db, int32_t dId, int16_t status, int32_t value1, int32_t value2);

} // namespace hall
