// The four ticket-event routines the engine records every ticket through. Each runs one
// transaction with bound values and takes the moment of the event from the database's
// Clock. A failure is rolled back and logged; the engine goes on with its memory.
// (The five other procedures the database once carried were never called and are not here.)
#pragma once

#include <QByteArray>
#include <QDateTime>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hall {

class Database;
class DbWork;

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

// Where a passed ticket waits again (the columns of schema script 007): how often it was
// passed, the q_Id of the service whose normal queue holds it and its place there (0: its
// ID). A queueId below 0 leaves the three columns as they are.
struct TicketPlace
{
    int16_t passes = 0;
    int32_t queueId = -1;
    double order = 0;
};

// Ticket `tickDbId`, passed, waits in its queue again: Announced 0, so a restart puts it
// back (RestoreTickets), with `place`. Its call time, its pass time (DateTimeFinish) and
// its Action (passed) stay as the reports read them.
bool TicketSetWaiting(Database &db, int32_t tickDbId, const TicketPlace &place = {});

// Records the last status a unit reported (table DisplayStatus; the program never reads
// it back).
bool DisplaySetInfo(Database &db, int32_t dId, int16_t status, int32_t value1, int32_t value2);

// The statements of the routines above, run in a work of the caller's with the moment
// `when` given: the writer of the ticket work that waited for the database (PendingWork)
// stores many events in one work with the times they happened. A failed statement spoils
// the work. InsertTicketRow returns the new row's ID (0 on failure); the updates return
// the rows changed (0: no such row), -1 on failure. `mark` is the ticket's own emergency
// mark when it waits in a queue of the other kind (ticketMark; -1: none, as its flag).
int32_t InsertTicketRow(DbWork &work, const QDateTime &when, int16_t ticketNo, int16_t serviceId,
                        int16_t counterId, const QByteArray &ticketChain, int16_t flags,
                        bool emergency, int16_t mark = -1);
// The values of one new row, as InsertTicketRow takes them.
struct TicketRowValues
{
    QDateTime when;
    int16_t ticketNo = 0;
    int16_t serviceId = 0;
    int16_t counterId = 0;
    QByteArray chain;
    int16_t flags = 0;
    bool emergency = false;
    int16_t mark = -1;
};
// How many rows of `valuesARow` bound values one statement of many rows takes, at most
// `most`. For a driver with named placeholders of its own (SQLite) Qt names each "?", and
// SQLite's parser looks every name up among those before it: there a statement costs the
// square of its values, and a few dozen rows to a statement cost least. A server
// (PostgreSQL) takes `most`, each statement costing a round trip.
size_t RowsAStatement(DbWork &work, size_t valuesARow, size_t most);
// Adds `rows` as InsertTicketRow does, many to a statement; `ids` gets their IDs in the order
// of `rows`. False on failure (the work is spoilt).
bool InsertTicketRows(DbWork &work, const std::vector<TicketRowValues> &rows,
                      std::vector<int32_t> &ids);
// The IDs of the rows InsertTicketRow added with the values of each of `rows` (a write
// whose commit was cut off, or a journal read again, may have stored them), many rows at
// once, a bounded number of them to a statement: `ids[i]` gets those of `rows[i]`, oldest
// first. Only what a row never changes afterwards is compared: its number, service, flags,
// time, chain and emergency flag (not its counter, which a call writes, nor its mark).
// False on failure (the work is spoilt).
bool FindTicketRowsOf(DbWork &work, const std::vector<TicketRowValues> &rows,
                      std::vector<std::vector<int32_t>> &ids);
int MarkTicketAnnounced(DbWork &work, const QDateTime &when, int32_t tickDbId, int16_t counterId,
                        int16_t callState);
int MarkTicketFinished(DbWork &work, const QDateTime &when, int32_t tickDbId, int16_t act);
int MarkTicketWaiting(DbWork &work, int32_t tickDbId, const TicketPlace &place = {});
// The last status of a unit as DisplaySetInfo stores it, reported at `when`.
struct UnitStatusRow
{
    int32_t dId = 0;
    int16_t status = 0;
    int32_t value1 = 0;
    int32_t value2 = 0;
    QDateTime when;
};
// Stores `rows` (one per unit) as DisplaySetInfo does, many to a statement. False on failure
// (the work is spoilt).
bool WriteUnitStatuses(DbWork &work, const std::vector<UnitStatusRow> &rows);

} // namespace hall
