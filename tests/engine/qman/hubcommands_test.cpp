// The hub exchanges over the emulated bus: the poll with its members' waiting counts and
// keys, the display of what they call, the status of its members, the member lists, and
// the hub's turn in the scan.
#include "engine/qman/hubcommands.h"

#include "engine/qman/scancycle.h"
#include "engine/queue/hubtable.h"
#include "engine/shared/programprofile.h"
#include "engine/shared/systemoptions.h"
#include "tests/engine/qman/enginefixture.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

#include <initializer_list>

using hall::DeviceType;
using hall::test::Answer;
using hall::test::UnitKind;
namespace seeded = hall::test::seeded;
using namespace std::chrono_literals;

namespace {

constexpr int kHubAddress = 5;

class HubCommands : public hall::test::EngineFixture
{
protected:
    // Only the hub is polled; the units behind it answer through its items.
    void SetUp() override
    {
        EngineFixture::SetUp();
        KeepOnly({seeded::Hub});
    }

    // Objects `members` become the counters behind the hub, and no other object is one:
    // addresses 20, 21, ... and numbers 20, 21, ... in table order. The first serves A.
    void HubOf(std::initializer_list<int16_t> members)
    {
        Object(seeded::HubCounter).d_Hubid = 0;
        int n = 20;
        for (int16_t q : members) {
            hall::QObject &counter = Object(q);
            counter.d_Type = DeviceType::BusCounter;
            counter.d_Hubid = Object(seeded::Hub).d_id;
            counter.d_Address = static_cast<uint8_t>(n);
            counter.d_Number = static_cast<int16_t>(n++);
            counter.SvcCount = 0;
        }
        hall::QObject &first = Object(*members.begin());
        first.SvcList[0] = seeded::A;
        first.SvcPriority[0] = 1;
        first.SvcCount = 1;
        first.ServiceIdx = seeded::A;
        hall::SetupHubMembers(*tables, hall::ProgramProfile{});
    }
    // `n` tickets transferred to object `q` itself.
    void Waiting(int16_t q, int n)
    {
        for (int k = 0; k < n; ++k)
            ASSERT_TRUE(hall::RingEnqueue(hall::TicketItem{}, Object(q).NormalQ));
    }
    hall::test::EmulatedUnit &hub = AddUnit(kHubAddress, UnitKind::Hub);
};

// The data of the one command received after the first `before`; empty when none came,
// "(more than one)" when several did.
QByteArray NewData(const QList<hall::test::ReceivedCommand> &received, qsizetype before)
{
    if (received.size() == before)
        return {};
    return received.size() == before + 1 ? received.last().data : "(more than one)";
}

} // namespace

TEST_P(HubCommands, ThePollCarriesEachMembersWaitingCountLowByteFirstEscaped)
{
    HubOf({4, 7, 9});
    const hall::HubRow &row = tables->HubTable[seeded::Hub];
    EXPECT_EQ((std::vector<int16_t>(row.begin(), row.begin() + 4)),
              (std::vector<int16_t>{3, 4, 7, 9}));
    Waiting(4, 5);
    Waiting(9, 300);
    EXPECT_EQ(hall::BuildHubQueryData(engine, seeded::Hub), QByteArray::fromHex("0500 0000 2c01"));
    hall::RingInit(Object(4).NormalQ);
    Waiting(4, 2); // 0x02 is escaped
    hall::RingInit(Object(9).NormalQ);
    EXPECT_EQ(hall::BuildHubQueryData(engine, seeded::Hub),
              QByteArray::fromHex("c022 00 0000 0000"));
    for (int16_t q : {4, 7, 9})
        Object(q).d_Hubid = 0;
    hall::SetupHubMembers(*tables, hall::ProgramProfile{});
    EXPECT_TRUE(hall::BuildHubQueryData(engine, seeded::Hub).isEmpty());
}

TEST_P(HubCommands, AKeyFromAMemberCallsItsTicketAndTheHubShowsIt)
{
    HubOf({4, 7, 9});
    Issue(seeded::A, 12, 100);
    hub.QueueAnswer(Answer::Reply("0e1.")); // slot 0 Next, slot 1 no key
    ASSERT_TRUE(hall::QueryHub(engine, seeded::Hub));

    ASSERT_EQ(Received(kHubAddress, 'Q').size(), 1);
    EXPECT_EQ(Received(kHubAddress, 'Q')[0].data, QByteArray::fromHex("0100 0000 0000"));
    ASSERT_EQ(Received(kHubAddress, 'H').size(), 1);
    EXPECT_EQ(Received(kHubAddress, 'H')[0].data, "100012");
    EXPECT_EQ(Service(seeded::A).NormalQ.Count, 0);
    EXPECT_EQ(Object(4).CurTicket.TicketNo, 12);
    EXPECT_TRUE(Object(seeded::Hub).Alive);
    EXPECT_TRUE(Object(4).Alive); // each member that sent an item is online
    EXPECT_TRUE(Object(7).Alive);
    EXPECT_FALSE(Object(9).Alive);
    ASSERT_FALSE(seams.views.isEmpty());
    EXPECT_EQ(seams.views.last().index, 4);
    EXPECT_EQ(seams.views.last().ticket, 12);

    // A hub that does not take its display is logged and stays online.
    hub.QueueAnswer(Answer::Reply("0e")); // 12 finished, nothing waits
    hub.QueueAnswer(Answer::Silent());
    EXPECT_TRUE(hall::QueryHub(engine, seeded::Hub));
    EXPECT_EQ(Received(kHubAddress, 'H').last().data, "10----");
    EXPECT_TRUE(LogText().contains("ShowDisplay HUB 5 fail: 10----"));
    EXPECT_TRUE(Object(seeded::Hub).Alive);
}

