// Accepting printed tickets.
#include "engine/qman/ticketissue.h"

#include "engine/db/database.h"
#include "engine/db/ticketoffers.h"
#include "engine/journal/pendingview.h"
#include "engine/qman/engine.h"
#include "engine/qman/ticketrecords.h"
#include "engine/queue/halltables.h"
#include "engine/queue/runstate.h"
#include "engine/queue/tablelookups.h"
#include "engine/queue/ticketnumbers.h"
#include "engine/queue/waitingcounts.h"
#include "engine/shared/logwriter.h"

#include <map>
#include <optional>
#include <utility>

namespace hall {

namespace {

constexpr int kHopDigits = 2;
constexpr int16_t kFlagsIssued = 0;

bool IsLoadedService(const QueueEngine &e, int16_t s)
{
    return s >= 0 && s < e.tables.ServiceCount && s < kUnknownServiceIdx;
}

bool IsLoadedObject(const QueueEngine &e, int16_t q)
{
    return q >= 0 && q < e.tables.QObjectCount && q < kQObjectSlots;
}

// Steps common to both routines, from building the item to the counts.
void QueueIssuedTicket(QueueEngine &e, int16_t s, int16_t n, bool emergency)
{
    QService &service = e.tables.QServices[s];
    TicketItem item;
    item.TicketNo = n;
    item.SvcIdx = s;
    item.Emergency = emergency;
    item.IssueTime = e.SecondsOfDay();
    item.Passes = 0;
    item.Chain = service.q_Next;
    item.ByNumber = 0;
    // The recorded chain starts with the service itself: ";NN" of its number.
    const QByteArray chain = ';' + LastDigits(service.q_Number, kHopDigits) + service.q_Next;
    // A row the database cannot take now waits (journalled) under a placeholder ID.
    item.TicketDBID =
        RecordAddTicket(e, n, DbId16(service.q_Id, "q_Id"), 0, 0, chain, kFlagsIssued, emergency);
    // It waits, and counts, in its route target's queue when its service is routed.
    const int16_t t = CountingService(e.tables, s, kFlagsIssued);
    item.CountedIn = t;
    QService &queue = e.tables.QServices[t];
    if (!RingEnqueue(item, emergency ? queue.EmergencyQ : queue.NormalQ))
        AddLog("Lost Ticket, no buffer!", LogStyle::Error);
    ++queue.CountTicket;
    ++service.IssuedCount;
    MoveSeriesPast(e.tables, e.run, e.options, s, n);
}

} // namespace

void AcceptPrinterTicket(QueueEngine &e, int16_t q, int16_t s, int16_t n, bool emergency)
{
    if (!IsLoadedObject(e, q))
        return;
    hall::QObject &unit = e.tables.QObjects[q];
    if (unit.TDSvcIdx != s || unit.TDTicketNo != n)
        AddLog("TD mismatch ticket:" + QByteArray::number(unit.TDSvcIdx) + ":" +
               QByteArray::number(unit.TDTicketNo) + " vs " + QByteArray::number(s) + ":" +
               QByteArray::number(n));
    // Reported: the number is the stored ticket's now, whichever it is.
    unit.TDOpen = false;
    // A recorded offer ends with the ticket, in one store.
    std::optional<TicketRecordBatch> withOffer;
    if (std::exchange(unit.TDOffered, false)) {
        withOffer.emplace(e);
        RecordOffer(e, unit.d_id, 0, 0);
    }
    if (!IsLoadedService(e, s) || n == 0) {
        AddLog("TD ticket invalid ServiceID or TicketNum");
        return;
    }
    QueueIssuedTicket(e, s, n, emergency);
    e.UpdateQObjectView(q, n, {});
    e.run.WaitingChanged = true;
}

int16_t OfferTicketNo(QueueEngine &e, int16_t q, int16_t s)
{
    if (!IsLoadedObject(e, q) || !IsLoadedService(e, s) || NumbersRefused(e.run))
        return -1;
    const QService &service = e.tables.QServices[s];
    if (service.IssuedCount >= service.q_Limit)
        return -1;
    ReserveTicketNo(e.tables, e.run, e.options, q, s);
    hall::QObject &unit = e.tables.QObjects[q];
    unit.TDOffered = true;
    // The kiosk is told only a number that a start after a kill would hold again.
    if (!RecordOffer(e, unit.d_id, service.q_Id, unit.TDTicketNo))
        return -1;
    return unit.TDTicketNo;
}

bool RestoreOffers(QueueEngine &e)
{
    std::map<int32_t, TicketOfferRow> offers;
    if (!ReadTicketOffers(e.db, offers))
        return false;
    AddWaitingOffers(e.db.Pending(), offers);
    for (const auto &[dId, offer] : offers) {
        const int16_t q = FindQObjectById(e.tables, dId);
        const int16_t s = FindServiceById(e.tables, offer.serviceId);
        if (!IsLoadedObject(e, q) || !IsLoadedService(e, s)) {
            AddLog("Offered number " + QByteArray::number(offer.ticketNo) + " of unit " +
                       QByteArray::number(dId) + " names no loaded unit or service",
                   LogStyle::Error);
            continue;
        }
        hall::QObject &unit = e.tables.QObjects[q];
        unit.TDSvcIdx = s;
        unit.TDTicketNo = offer.ticketNo;
        unit.TDOpen = true;
        unit.TDOffered = true;
    }
    return true;
}

void AcceptSimTicket(QueueEngine &e, int16_t q, int16_t s, int16_t n, bool emergency)
{
    if (!IsLoadedObject(e, q) || !IsLoadedService(e, s) || n == 0)
        return;
    QueueIssuedTicket(e, s, n, emergency);
    e.tables.QObjects[q].CurTicket.TicketNo = n;
    e.UpdateQObjectView(q, n, {});
    e.run.WaitingChanged = true;
}

} // namespace hall
