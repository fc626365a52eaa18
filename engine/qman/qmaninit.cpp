// Building the engine from the database, and the restore after a restart.
#include "engine/qman/qmaninit.h"

#include "engine/db/database.h"
#include "engine/db/dbwork.h"
#include "engine/db/lastinfo.h"
#include "engine/db/loaders.h"
#include "engine/db/queueplaces.h"
#include "engine/db/tickettables.h"
#include "engine/journal/pendingview.h"
#include "engine/journal/pendingwork.h"
#include "engine/qman/counterkeys.h"
#include "engine/qman/engine.h"
#include "engine/qman/newday.h"
#include "engine/qman/queueplaces.h"
#include "engine/qman/renew.h"
#include "engine/qman/ticketissue.h"
#include "engine/qman/ticketrecords.h"
#include "engine/queue/halltables.h"
#include "engine/queue/hubtable.h"
#include "engine/queue/infotable.h"
#include "engine/queue/ringmoves.h"
#include "engine/queue/runstate.h"
#include "engine/queue/tablelookups.h"
#include "engine/queue/ticketnumbers.h"
#include "engine/shared/clock.h"
#include "engine/shared/convert.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/programprofile.h"
#include "engine/shared/systemoptions.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <vector>

namespace hall {

namespace {

constexpr int kChainItem = 1 + 2; // ";NN"
constexpr int16_t kFlagsIssued = 0;
constexpr int16_t kFlagsTransferred = 1;
constexpr int16_t kFlagsNumberInNoQueue = 2;
constexpr int16_t kCalledByNumber = 1;

bool HasInfoTable(const hall::QObject &object)
{
    return (object.d_Type == DeviceType::BusMainDisplay ||
            object.d_Type == DeviceType::NetMainDisplay) &&
           object.InfTbl;
}

TicketRing &Ring(TicketRing &normal, TicketRing &emergency, bool isEmergency)
{
    return isEmergency ? emergency : normal;
}

// The configuration program's restore: the row's own ServiceId (its first slot when no
// loaded service has it), the counter the row names, else the service's queues or its route
// target's; no route chain is kept.
void RestoreRowByService(HallTables &tables, const ProgramProfile &profile, const RDataRow &row)
{
    TicketItem item;
    item.TicketNo = row.TicketNo;
    item.TicketDBID = row.ID;
    item.IssueTime = TimeToSeconds(row.DateTime);
    item.Emergency = row.ticketFlag;
    const int16_t found = FindServiceById(tables, row.ServiceId);
    item.SvcIdx = found == -1 ? profile.NoServiceSlot() : found;
    const int16_t counter = row.DisplayId != 0 ? FindQObjectById(tables, row.DisplayId) : -1;
    if (counter >= 0 && counter < tables.QObjectCount) {
        hall::QObject &object = tables.QObjects[counter];
        if (RingEnqueue(item, Ring(object.NormalQ, object.EmergencyQ, item.Emergency)))
            return;
        AddLog("Lost Ticket, no buffer!", LogStyle::Error);
    }
    int16_t s = item.SvcIdx;
    if (tables.QServices[s].q_route != 0)
        s = ServiceIndexByNumber(tables, tables.QServices[s].q_route, profile.NoServiceSlot());
    QService &queue = tables.QServices[s];
    if (!RingEnqueue(item, Ring(queue.NormalQ, queue.EmergencyQ, item.Emergency)))
        AddLog("Lost Ticket, no buffer!", LogStyle::Error);
}

bool IsPassed(const RDataRow &row)
{
    return row.Action == kPassed || row.Action == kPassed + kByNumberAction;
}

// The ticket of a row as the running engine held it.
TicketItem RowItem(const RDataRow &row)
{
    TicketItem item;
    item.TicketNo = row.TicketNo;
    item.TicketDBID = row.ID;
    item.Chain = row.ticketChain.mid(kChainItem);
    item.Emergency = row.ticketMark >= 0 ? row.ticketMark != 0 : row.ticketFlag;
    item.Passes = static_cast<uint8_t>(std::clamp<int16_t>(row.Passes, 0, 255));
    item.QueueOrder = row.QueueOrder;
    // A passed ticket waits again since its pass; a number called from no queue never
    // joined one.
    if (IsPassed(row))
        item.IssueTime = TimeToSeconds(row.DateTimeFinish);
    else if (row.Flags != kFlagsNumberInNoQueue)
        item.IssueTime = TimeToSeconds(row.DateTime);
    return item;
}

// The service of a row's ticket (its SvcIdx), for a row that is not a transfer to a counter:
// a number called in no queue belongs to the service of the counter that called it (the
// row names none); an issued or routed ticket to the service its chain starts with; one
// transferred to a routed service to the route target, where it was queued.
int16_t RowService(HallTables &tables, const RDataRow &row)
{
    if (row.Flags == kFlagsNumberInNoQueue) {
        const int16_t q = FindQObjectById(tables, row.DisplayId);
        const int16_t s = q >= 0 && q < tables.QObjectCount ? tables.QObjects[q].ServiceIdx : -1;
        return s >= 0 && s < tables.ServiceCount ? s : kUnknownServiceIdx;
    }
    int16_t s = ServiceIndexByNumber(tables, ChainHop(row.ticketChain));
    if (row.Flags == kFlagsTransferred && tables.QServices[s].q_route != 0)
        s = ServiceIndexByNumber(tables, tables.QServices[s].q_route);
    return s;
}

// The service of a passed ticket that waits again in the queue its pass put it back to
// (QueueId, which a merge of that service moves on to the service it went into): the
// ticket of that service, but for a routed service's ticket, which waits in its route
// target's queue as its own service's ticket. A ticket transferred to a routed service
// (its chain names the service keyed) became the route target's; one transferred to a
// counter (its chain names the counter) stayed its own service's.
int16_t PassedRowService(const HallTables &tables, const RDataRow &row)
{
    const int16_t queue = ServiceIndexById(tables, row.QueueId);
    const int16_t own = FindServiceById(tables, row.ServiceId);
    if (own < 0 || own == queue || tables.QServices[own].q_route == 0 ||
        CountingService(tables, own, row.Flags) != queue)
        return queue;
    const bool toService = row.Flags == kFlagsTransferred &&
                           ChainHop(row.ticketChain) == tables.QServices[own].q_Number;
    return toService ? queue : own;
}

// The service of a ticket that was called at counter `dId` (its row's DisplayId now): a
// passed one's is the one it waits for again (PassedRowService); a number called in no
// queue is the counter's own service's, a ticket transferred to a service (its chain names
// the service, not this counter) the one it was queued in, every other the row's own
// service.
int16_t CalledRowService(HallTables &tables, const RDataRow &row, int32_t dId)
{
    if (IsPassed(row) && row.QueueId >= 0)
        return PassedRowService(tables, row);
    const int16_t q = FindQObjectById(tables, dId);
    const bool toThisCounter = row.Flags == kFlagsTransferred && q >= 0 &&
                               ChainHop(row.ticketChain) == tables.QObjects[q].d_Number;
    if (row.Flags == kFlagsNumberInNoQueue || (row.Flags == kFlagsTransferred && !toThisCounter))
        return RowService(tables, row);
    return ServiceIndexById(tables, row.ServiceId);
}

// One waiting ticket and the ring it waited in.
struct Placed
{
    TicketRing *ring = nullptr;
    TicketRing *ifFull = nullptr; // where it goes when `ring` is full; none: lost
    TicketItem item;
};

Placed PlaceRow(HallTables &tables, const RDataRow &row)
{
    Placed p;
    p.item = RowItem(row);
    TicketItem &item = p.item;
    item.CountedIn = CountingService(tables, FindServiceById(tables, row.ServiceId), row.Flags);
    if (IsPassed(row)) {
        // Back in the normal queue its pass put it in (QueueId).
        item.ByNumber = row.Action == kPassed ? 0 : row.Flags == kFlagsNumberInNoQueue ? 2 : 1;
        item.SvcIdx = CalledRowService(tables, row, row.DisplayId);
        item.Passes = std::max<uint8_t>(item.Passes, 1);
        item.CalledAt = FindQObjectById(tables, row.DisplayId);
        const int16_t queue =
            row.QueueId >= 0 ? ServiceIndexById(tables, row.QueueId) : item.SvcIdx;
        p.ring = &tables.QServices[queue].NormalQ;
        return p;
    }
    // A transfer to a counter: its own ring; its row names the ticket's service.
    const int16_t counter = row.DisplayId != 0 ? FindQObjectById(tables, row.DisplayId) : -1;
    if (row.DisplayId != 0)
        item.SvcIdx = ServiceIndexById(tables, row.ServiceId);
    else
        item.SvcIdx = RowService(tables, row);
    // Issued tickets of a routed service waited in the route target's queues; a ticket
    // routed on (Flags 3) in the queues of the service it names; a merge moved them.
    int16_t queue = item.SvcIdx;
    if (row.QueueId >= 0)
        queue = ServiceIndexById(tables, row.QueueId);
    else if (row.Flags == kFlagsIssued && tables.QServices[queue].q_route != 0)
        queue = ServiceIndexByNumber(tables, tables.QServices[queue].q_route);
    QService &service = tables.QServices[queue];
    p.ring = &Ring(service.NormalQ, service.EmergencyQ, row.ticketFlag);
    if (counter >= 0 && counter < tables.QObjectCount) {
        hall::QObject &object = tables.QObjects[counter];
        p.ifFull = p.ring;
        p.ring = &Ring(object.NormalQ, object.EmergencyQ, row.ticketFlag);
    }
    return p;
}

// Each ring gets its tickets back in the order of their places (rows without one: their
// ID, the order they joined). A row that waits for the database (a placeholder ID) will
// get an ID above every stored one, in the order the rows were issued.
void RestoreRows(HallTables &tables, const std::vector<RDataRow> &rows)
{
    std::vector<Placed> placed;
    placed.reserve(rows.size());
    double top = 0;
    for (const RDataRow &row : rows) {
        top = std::max({top, double(row.ID), row.QueueOrder});
        // A row without a chain that was not passed back is no ticket that waits.
        if (row.ticketChain.isEmpty() && !IsPassed(row))
            continue;
        placed.push_back(PlaceRow(tables, row));
    }
    const auto place = [top = std::floor(top) + 1](const TicketItem &t) {
        const double p = QueuePlace(t);
        return std::isnan(p) ? top - double(t.TicketDBID) : p;
    };
    std::stable_sort(placed.begin(), placed.end(), [&place](const Placed &a, const Placed &b) {
        return a.ring != b.ring ? std::less<>()(a.ring, b.ring) : place(a.item) < place(b.item);
    });
    for (const Placed &p : placed) {
        if (RingEnqueue(p.item, *p.ring))
            continue;
        AddLog("Lost Ticket, no buffer!", LogStyle::Error);
        if (p.ifFull && !RingEnqueue(p.item, *p.ifFull))
            AddLog("Lost Ticket, no buffer!", LogStyle::Error);
    }
}

// The configuration program's passed tickets: back into the normal ring of the row's
// service, behind the first PassPosition tickets, once passed, waiting since its pass.
void RestorePassedRow(HallTables &tables, const ProgramProfile &profile,
                      const SystemOptions &options, const RDataRow &row)
{
    TicketItem item = RowItem(row);
    const int16_t found = FindServiceById(tables, row.ServiceId);
    item.SvcIdx = found == -1 ? profile.NoServiceSlot() : found;
    item.Passes = std::max<uint8_t>(item.Passes, 1);
    if (RingInsertAt(item, tables.QServices[item.SvcIdx].NormalQ, options.PassPosition).TicketNo ==
        -1)
        AddLog("Lost Ticket, no buffer!", LogStyle::Error);
}

// The edge of the day the last renew ended. With its last row recorded (`lastId`), what
// came after the renew in the writer's order is the next day's whatever its time says: only
// a stop's spill taken at this start (`spills`) brings an earlier day's work in after it, and
// of such a start a row issued before `end` is of that day. A date kept without its moment,
// or a renew that waits for the database (-1), ends the day at `end` for every row; a
// waiting renew's also every row stamped after it ran (`renewedAt`, when its record says:
// stored before it, such a row was stamped by a clock that was fast).
struct DayEdge
{
    QDateTime end;
    int32_t lastId = -1;
    bool spills = false;
    QDateTime renewedAt;