TEST_P(HubCommands, ReplyItemsAreReadUpToTheFirstThatDoesNotFit)
{
    struct Case
    {
        const char *name;
        QByteArray items;
        int16_t displayType;
        QByteArray display; // "H" data; empty: no "H"
        QByteArray message; // "I" data to the hub; empty: none
        QByteArray error;   // the rest logged after "Query HUB error, "
    };
    const Case cases[] = {
        {"a call by number", "2n001A", 0, "120026", {}, {}},
        {"a slot past the members", "7e", 0, {}, {}, "7e"},
        {"an item too short for its number", "1.0e2n00", 0, "10----", {}, "2n00"},
        {"no items", "", 0, {}, {}, {}},
        {"a message shown as blank", "2z0004", 0, "120>><", {}, {}},
        {"a message through the hub", "2z0004", 1, {}, "2Back soon", {}},
    };
    HubOf({4, 7, 9});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        options.DisplayType = c.displayType;
        const qsizetype shows = Received(kHubAddress, 'H').size();
        const qsizetype messages = Received(kHubAddress, 'I').size();
        const qsizetype errors = LogText().count("Query HUB error, ");
        hub.QueueAnswer(Answer::Reply(c.items));
        EXPECT_TRUE(hall::QueryHub(engine, seeded::Hub));
        EXPECT_TRUE(Object(seeded::Hub).Alive);
        EXPECT_EQ(NewData(Received(kHubAddress, 'H'), shows), c.display);
        EXPECT_EQ(NewData(Received(kHubAddress, 'I'), messages), c.message);
        EXPECT_EQ(LogText().count("Query HUB error, "), errors + (c.error.isEmpty() ? 0 : 1));
        EXPECT_TRUE(c.error.isEmpty() || LogText().contains("Query HUB error, " + c.error));
    }
}

TEST_P(HubCommands, ASilentHubIsLoggedAndOfflineAfterMaxTxFail)
{
    HubOf({4, 7, 9});
    options.MaxTxFail = 0; // the first silence passes the limit
    Waiting(7, 0x41);
    hub.QueueAnswer(Answer::Silent());
    EXPECT_FALSE(hall::QueryHub(engine, seeded::Hub));
    // The query data as the log writes control bytes.
    EXPECT_TRUE(LogText().contains("Query HUB 5 fail: \\x00\\x00A\\x00\\x00\\x00"))
        << LogText().toStdString();
    EXPECT_FALSE(Object(seeded::Hub).Alive);
    EXPECT_FALSE(Object(seeded::Hub).Active);
    // Offline: neither polled nor asked for its status until it is woken.
    EXPECT_FALSE(hall::QueryHub(engine, seeded::Hub));
    hall::ReadHubStatus(engine, seeded::Hub);
    EXPECT_EQ(hub.Received().size(), 1);
}

TEST_P(HubCommands, TheStatusSetsEachMemberOnlineOrResendsAWrongList)
{
    HubOf({4, 7, 9});
    hub.QueueAnswer(Answer::Reply("101"));
    hall::ReadHubStatus(engine, seeded::Hub);
    EXPECT_TRUE(Object(4).Alive);
    EXPECT_FALSE(Object(7).Alive);
    EXPECT_TRUE(Object(9).Alive);

    // Two answers for three members: the hub gets its list again.
    hub.QueueAnswer(Answer::Reply("10"));
    hall::ReadHubStatus(engine, seeded::Hub);
    ASSERT_EQ(Received(kHubAddress, 'L').size(), 1);
    EXPECT_EQ(Received(kHubAddress, 'L')[0].data, "30D0E0F"); // addresses 20, 21, 22
    EXPECT_TRUE(LogText().contains("HUB Address #5 have invalid config, resent."));
    EXPECT_TRUE(Object(4).Alive); // untouched

    hub.QueueAnswer(Answer::Silent());
    hall::ReadHubStatus(engine, seeded::Hub);
    EXPECT_FALSE(Object(4).Alive);
    EXPECT_FALSE(Object(9).Alive);

    EXPECT_TRUE(hall::WriteHubConfig(engine, seeded::Hub));
    EXPECT_EQ(Received(kHubAddress, 'W').last().data, "30D0E0F");
    EXPECT_EQ(hub.HubConfig(), "30D0E0F");
}

TEST_P(HubCommands, TheScanPollsAHubAndReadsItsStatusEverySixSeconds)
{
    // The seeded hub serves the counter at address 9 in slot 0.
    hub.AddMember(9);
    const auto walk = [this] {
        while (hall::ScanCycle(engine) != hall::ScanStep::WalkEnded) {
        }
    };
    walk();
    EXPECT_EQ(Received(kHubAddress, 'Q').size(), 1);
    ASSERT_EQ(Received(kHubAddress, 'V').size(), 1);
    EXPECT_TRUE(Object(seeded::HubCounter).Alive); // its status "1"
    EXPECT_EQ(Object(seeded::Hub).HubStatusDelay, hall::kHubStatusSeconds);
    for (int second = 1; second <= hall::kHubStatusSeconds; ++second) {
        m_clock.Advance(1s);
        hall::TickQObjectTimers(engine);
        walk();
        EXPECT_EQ(Received(kHubAddress, 'V').size(), second < hall::kHubStatusSeconds ? 1 : 2)
            << second;
    }
    EXPECT_EQ(Received(kHubAddress, 'Q').size(), 1 + hall::kHubStatusSeconds);
}

INSTANTIATE_TEST_SUITE_P(Engines, HubCommands, ::testing::Values(hall::test::Engine::Sqlite),
                         hall::test::EngineName);
