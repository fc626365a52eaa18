// The random day's model and views.
#include "tests/engine/qman/randomdaymodel.h"

#include "engine/queue/halltables.h"
#include "tests/engine/qman/enginefixture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace hall::test::randomday {

// The kinds array follows Place::Kind's order (Service, Own, Current), so a ticket numbered 12 in
// a counter's own ring at index 3 with svc 1 and no passes prints as "#12 own 3 svc=1 passes=0".
std::string Text(int16_t no, const ModelTicket &t)
{
    static const char *kinds[] = {"service", "own", "current"};
    std::ostringstream out;
    out << '#' << no << ' ' << kinds[t.place.kind] << ' ' << t.place.index << " svc=" << t.svc
        << " passes=" << t.passes << (t.goesOn ? " on" : "");
    return out.str();
}

std::map<int16_t, ModelTicket> Seen(const HallTables &t)
{
    std::map<int16_t, ModelTicket> seen;
    // Walks Count items from Head through RingNextIndex, so items are read in queue order even
    // when the ring wraps past its end.
    const auto ring = [&seen](const TicketRing &r, Place place) {
        int16_t i = r.Head;
        for (int16_t k = 0; k < r.Count; ++k, i = RingNextIndex(i, r)) {
            const TicketItem &item = r.Items[i];
            // The row time is left default; a number seen twice keeps the place written last.
            seen[item.TicketNo] = {place, item.SvcIdx, item.Passes, !item.Chain.isEmpty(), {}};
        }
    };
    for (int16_t s = 0; s < seeded::kServices; ++s) {
        ring(t.QServices[s].NormalQ, {Place::Service, s});
        // Emergency rings share the Service kind with index 100 + s, so service 2's emergency ring
        // is index 102.
        ring(t.QServices[s].EmergencyQ, {Place::Service, int16_t(100 + s)});
    }
    for (int16_t q : kCounters) {
        ring(t.QObjects[q].NormalQ, {Place::Own, q});
        ring(t.QObjects[q].EmergencyQ, {Place::Own, int16_t(100 + q)});
        const TicketItem &c = t.QObjects[q].CurTicket;
        // A counter whose current TicketNo is 0 or below adds no entry.
        if (c.TicketNo > 0)
            seen[c.TicketNo] = {{Place::Current, q}, c.SvcIdx, c.Passes, !c.Chain.isEmpty(), {}};
    }
    return seen;
}

namespace {

std::string WithoutId(const TicketItem &t)
{
    // The database ID is zeroed on a copy, so a ticket reads the same whether or not its row was
    // stored yet.
    TicketItem shown = t;
    shown.TicketDBID = 0;
    return Describe(shown);
}

} // namespace

std::vector<std::vector<std::string>> Rings(const HallTables &t)
{
    std::vector<std::vector<std::string>> all;
    // Every ring adds one inner vector, even when empty, so two tables' results line up position
    // by position.
    const auto ring = [&all](const TicketRing &r) {
        std::vector<std::string> items;
        int16_t i = r.Head;
        for (int16_t k = 0; k < r.Count; ++k, i = RingNextIndex(i, r))
            items.push_back(WithoutId(r.Items[i]));
        all.push_back(items);
    };
    for (int16_t s = 0; s < seeded::kServices; ++s) {
        ring(t.QServices[s].NormalQ);
        ring(t.QServices[s].EmergencyQ);
    }
    for (int16_t q : kCounters) {
        ring(t.QObjects[q].NormalQ);
        ring(t.QObjects[q].EmergencyQ);
        const TicketItem &c = t.QObjects[q].CurTicket;
        // Each counter adds a one-element entry after its two rings; "none" stands for a TicketNo
        // of 0 or below.
        all.push_back({c.TicketNo > 0 ? WithoutId(c) : "none"});
    }
    return all;
}

std::vector<std::vector<int>> Counts(const HallTables &t)
{
    std::vector<std::vector<int>> all;
    for (int16_t s = 0; s < seeded::kServices; ++s) {
        const QService &service = t.QServices[s];
        all.push_back({s, service.CountTicket, service.CountTicketServ, service.IssuedCount});
    }
    for (int16_t q : kCounters)
        all.push_back({q, t.QObjects[q].CountServed});
    return all;
}

void ExpectWaitingCountsOfTheQueues(const HallTables &t)
{
    std::vector<int> uncalled(kServiceSlots, 0);
    const auto ring = [&](const TicketRing &r, int16_t counted) {
        int16_t i = r.Head;
        for (int16_t k = 0; k < r.Count; ++k, i = RingNextIndex(i, r)) {
            const TicketItem &item = r.Items[i];
            // Service rings count toward their own service; counter rings pass -1 and count toward
            // the queue QueueOf gives the ticket's service number, so number 4 counts under A.
            const int16_t s = counted >= 0 ? counted : QueueOf(t.QServices[item.SvcIdx].q_Number);
            // Only tickets with zero passes count as never called.
            if (item.Passes == 0)
                ++uncalled[s];
        }
    };
    for (int16_t s = 0; s < seeded::kServices; ++s) {
        ring(t.QServices[s].NormalQ, s);
        ring(t.QServices[s].EmergencyQ, s);
    }
    for (int16_t q : kCounters) {
        ring(t.QObjects[q].NormalQ, -1);
        ring(t.QObjects[q].EmergencyQ, -1);
    }
    // For example, a CountTicket of 3 and a CountTicketServ of 2 need exactly one uncalled ticket
    // for that service.
    for (int16_t s = 0; s < seeded::kServices; ++s)
        EXPECT_EQ(t.QServices[s].CountTicket - t.QServices[s].CountTicketServ, uncalled[s])
            << "service " << s;
}

} // namespace hall::test::randomday