    // What is issued before `end` belongs to the ended day: none when invalid.
    QDateTime From() const { return lastId < 0 || spills ? end : QDateTime(); }
    bool Ended(const RDataRow &row) const
    {
        const QDateTime from = From();
        return from.isValid() && row.DateTime.isValid() &&
               (row.DateTime < from || (renewedAt.isValid() && row.DateTime > renewedAt));
    }
};

// Where the day's tickets begin: the edge the last renew recorded, a renew that waits for
// the database included (its end: what was issued before belongs to an earlier day's
// archive, but for what the journal holds after it); a date kept without a moment (written
// before the moment was recorded) ends at DateOnlyDayEnd. None while no renew ran, nor when the
// renew's record cannot be read. The record the start read (or the renew recorded) is the
// database's: only an engine that knows none reads it.
DayEdge DayStart(QueueEngine &e)
{
    if (const QDateTime waiting = WaitingRenew(e.db.Pending()); waiting.isValid())
        return {waiting, -1, false, WaitingRenewedAt(e.db.Pending())};
    RenewRecord record;
    if (e.run.RenewedOn.isValid() || e.run.RenewDateKnown)
        record = {e.run.RenewDateKept, e.run.RenewEndKept, e.run.RenewLastIdKept,
                  e.run.WrongClockSeen};
    else if (!ReadRenewRecord(e.db, record))
        return {};
    // A renew made under a wrong clock tells no day by its end: what follows it is this day's.
    if (record.end.isValid())
        return {record.end,
                record.lastId,
                e.db.Pending().TookSpills() && !KeptRenewUnderAWrongClock(e, record.end),
                {}};
    return {record.date.isValid() ? DateOnlyDayEnd(e.options, record.date, e.clock.Today())
                                  : QDateTime(),
            -1,
            false,
            {}};
}

// The rows a renew that waits for the database takes as the day it ends whatever their
// times: those stored, or recorded in the work, before the verdict of a wrong clock on the
// renew before it (VerdictBeforeTheWaitingRenew): with the verdict waiting too, every stored
// row; with it stored, those up to the last row it recorded (RenewRecord::wrongClockLastId,
// read here). None while no renew waits, nor when the record cannot be read (logged).
struct WrongClockRows
{
    int32_t storedThrough = -1;
    std::set<int32_t> tickets; // the work's new tickets, by their keys

