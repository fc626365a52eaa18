// The service-choice rule: priority levels, emergency heads, the counter's own rings,
// ties.
#include "engine/queue/servicechoice.h"

#include "engine/queue/halltables.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>

using hall::TicketItem;

namespace {

class ServiceChoice : public ::testing::Test
{
protected:
    // Services A, B, C at indexes 0, 1, 2; counter 0 serves them with these priorities.
    void Serve(std::initializer_list<std::pair<uint8_t, uint8_t>> links)
    {
        tables->ServiceCount = 3;
        tables->QObjectCount = 1;
        hall::QObject &counter = tables->QObjects[0];
        int16_t k = 0;
        for (const auto &[service, priority] : links) {
            counter.SvcList[k] = service;
            counter.SvcPriority[k] = priority;
            ++k;
        }
        counter.SvcCount = k;
    }
    static TicketItem Ticket(int16_t number, int16_t service, float issued, bool emergency = false)
    {
        TicketItem t;
        t.TicketNo = number;
        t.SvcIdx = service;
        t.IssueTime = issued;
        t.Emergency = emergency;
        return t;
    }
    void Queue(int16_t service, const TicketItem &t)
    {
        hall::QService &s = tables->QServices[service];
        hall::RingEnqueue(t, t.Emergency ? s.EmergencyQ : s.NormalQ);
    }
    void QueueOwn(const TicketItem &t)
    {
        hall::QObject &c = tables->QObjects[0];
        hall::RingEnqueue(t, t.Emergency ? c.EmergencyQ : c.NormalQ);
    }
    // The numbers the counter calls until nothing waits.
    std::vector<int16_t> CallAll()
    {
        std::vector<int16_t> called;
        for (TicketItem t = hall::GetNextTicket(*tables, 0); t.TicketNo != -1;
             t = hall::GetNextTicket(*tables, 0))
            called.push_back(t.TicketNo);
        return called;
    }

    std::unique_ptr<hall::HallTables> tables = std::make_unique<hall::HallTables>();
};

} // namespace

TEST_F(ServiceChoice, TheFirstLevelWithWaitingTicketsIsEmptiedFirst)
{
    Serve({{0, 1}, {1, 2}});
    Queue(1, Ticket(1, 1, 100)); // B's ticket is the oldest
    Queue(0, Ticket(2, 0, 200));
    Queue(0, Ticket(3, 0, 300));
    // An emergency of the lower level does not jump the level either.
    Queue(1, Ticket(4, 1, 50, true));
    EXPECT_EQ(hall::ChooseService(*tables, 0), 0);
    EXPECT_EQ(CallAll(), (std::vector<int16_t>{2, 3, 4, 1}));
}

TEST_F(ServiceChoice, WithinALevelTheOldestEmergencyThenTheOldestNormalWins)
{
    Serve({{0, 1}, {2, 1}});
    Queue(0, Ticket(1, 0, 100));
    Queue(2, Ticket(2, 2, 150));
    Queue(2, Ticket(3, 2, 300, true)); // issued after A's oldest normal ticket
    Queue(0, Ticket(4, 0, 250, true));
    EXPECT_EQ(CallAll(), (std::vector<int16_t>{4, 3, 1, 2}));
}

TEST_F(ServiceChoice, EqualHeadsGoToTheEarlierSlotAndToTheService)
{
    Serve({{2, 1}, {0, 1}});
    Queue(0, Ticket(1, 0, 100, true));
    Queue(2, Ticket(2, 2, 100, true));
    EXPECT_EQ(hall::ChooseService(*tables, 0), 2); // slot 0 holds service C
    hall::RingInit(tables->QServices[0].EmergencyQ);

    // The counter's own head ties with the service's head: the service's goes first; an
    // older own head goes before it.
    QueueOwn(Ticket(7, 0, 100, true));
    QueueOwn(Ticket(8, 0, 90, false));
    Queue(2, Ticket(9, 2, 80));
    EXPECT_EQ(CallAll(), (std::vector<int16_t>{2, 7, 9, 8}));
}

TEST_F(ServiceChoice, ACounterWithoutServicesCallsItsOwnTickets)
{
    Serve({});
    QueueOwn(Ticket(5, 1, 10));
    EXPECT_EQ(hall::ChooseService(*tables, 0), -1);
    EXPECT_EQ(CallAll(), (std::vector<int16_t>{5}));
    const TicketItem none = hall::GetNextTicket(*tables, 0);
    EXPECT_EQ(none.TicketNo, -1);
    EXPECT_EQ(none.SvcIdx, 63);
}
