// The counter key handling.
#include "engine/qman/counterkeys.h"

#include "engine/qman/counterdisplay.h"
#include "engine/qman/engine.h"
#include "engine/qman/queueplaces.h"
#include "engine/qman/ticketrecords.h"
#include "engine/queue/halltables.h"
#include "engine/queue/ringmoves.h"
#include "engine/queue/servicechoice.h"
#include "engine/queue/tablelookups.h"
#include "engine/queue/waitingcounts.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/systemoptions.h"

#include <exception>
#include <limits>
#include <stdexcept>
#include <vector>

namespace hall {

namespace {

constexpr int kPassesDropped = 3; // a ticket passed a third time leaves the queues
constexpr int kHopDigits = 2;
constexpr int16_t kCalledAsNext = 0;
constexpr int16_t kCalledByNumber = 1;
constexpr int16_t kFlagsTransferred = 1;
constexpr int16_t kFlagsNumberInNoQueue = 2;
constexpr int16_t kFlagsRouted = 3;
const QByteArray kResultChain = "0000";

// What one key did: the result code and whether it called a ticket the main displays
// must show.
struct KeyOutcome
{
    int16_t r = -1;
    bool called = false;
};

bool IsLoadedObject(const QueueEngine &e, int16_t q)
{
    return q >= 0 && q < e.tables.QObjectCount && q < kQObjectSlots;
}

int16_t TicketNumber(int32_t n)
{
    if (n < std::numeric_limits<int16_t>::min() || n > std::numeric_limits<int16_t>::max())
        throw std::overflow_error("Overflow");
    return static_cast<int16_t>(n);
}

QService &ServiceOf(QueueEngine &e, const TicketItem &t)
{
    return e.tables
        .QServices[t.SvcIdx >= 0 && t.SvcIdx < kServiceSlots ? t.SvcIdx : kUnknownServiceIdx];
}

// The service whose normal queue a passed ticket goes back to: the one whose queue it waited
// in and whose counts hold it (CountedIn), where the counters that serve its customers look
// (a routed service's ticket waits in its route target's); a number called from no queue,
// counted nowhere, its own service's (the counter's).
QService &PassedTicketService(QueueEngine &e, const TicketItem &t)
{
    if (t.CountedIn >= 0 && t.CountedIn < kServiceSlots)
        return e.tables.QServices[t.CountedIn];
    return ServiceOf(e, t);
}

// A ticket joins the queue of a service with a new row: it counts there (CountingService
// of the row), as a start counts the rows.
void CountJoined(QueueEngine &e, TicketItem &t, int16_t s, int16_t flags)
{
    t.CountedIn = CountingService(e.tables, s, flags);
    if (t.CountedIn >= 0)
        ++e.tables.QServices[t.CountedIn].CountTicket;
}

// A ticket's first call counts in the service it counts in; a passed one was counted
// when it was called first.
void CountCalled(QueueEngine &e, const TicketItem &t)
{
    if (t.Passes == 0 && t.CountedIn >= 0)
        ++e.tables.QServices[t.CountedIn].CountTicketServ;
}

// A ticket counts once among those called at a counter: at the last counter that called
// it (its row's DisplayId). A passed ticket called again elsewhere moves there.
void CountServedAt(QueueEngine &e, TicketItem &t, int16_t q)
{
    if (t.Passes > 0 && t.CalledAt == q)
        return;
    if (t.Passes > 0 && t.CalledAt >= 0 && t.CalledAt < e.tables.QObjectCount)
        --e.tables.QObjects[t.CalledAt].CountServed;
    ++e.tables.QObjects[q].CountServed;
    t.CalledAt = q;
}

void Announce(QueueEngine &e, int16_t ticketNo, int16_t q, bool emergency)
{
    if (!RingEnqueue(MakeAnnounceItem(ticketNo, q, emergency), e.tables.AnnounceRing))
        AddLog("Announcement queue Full!!");
}

// Display.LastInfo of the counter: the rData ID of the ticket now at it, "0" for none (the
// ID its row gets when the row still waits).
void LastInfo(QueueEngine &e, int16_t q, const TicketItem &t, int16_t r)
{
    RecordCounterTicket(e, e.tables.QObjects[q].d_id, r < 1 ? 0 : t.TicketDBID);
}

// The ticket cannot move: it stays the counter's current ticket and keeps being shown.
KeyOutcome KeepTicket(const hall::QObject &counter)
{
    AddLog("Lost Ticket, no buffer!", LogStyle::Error);
    return {counter.CurTicket.TicketNo, false};
}

KeyOutcome NextKey(QueueEngine &e, int16_t q)
{
    hall::QObject &counter = e.tables.QObjects[q];
    KeyOutcome out;
    TicketItem t;
    if (counter.CurTicket.TicketNo > 0) {
        if (!RouteHasRoom(e.tables, counter.CurTicket))
            return KeepTicket(counter);
        t = FinishTicket(e, q, kFinished);
        RouteTicket(e, t);
        if (e.options.FinishNoNext) {
            out.r = 0;
        } else {
            t = CallNext(e, q);
            out = {t.TicketNo, true};
        }
        counter.KeyDelay = 0;
    } else {
        t = CallNext(e, q);
        out = {t.TicketNo, true};
        counter.KeyDelay = e.options.KeyDelayTime;
    }
    LastInfo(e, q, t, out.r);
    return out;
}

KeyOutcome PassKey(QueueEngine &e, int16_t q)
{
    hall::QObject &counter = e.tables.QObjects[q];
    const TicketItem &current = counter.CurTicket;
    if (current.TicketNo > 0 && current.Passes + 1 < kPassesDropped &&
        RingIsFull(PassedTicketService(e, current).NormalQ))
        return KeepTicket(counter);
    KeyOutcome out;
    TicketItem t = FinishTicket(e, q, kPassed);
    if (t.TicketNo > 0) {
        ++t.Passes;
        t.IssueTime = e.SecondsOfDay();
        // Back into a normal ring whatever ring it came from; its row says it waits again
        // there, so a restart puts it back too.
        QService &back = PassedTicketService(e, t);
        if (t.Passes < kPassesDropped &&
            RingInsertAt(t, back.NormalQ, e.options.PassPosition).TicketNo != -1)
            StorePassedTicket(e, back.NormalQ, e.options.PassPosition, back.q_Id);
    }
    if (e.options.PassNoNext) {
        out.r = 0;
    } else {
        t = CallNext(e, q);
        out = {t.TicketNo, true};
    }
    LastInfo(e, q, t, out.r);
    counter.KeyDelay = e.options.KeyDelayTime;
    return out;
}

KeyOutcome VoiceKey(QueueEngine &e, int16_t q, int32_t n)
{
    hall::QObject &counter = e.tables.QObjects[q];
    if (n == 0) {
        const TicketItem &c = counter.CurTicket;
        if (c.TicketNo != -1)
            Announce(e, c.TicketNo, q, c.Emergency);
        counter.KeyDelay = e.options.KeyDelayTime;
        return {};
    }
    const int16_t number = TicketNumber(n);
    if (counter.CurTicket.TicketNo > 0 && !RouteHasRoom(e.tables, counter.CurTicket))
        return KeepTicket(counter);
    TicketItem t = FinishTicket(e, q, kFinished);
    RouteTicket(e, t);
    // Announced before the number is looked up, as an emergency call.
    Announce(e, number, q, true);
    TicketItem u = TakeTicketByNumber(e.tables, q, number);
    if (u.TicketNo != -1) {
        u.ByNumber = 1;
        CountCalled(e, u);
        CountServedAt(e, u, q);
        counter.CurTicket = u;
        ServiceOf(e, u).CurTicket = u;
    } else {
        // In no queue, its row names no service: it counts in none.
        u = EmptyTicketItem();
        u.TicketNo = number;
        u.SvcIdx = counter.ServiceIdx >= 0 && counter.ServiceIdx < kServiceSlots
                       ? counter.ServiceIdx
                       : kUnknownServiceIdx;
        u.ByNumber = 2;
        u.TicketDBID = RecordAddTicket(e, number, 0, 0, 0, {}, kFlagsNumberInNoQueue, false);
        CountServedAt(e, u, q);
        counter.CurTicket = u;
    }
    if (u.TicketDBID != 0)
        RecordAnnounced(e, u.TicketDBID, DbId16(counter.d_id, "d_Id"),
                        DbId16(counter.UserDbId, "DbId"), ServiceOf(e, u).q_Id, kCalledByNumber);
    LastInfo(e, q, u, number);
    counter.KeyDelay = e.options.KeyDelayTime;
    return {number, true};
}

// A ticket moved into the other kind of queue keeps its own mark: its new row's ticketFlag
// names the queue, and the mark is written beside it for a restart (-1: none needed).
int16_t OwnMark(const TicketItem &t, bool emergencyQueue)
{
    return t.Emergency != emergencyQueue ? int16_t(t.Emergency ? 1 : 0) : int16_t(-1);
}

bool IsTransferKey(char key)
{
    return key == KeyCode::ToService || key == KeyCode::ToServiceEmergency ||
           key == KeyCode::ToCounter || key == KeyCode::ToCounterEmergency;
}

bool ToCounterKey(char key)
{
    return key == KeyCode::ToCounter || key == KeyCode::ToCounterEmergency;
}

bool EmergencyKey(char key)
{
    return key == KeyCode::ToServiceEmergency || key == KeyCode::ToCounterEmergency;
}

// The ring a transfer key with number `n` sends counter `q`'s ticket to: another loaded
// counter's own ring (a unit of another type with that number is no target), or the ring of a
// loaded service other than the ticket's own (its route target when it is routed). nullptr when the
// target is not valid.
TicketRing *TransferTarget(QueueEngine &e, int16_t q, char key, int32_t n)
{
    if (n < std::numeric_limits<int16_t>::min() || n > std::numeric_limits<int16_t>::max())
        return nullptr;
    const auto number = static_cast<int16_t>(n);
    const bool emergency = EmergencyKey(key);
    if (ToCounterKey(key)) {
        const int16_t c = FindCounterByNumber(e.tables, number);
        if (c < 0 || c >= e.tables.QObjectCount || c == q)
            return nullptr;
        hall::QObject &other = e.tables.QObjects[c];
        return emergency ? &other.EmergencyQ : &other.NormalQ;
    }
    const int16_t s = FindServiceByNumberRouted(e.tables, number);
    if (s < 0 || s >= e.tables.ServiceCount || s == e.tables.QObjects[q].CurTicket.SvcIdx)
        return nullptr;
    return &ServiceRing(e.tables, s, emergency);
}

// A transfer to a valid target (TransferTarget checked it).
KeyOutcome TransferKey(QueueEngine &e, int16_t q, char key, int32_t n)
{
    hall::QObject &counter = e.tables.QObjects[q];
    if (counter.CurTicket.TicketNo > 0 && RingIsFull(*TransferTarget(e, q, key, n)))
        return KeepTicket(counter);
    KeyOutcome out;
    TicketItem t = FinishTicket(e, q, kTransferred);
    out.r = TransferTicket(e, t, q, static_cast<int16_t>(n), ToCounterKey(key), EmergencyKey(key));
    if (!e.options.TransferNoNext) {
        t = CallNext(e, q);
        out = {t.TicketNo, true};
    }
    LastInfo(e, q, t, out.r);
    counter.KeyDelay = e.options.KeyDelayTime;
    return out;
}

// What processOuKey answers: `r`, and the counter's ticket after the key.
TicketItem KeyResult(const QueueEngine &e, int16_t q, int16_t r)
{
    const TicketItem &current = e.tables.QObjects[q].CurTicket;
    TicketItem result;
    result.TicketNo = r;
    result.SvcIdx = current.SvcIdx;
    result.TicketDBID = current.TicketDBID;
    result.Chain = kResultChain;
    return result;
}

KeyOutcome HandleKey(QueueEngine &e, int16_t q, char key, int32_t n)
{
    switch (key) {
    case KeyCode::Message: {
        const int32_t r = -3 - n;
        return {TicketNumber(r), false};
    }
    case KeyCode::Next:
        return NextKey(e, q);
    case KeyCode::Pass:
        return PassKey(e, q);
    case KeyCode::Voice:
        return VoiceKey(e, q, n);
    case KeyCode::ToService:
    case KeyCode::ToServiceEmergency:
    case KeyCode::ToCounter:
    case KeyCode::ToCounterEmergency:
        return TransferKey(e, q, key, n);
    default:
        return {};
    }
}

} // namespace

TicketItem processOuKey(QueueEngine &e, int16_t q, char key, int32_t n)
{
    const auto failed = [q, key](const char *what) {
        AddLog("processOuKey:(" + QByteArray::number(q) + "," + QByteArray(1, key) + ")->" +
               QByteArray(what));
        return TicketItem{};
    };
    if (!IsLoadedObject(e, q))
        return failed("no such counter");
    KeyOutcome out;
    try {
        // A refused transfer changes nothing: "10Fail!" goes out before any database work.
        if (IsTransferKey(key) && !TransferTarget(e, q, key, n)) {
            SendTransferFail(e, q);
            return KeyResult(e, q, -1);
        }
        // Everything the key writes is one batch, written in one transaction (behind any
        // work still waiting for the database) or journalled before the caller shows the
        // result: one durable write per key.
        TicketRecordBatch batch(e);
        out = HandleKey(e, q, key, n);
        if (out.called && out.r > 0)
            AddInfoQueue(e, q, out.r);
        batch.Commit();
    } catch (const std::exception &ex) {
        return failed(ex.what());
    }
    return KeyResult(e, q, out.r);
}

TicketItem TakeCounterKey(QueueEngine &e, int16_t q, char key, int32_t n)
{
    if (IsLoadedObject(e, q) && e.options.SoftKeyDelay && e.tables.QObjects[q].KeyDelay > 0)
        key = KeyCode::None;
    return processOuKey(e, q, key, n);
}

TicketItem CallNext(QueueEngine &e, int16_t q)
{
    hall::QObject &counter = e.tables.QObjects[q];
    TicketItem t = GetNextTicket(e.tables, q);
    t.ByNumber = 0;
    if (t.TicketNo < 1) {
        counter.CurTicket.TicketNo = 0;
        t.TicketNo = 0;
        return t;
    }
    Announce(e, t.TicketNo, q, t.Emergency);
    QService &service = ServiceOf(e, t);
    if (t.TicketDBID != 0)
        RecordAnnounced(e, t.TicketDBID, DbId16(counter.d_id, "d_Id"),
                        DbId16(counter.UserDbId, "DbId"), service.q_Id, kCalledAsNext);
    CountCalled(e, t);
    CountServedAt(e, t, q);
    counter.CurTicket = t;
    service.CurTicket = t;
    return t;
}

TicketItem FinishTicket(QueueEngine &e, int16_t q, int16_t action)
{
    hall::QObject &counter = e.tables.QObjects[q];
    const TicketItem t = counter.CurTicket;
    if (t.TicketNo > 0) {
        // A ticket without its row (its AddTicket failed) has nothing to update.
        if (t.TicketDBID != 0)
            RecordFinish(e, t.TicketDBID,
                         static_cast<int16_t>(t.ByNumber != 0 ? action + kByNumberAction : action));
        counter.CurTicket.TicketNo = 0;
        counter.CurTicket.SvcIdx = kUnknownServiceIdx;
    }
    return t;
}

bool RouteTicket(QueueEngine &e, TicketItem &t)
{
    if (t.Chain.isEmpty() || t.TicketNo < 1)
        return true;
    t.Passes = 0;
    t.IssueTime = e.SecondsOfDay();
    const int16_t s = RouteService(e.tables, t);
    if (s == -1)
        return true; // no such service: the ticket leaves the system
    QService &service = e.tables.QServices[s];
    if (!e.options.OnePassForwardAndRoute && !service.q_Next.isEmpty())
        t.Chain = t.Chain.left(1 + kHopDigits) + service.q_Next;
    // The recorded chain still holds the hop being taken; a new row joins the end.
    t.QueueOrder = 0;
    t.TicketDBID = RecordAddTicket(e, t.TicketNo, DbId16(service.q_Id, "q_Id"), 0, 0, t.Chain,
                                   kFlagsRouted, t.Emergency);
    t.SvcIdx = s;
    CountJoined(e, t, s, kFlagsRouted);
    t.Chain = t.Chain.mid(1 + kHopDigits);
    if (!RingEnqueue(t, ServiceRing(e.tables, s, t.Emergency))) {
        AddLog("Lost Ticket, no buffer!", LogStyle::Error);
        return false;
    }
    return true;
}

int16_t TransferTicket(QueueEngine &e, TicketItem &t, int16_t q, int16_t n, bool toCounter,
                       bool emergency)
{
    if (t.TicketNo <= 0)
        return t.TicketNo;
    const QByteArray hop = ';' + LastDigits(n, kHopDigits);
    int16_t found = -1;
    if (toCounter) {
        found = FindCounterByNumber(e.tables, n);
        if (found >= 0 && found < e.tables.QObjectCount && found != q) {
            hall::QObject &other = e.tables.QObjects[found];
            t.IssueTime = e.SecondsOfDay();
            t.Passes = 0;
            t.QueueOrder = 0;
            t.TicketDBID =
                RecordAddTicket(e, t.TicketNo, DbId16(ServiceOf(e, t).q_Id, "q_Id"),
                                DbId16(other.d_id, "d_Id"), UserDbIdOf(e.lookups, other.UserId),
                                hop + t.Chain, kFlagsTransferred, emergency, OwnMark(t, emergency));
            CountJoined(e, t, t.SvcIdx, kFlagsTransferred);
            if (RingEnqueue(t, emergency ? other.EmergencyQ : other.NormalQ))
                return 0;
            AddLog("Lost Ticket, no buffer!", LogStyle::Error);
            return t.TicketNo;
        }
    } else {
        found = FindServiceByNumberRouted(e.tables, n);
        if (found >= 0 && found < e.tables.ServiceCount && found != t.SvcIdx) {
            const int16_t keyedIdx = ServiceIndexByNumber(e.tables, n);
            const QService &keyed = e.tables.QServices[keyedIdx];
            QByteArray chain = hop;
            t.SvcIdx = found;
            t.IssueTime = e.SecondsOfDay();
            t.Passes = 0;
            t.QueueOrder = 0;
            t.Chain.clear();
            if (!e.options.OnePassForwardAndRoute && !keyed.q_Next.isEmpty()) {
                chain += keyed.q_Next;
                t.Chain = keyed.q_Next;
            }
            t.TicketDBID = RecordAddTicket(e, t.TicketNo, DbId16(keyed.q_Id, "q_Id"), 0, 0, chain,
                                           kFlagsTransferred, emergency, OwnMark(t, emergency));
            CountJoined(e, t, keyedIdx, kFlagsTransferred); // in `found`, where it waits
            if (RingEnqueue(t, ServiceRing(e.tables, found, emergency)))
                return 0;
            AddLog("Lost Ticket, no buffer!", LogStyle::Error);
            return t.TicketNo;
        }
    }
    AddLog("TX to invalid service: Tx=" + QByteArray::number(found) +
           ",x=" + QByteArray::number(toCounter ? q : t.SvcIdx));
    SendTransferFail(e, q);
    return t.TicketNo;
}

} // namespace hall
