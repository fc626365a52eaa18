// The service-choice rule.
#include "engine/queue/servicechoice.h"

#include "engine/queue/halltables.h"

namespace hall {

namespace {

// Later than any time of day, so the first head found is older.
constexpr float kNoHeadYet = 86400.0f;

// Among the services of level `level`, the one whose `ring` head is oldest; -1 when every
// such ring is empty.
template <typename RingOf>
int16_t OldestHead(const HallTables &tables, const hall::QObject &counter, uint8_t level,
                   RingOf ringOf)
{
    float best = kNoHeadYet;
    int16_t choice = -1;
    for (int16_t i = 0; i < counter.SvcCount && i < kMaxServiceLinks; ++i) {
        if (counter.SvcPriority[i] != level)
            continue;
        const int16_t s = counter.SvcList[i];
        const TicketRing &ring = ringOf(tables.QServices[s]);
        if (RingIsEmpty(ring))
            continue;
        const float issued = RingPeek(ring).IssueTime;
        if (issued < best) {
            best = issued;
            choice = s;
        }
    }
    return choice;
}

// The service's head when it is not younger than the counter's own head, else the own
// head; whichever ring has a ticket when only one has.
TicketItem TakeOlder(TicketRing *service, TicketRing &own)
{
    const bool fromService = service && !RingIsEmpty(*service);
    if (fromService && !RingIsEmpty(own)) {
        if (RingPeek(*service).IssueTime <= RingPeek(own).IssueTime)
            return RingDequeue(*service);
        return RingDequeue(own);
    }
    return fromService ? RingDequeue(*service) : RingDequeue(own);
}

} // namespace

int16_t ChooseService(const HallTables &tables, int16_t q)
{
    const hall::QObject &counter = tables.QObjects[q];
    int level = -1;
    for (int16_t i = 0; i < counter.SvcCount && i < kMaxServiceLinks; ++i) {
        const QService &service = tables.QServices[counter.SvcList[i]];
        if (service.NormalQ.Count + service.EmergencyQ.Count > 0) {
            level = counter.SvcPriority[i];
            break;
        }
    }
    if (level < 0)
        return -1;
    const auto lvl = static_cast<uint8_t>(level);
    const int16_t emergency = OldestHead(
        tables, counter, lvl, [](const QService &s) -> const TicketRing & { return s.EmergencyQ; });
    if (emergency != -1)
        return emergency;
    return OldestHead(tables, counter, lvl,
                      [](const QService &s) -> const TicketRing & { return s.NormalQ; });
}

TicketItem GetNextTicket(HallTables &tables, int16_t q)
{
    hall::QObject &counter = tables.QObjects[q];
    const int16_t s = ChooseService(tables, q);
    QService *service = s == -1 ? nullptr : &tables.QServices[s];
    const bool serviceEmergency = service && !RingIsEmpty(service->EmergencyQ);
    if (serviceEmergency || !RingIsEmpty(counter.EmergencyQ))
        return TakeOlder(service ? &service->EmergencyQ : nullptr, counter.EmergencyQ);
    const bool serviceNormal = service && !RingIsEmpty(service->NormalQ);
    if (serviceNormal || !RingIsEmpty(counter.NormalQ))
        return TakeOlder(service ? &service->NormalQ : nullptr, counter.NormalQ);
    TicketItem none = EmptyTicketItem();
    none.SvcIdx = kUnknownServiceIdx;
    return none;
}

} // namespace hall
