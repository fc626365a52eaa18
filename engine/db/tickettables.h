// Routines over the ticket tables as wholes: the daily archive, the reset's empty, the
// counts and highest numbers that seed the number series, the waiting tickets and the
// display messages.
#pragma once

#include <QByteArray>
#include <QDateTime>

#include <cstdint>
#include <functional>
#include <vector>

namespace hall {

class Database;
class DbWork;

// One rData row as the ticket restore reads it; null columns read as 0, false or empty.
struct RDataRow
{
    int32_t ID = 0;
    int16_t TicketNo = 0;
    int32_t ServiceId = 0;
    int32_t DisplayId = 0;
    QDateTime DateTime; // invalid when null
    int16_t Flags = 0;
    bool ticketFlag = false;
    QByteArray ticketChain;
    int16_t Announced = 0;    // 1: called and not back in a queue
    QDateTime DateTimeServ;   // when it was called; invalid when null
    int16_t Call = 0;         // 1: called by its number
    int16_t Action = 0;       // how it was finished; 2 or 6: passed back into its queue
    QDateTime DateTimeFinish; // when; invalid when null
    // Where it waits (schema script 007): times passed; its place in its queue (0 when null:
    // its ID); the q_Id of the service whose queue it waits in (-1 when null: as its row
    // says); its own emergency mark (-1 when null: as ticketFlag).
    int16_t Passes = 0;
    double QueueOrder = 0;
    int32_t QueueId = -1;
    int16_t ticketMark = -1;
};

// Moves every rData row to qData, empties rData, clears every Display LastInfo and lets
// every service issue again, all in one transaction: on failure nothing has changed
// (logged), and a later run moves each row exactly once. With `before` valid (the end of
// the day renewed) only the rows issued before that moment move, and a counter's LastInfo
// that names a row left in rData (a ticket of the new day it serves) stays: run again with
// the same moment it moves nothing more. With `renewedAt` valid too (the moment the renew
// ran) the rows stamped after it move as well: stored before the renew, they were stamped by
// a clock that was fast (tomorrow's time), and belong to the day that ends. The numbers offered to
// units stay (TicketOffer): a unit holds its number into the next day.
bool ArchiveTickets(Database &db, const QDateTime &before = {}, const QDateTime &renewedAt = {});
// ArchiveTickets' statements inside `work` (the ticket store's, which runs a renew's archive
// in the order of the ticket work). With `before` valid and `storedThrough` 0 or more, the
// rows with an ID up to it move as well, whatever their times.
void ArchiveTicketRows(DbWork &work, const QDateTime &before, const QDateTime &renewedAt = {},
                       int32_t storedThrough = -1);

// The renew's statements inside `work` (the ticket store's, in the order of the ticket
// work): the highest rData ID stored so far read, ArchiveTicketRows with `end` and
// `renewedAt` (the moment the renew ran; invalid when not known), and the renew recorded
// with `end` and that ID (WriteRenewRecord). Rows stored after it have higher IDs: the next
// day's, whatever their times say. Of those stored before it only the rows issued from `end`
// up to the renew stay (the new day's, issued before a check noticed its end), but for those
// stored under a wrong clock: when the renew before was found made under one, the rows stored
// before that verdict (RenewRecord::wrongClockLastId) move too, whatever their times.
void RenewTicketRows(DbWork &work, const QDateTime &end, const QDateTime &renewedAt = {});

// Inside `work` (the ticket store's): moves to qData the rData rows issued before `before`
// with an ID above `above` (every row with -1): work of an earlier day stored after the
// renew that ended it (a stop's spill that a later start took) joins its day's archive.
// `moved` how many.
void ArchiveEarlierRows(DbWork &work, const QDateTime &before, int32_t above, int &moved);

// Inside `work` (the ticket store's): moves the rData rows of `ids` to qData as the renew's
// archive moves a row, and empties a counter's LastInfo that names one; `moved` how many
// moved. A ticket of an ended day stored after its day's renew joins that day's archive.
void ArchiveRowsOf(DbWork &work, const std::vector<int32_t> &ids, int &moved);

// Whether rData holds rows issued before `before` with an ID above `above` (-1: any), in
// `any`; one read. False (logged) when it could not be read.
bool EarlierRowsStored(Database &db, const QDateTime &before, int32_t above, bool &any);

// Inside `work` (the ticket store's): deletes the archived tickets issued before `before`
// (the archive's auto-delete, OldArchiveEnd).
void DeleteArchivedRows(DbWork &work, const QDateTime &before);

// Moves the rData rows issued before `before` into qData in one transaction of the
// connection's own, when a read finds any; `moved` how many. The program moves an earlier
// day's rows as ticket work instead (ArchiveEarlierRows); tests set tables up with it.
bool ArchiveTicketsBefore(Database &db, const QDateTime &before, int &moved);

// Empties rData and every Display LastInfo without archiving (system reset). The numbers
// offered to units stay (TicketOffer): the units hold them across the reset.
bool ClearTickets(Database &db);
// ClearTickets' statements inside `work` (the ticket store's, which runs the reset's clear
// in the order of the ticket work).
void ClearTicketRows(DbWork &work);

// Turns a message's VNI text into the bytes a counter display shows.
using VniToDevice = std::function<QByteArray(const QByteArray &vni)>;

// The text of message `id` converted by `toDevice`; empty when there is no such message
// or it cannot be read.
QByteArray GetMessageText(Database &db, int16_t id, const VniToDevice &toDevice);

// Today's tickets waiting in a queue (not yet called, or passed back into their queue),
// in ID order (the order they were recorded); those with counter `displayId` only, or all
// with -1. False (logged) on failure.
bool OpenUnannouncedTickets(Database &db, int32_t displayId, std::vector<RDataRow> &rows);

// Every rData row issued at or after `from` (and not after `until` when that is valid), in
// ID order. False (logged) on failure.
bool ReadTicketsFrom(Database &db, const QDateTime &from, std::vector<RDataRow> &rows,
                     const QDateTime &until = {});

// The rData row with this ID into `row`; row.ID is 0 when there is none. False (logged,
// `row` reset) when it could not be read.
bool ReadTicketRow(Database &db, int32_t id, RDataRow &row);

// Highest number / number of tickets issued today (Flags 0) by service `serviceId`, or by
// all services with 0, in `result` (0 when there is none). False (logged, `result`
// untouched) when the query fails: a caller must not take that for "no ticket yet", or it
// would issue the day's numbers a second time.
bool GetMaxTicket(Database &db, int32_t serviceId, int32_t &result);
bool GetTicketCount(Database &db, int32_t serviceId, int32_t &result);

} // namespace hall