    bool Has(const RDataRow &row) const
    {
        return (row.ID > 0 && row.ID <= storedThrough) || tickets.count(row.ID) > 0;
    }
};

WrongClockRows BeforeTheVerdict(QueueEngine &e)
{
    WaitingVerdict verdict = VerdictBeforeTheWaitingRenew(e.db.Pending());
    WrongClockRows rows{-1, std::move(verdict.tickets)};
    RenewRecord record;
    if (verdict.waits)
        rows.storedThrough = std::numeric_limits<int32_t>::max();
    else if (verdict.stored && ReadRenewRecord(e.db, record) && record.wrongClockSeen.isValid())
        rows.storedThrough = record.wrongClockLastId;
    return rows;
}

// Where today's tickets of the waiting work begin; none while nothing waits, nor when all of
// it follows the recorded renew in the writer's order (a journal stores in order; only a
// spill of an earlier day can come after the renew that ended its day).
QDateTime WaitingDayStart(QueueEngine &e)
{
    return e.db.Pending().Waiting() ? DayStart(e).From() : QDateTime();
}

// Where today's set-aside tickets begin: the end of the day the last renew ended (they were
// never stored: the set-aside work's order against that renew, or their moments, place
// them); none while none is set aside.
QDateTime SetAsideDayStart(QueueEngine &e)
{
    return e.db.Pending().SetAsideEvents().empty() ? QDateTime() : DayStart(e).end;
}

// The count `counts` holds for `id`; 0 for none.
int32_t CountOf(const std::map<int32_t, int32_t> &counts, int32_t id)
{
    const auto found = counts.find(id);
    return found == counts.end() ? 0 : found->second;
}

// The services as the tables will say once the waiting work is stored: their counts, and
// their series past the tickets whose rows wait.
void AddWaitingToServices(QueueEngine &e, const WaitingCounts &waiting)
{
    HallTables &t = e.tables;
    for (int16_t s = 0; s < t.ServiceCount; ++s) {
        QService &service = t.QServices[s];
        const int32_t id = service.q_Id;
        // A system reset waits for the database: the day begins again, as the tables will
        // say once the reset's clear is stored.
        if (waiting.cleared) {
            service.IssuedCount = 0;
            service.CountTicket = 0;
            service.CountTicketServ = 0;
            service.NextTicketNo = FirstTicketNo(service, e.options, e.profile);
        }
        // Tickets whose rows wait were issued too: the series goes on past them, as it will
        // from the tables once they are stored (past the highest issued number; from the
        // start of the series only while none was issued).
        if (const int32_t highest = CountOf(waiting.highest, id); highest > 0)
            service.NextTicketNo = service.IssuedCount == 0
                                       ? highest + 1
                                       : std::max<int32_t>(service.NextTicketNo, highest + 1);
        service.IssuedCount += CountOf(waiting.issued, id);
    }
    AddRowCounts(t, waiting);
    InitNextTicketNo(t, e.options, e.profile);
    AssignTicketSeries(t, t.ServiceCount, e.options.RoutedSeries);
}

} // namespace

void AddRowCounts(HallTables &t, const WaitingCounts &waiting)
{
    const auto add = [&t](const std::map<WaitingCounts::RowKind, int32_t> &counts,
                          int16_t QService::*field) {
        for (const auto &[kind, n] : counts) {
            const int16_t s = CountingService(t, FindServiceById(t, kind.first), kind.second);
            if (s >= 0)
                t.QServices[s].*field = static_cast<int16_t>(t.QServices[s].*field + n);
        }
    };
    add(waiting.tickets, &QService::CountTicket);
    add(waiting.called, &QService::CountTicketServ);
}

bool InitQman(QueueEngine &e)
{
    HallTables &t = e.tables;
    const ProgramProfile &profile = e.profile;
    TakeWrittenIds(e);
    e.run.WaitingChanged = true;
    e.run.SilentSeconds = 0;
    if (profile.unknownService)
        InitUnknownService(t);
    bool ok = true;
    // A read the database refused for the moment (another session's lock, a time-out, a
    // lost connection) ends the reads: each next one would wait as long for the same
    // refusal. The tables not read yet stay as they were.
    const auto go = [&ok, &e] { return ok || e.db.Refusal().isEmpty(); };
    // The work still waiting for the database counts as the tables will once it is stored.
    WaitingCounts waiting;
    if (!CountWaitingWork(e.db, waiting, WaitingDayStart(e), SetAsideDayStart(e)))
        ok = false;
    int16_t count = 0;
    if (go() && LoadServices(e.db, t, e.options, profile, count)) {
        t.ServiceCount = count;
        AddWaitingToServices(e, waiting);
    } else {
        ok = false;
    }
    // Each loader needs the count of the one before it stored; each display's LastInfo
    // comes with the counters' read.
    std::map<int32_t, QByteArray> lastInfos;
    bool lastInfosRead = false;
    if (go() && LoadCounters(e.db, t, e.options, profile, count, &lastInfos)) {
        lastInfosRead = true;
        t.QObjectCount = count;
        for (int16_t q = 0; q < count; ++q) {
            hall::QObject &object = t.QObjects[q];
            object.CountServed = static_cast<int16_t>((waiting.cleared ? 0 : object.CountServed) +
                                                      CountOf(waiting.served, object.d_id));
        }
    } else {
        ok = false;
    }
    if (go() && LoadInfoDirection(e.db, t, count))
        t.InfoDirectionCount = count;
    else
        ok = false;
    if (go() && LoadScanPlan(e.db, t, profile, count))
        t.ScanPlanCount = count;
    else
        ok = false;
    if (go() && !LoadHallLookups(e.db, e.lookups))
        ok = false;
    MapQObjectServices(t);
    SetupHubMembers(t, profile);
    RingInit(t.AnnounceRing);
    if (go())
        RestoreDisplayInfo(e, lastInfosRead ? &lastInfos : nullptr);
    e.seams.tablesRebuilt.Fire();
    return ok && (!profile.scanPlanRequired || t.ScanPlanCount > 0);
}

void InitNextTicketNo(HallTables &tables, const SystemOptions &options,
                      const ProgramProfile &profile)
{
    if (!options.RoutedSeries)
        return;
    for (int16_t i = 0; i < tables.ServiceCount && i < profile.ServiceSlots(); ++i) {
        const QService &service = tables.QServices[i];
        if (service.q_route == 0)
            continue;
        QService &target =
            tables
                .QServices[ServiceIndexByNumber(tables, service.q_route, profile.NoServiceSlot())];
        target.NextTicketNo = std::max(service.NextTicketNo, target.NextTicketNo);
    }
}

void RestoreDisplayInfo(QueueEngine &e, const std::map<int32_t, QByteArray> *given)
{
    // Every display's in one read, not a read a display.
    std::map<int32_t, QByteArray> stored =
        given != nullptr ? *given : std::map<int32_t, QByteArray>{};
    bool read = given != nullptr;
    for (int16_t q = 0; q < e.tables.QObjectCount && q < kQObjectSlots; ++q) {
        hall::QObject &object = e.tables.QObjects[q];
        if (!HasInfoTable(object))
            continue;
        QByteArray text;
        if (!WaitingLastInfo(e.db.Pending(), object.d_id, text)) {
            if (!read && !GetDisplayLastInfos(e.db, stored))
                return;
            read = true;
            const auto found = stored.find(object.d_id);
            if (found != stored.end())
                text = found->second;
        }
        object.InfTbl->AddStringItems(text);
    }
}

bool RestoreTickets(QueueEngine &e, int16_t &nextTicketNo)
{
    std::vector<RDataRow> rows;
    int32_t highest = 0;
    {
        // One transaction: the rows, the highest number and the numbers offered (held again,
        // so the series pass over them) of the same moment.
        DbWork work(e.db, "RestoreTickets");
        if (!OpenUnannouncedTickets(e.db, -1, rows) || !GetMaxTicket(e.db, 0, highest) ||
            !RestoreOffers(e) || !work.Commit())
            return false;
    }
    // Work the database has not stored yet (it still refuses to write) is on top of them.
    if (!AddWaitingWork(e.db, rows, highest, WaitingDayStart(e), SetAsideDayStart(e)))
        return false;
    if (!e.profile.restoreByServiceId) {
        RestoreRows(e.tables, rows);
    } else {
        std::vector<const RDataRow *> passed;
        for (const RDataRow &row : rows) {
            if (IsPassed(row))
                passed.push_back(&row);
            else
                RestoreRowByService(e.tables, e.profile, row);
        }
        // The passed ones last, in the order they were passed.
        std::stable_sort(passed.begin(), passed.end(), [](const RDataRow *a, const RDataRow *b) {
            return a->DateTimeFinish < b->DateTimeFinish;
        });
        for (const RDataRow *row : passed)
            RestorePassedRow(e.tables, e.profile, e.options, *row);
    }
    nextTicketNo = SeriesTicketNo(highest + 1);
    return true;
}

HallLoad LoadHall(QueueEngine &e, int16_t &nextTicketNo, QByteArray &why)
{
    why.clear();
    bool loaded = false;
    {
        // Quiet: each read that failed said why, and the caller says what it does about it.
        DbWork work(e.db, "LoadHall", WorkLength::Long);
        work.Quiet();
        // Its reads stand or fall together: none needs a savepoint of its own.
        work.JoinWhole();
        int16_t next = 0;
        loaded = work.Ok() && InitQman(e) && RestoreTickets(e, next);
        // A renew that waits for the database: the new day's hall is the tables' without
        // what it archives.
        std::vector<RDataRow> dayRows;
        const QDateTime renew = WaitingRenew(e.db.Pending());
        if (loaded && renew.isValid()) {
            loaded = WaitingDayRows(e.db, renew, dayRows, BeforeTheVerdict(e).storedThrough);
            if (loaded) {
                StartNewDay(e, dayRows, false);
                next = e.run.GlobalTicketNo;
            }
        }
        loaded = loaded && work.Commit();
        if (loaded)
            nextTicketNo = next;
    }
    if (loaded)
        return HallLoad::Loaded;
    why = e.db.Refusal();
    return why.isEmpty() ? HallLoad::Failed : HallLoad::Refused;
}

bool ReadLastInfos(QueueEngine &e, std::map<int32_t, QByteArray> &texts)
{
    if (!GetDisplayLastInfos(e.db, texts))
        return false;
    for (int16_t q = 0; q < e.tables.QObjectCount && q < kQObjectSlots; ++q) {
        const int32_t dId = e.tables.QObjects[q].d_id;
        QByteArray text;
        if (WaitingLastInfo(e.db.Pending(), dId, text))
            texts[dId] = text;
    }
    return true;
}

TicketItem RestoreCounterTicket(QueueEngine &e, int32_t dId,
                                const std::map<int32_t, QByteArray> *lastInfos)
{
    TicketItem item;
    item.SvcIdx = kUnknownServiceIdx;
    QByteArray text;
    if (lastInfos != nullptr) {
        const auto found = lastInfos->find(dId);
        if (found != lastInfos->end())
            text = found->second;
    } else if (!WaitingLastInfo(e.db.Pending(), dId, text) &&
               !GetDisplayLastInfo(e.db, dId, text)) {
        return item;
    }
    // A row that waits for the database is named by its placeholder (below 0).
    bool ok = false;
    const int32_t id = text.trimmed().toInt(&ok);
    RDataRow row;
    if (!ok || id == 0 || !ReadWaitingRow(e.db, id, row) || row.ID == 0)
        return item;
    // A ticket of an earlier day (its work stored or still waiting after today's renew, or
    // before the verdict of a wrong clock that renew follows) is served no more: it belongs to
    // its day's archive. One recorded after a renew that waits is of the day it began,
    // whatever its time.
    const bool renewWaits = WaitingRenew(e.db.Pending()).isValid();
    if ((DayStart(e).Ended(row) || (renewWaits && BeforeTheVerdict(e).Has(row))) &&
        AfterTheWaitingRenew(e.db.Pending()).count(row.ID) == 0)
        return item;
    item = RowItem(row);
    item.SvcIdx = CalledRowService(e.tables, row, dId);
    // Where it counts is where a pass puts it back.
    item.CountedIn = CountingService(e.tables, FindServiceById(e.tables, row.ServiceId), row.Flags);
    item.CalledAt = FindQObjectById(e.tables, dId);
    // How it came to the counter, so its finish is recorded as a call by number again.
    // (A number called from no queue that was passed and then called as the next ticket was
    // not called by its number that time.)
    item.ByNumber = row.Call != kCalledByNumber ? 0 : row.Flags == kFlagsNumberInNoQueue ? 2 : 1;
    return item;
}

} // namespace hall
