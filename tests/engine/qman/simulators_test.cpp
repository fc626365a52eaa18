// The simulators' rules on the seeded hall: the key letters of the keypad's action buttons,
// the number field, a simulated ticket joining its queue and the database, and a simulated
// key served and shown as its keypad's would be.
#include "engine/qman/simulators.h"

#include "engine/qman/counterkeys.h"
#include "engine/queue/runstate.h"
#include "tests/engine/qman/enginefixture.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

using hall::SimKeyResult;
using hall::test::UnitKind;
namespace seeded = hall::test::seeded;
namespace simaction = hall::simaction;

namespace {

// Fixture for the simulator tests, built on the engine fixture; its one addition is RowOf, a
// lookup into the ticket rows the simulators write.
class Simulators : public hall::test::EngineFixture
{
protected:
    // Returns one column of the "rData" row whose "ID" is id. The column name is quoted into the
    // SQL text and the id is bound to the placeholder. The UTF-8 buffer lives until the end of the
    // full expression, so the pointer is valid for the whole Scalar call.
    QVariant RowOf(int32_t id, const char *column)
    {
        return Scalar(QStringLiteral(R"(SELECT "%1" FROM "rData" WHERE "ID" = ?)")
                          .arg(QLatin1String(column))
                          .toUtf8()
                          .constData(),
                      {id});
    }
};

} // namespace

// Each case maps a button and number field to a key letter through Mapkey, and the same field must
// parse through ReadSimNumber.
TEST(SimulatorKeys, ActionButtonsGiveTheirKeyLettersByTheNumberField)
{
    struct Case
    {
        int button;
        const char *field;
        char key;
        int16_t number;
    };
    // A trailing '#' changes the letter for Pass ("12" gives 'h', "12#" gives 'k') and for Trans
    // ('p' becomes 'x'). Voice gives 'n' whatever the field holds. An empty field reads as 0, and
    // "1#2" reads as 1. Button 7 maps to no letter.
    const Case cases[] = {
        {simaction::Pass, "", 'm', 0},     {simaction::Pass, "12", 'h', 12},
        {simaction::Pass, "12#", 'k', 12}, {simaction::Trans, "5", 'p', 5},
        {simaction::Trans, "", 'p', 0},    {simaction::Trans, "5#", 'x', 5},
        {simaction::Voice, "", 'n', 0},    {simaction::Voice, "37", 'n', 37},
        {simaction::Next, "1#2", 'e', 1},  {7, "", '\0', 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.button) + " " + c.field);
        const QString field = QString::fromLatin1(c.field);
        EXPECT_EQ(hall::Mapkey(c.button, field), c.key);
        // Starting from -1 proves the parse wrote the expected value, including 0.
        int16_t number = -1;
        ASSERT_TRUE(hall::ReadSimNumber(field, number));
        EXPECT_EQ(number, c.number);
    }
    // 40000 is above the int16_t maximum of 32767, so the read fails and leaves the earlier 7 in
    // place. -32768, the type's minimum, is accepted.
    int16_t number = 7;
    EXPECT_FALSE(hall::ReadSimNumber(QStringLiteral("40000"), number));
    EXPECT_EQ(number, 7);
    EXPECT_TRUE(hall::ReadSimNumber(QStringLiteral("-32768"), number));
}

// With the common counter at 17, the normal click draws 17 and the emergency click draws 18,
// leaving 19. Each ticket lands in its own queue of service C.
TEST_P(Simulators, AClickIssuesTheNextCommonNumberAsATicketOfTheChosenDispenser)
{
    run.GlobalTicketNo = 17;
    EXPECT_EQ(hall::SimulateTicket(engine, seeded::Dispenser, seeded::C, false), 17);
    EXPECT_EQ(hall::SimulateTicket(engine, seeded::Dispenser, seeded::C, true), 18);
    EXPECT_EQ(run.GlobalTicketNo, 19);
    const hall::QService &c = Service(seeded::C);
    ASSERT_EQ(hall::test::Describe(c.NormalQ).size(), 1u);
    ASSERT_EQ(hall::test::Describe(c.EmergencyQ).size(), 1u);
    const hall::TicketItem emergency = hall::RingPeek(c.EmergencyQ);
    EXPECT_EQ(emergency.TicketNo, 18);
    EXPECT_TRUE(emergency.Emergency);
    // In the database row, the emergency ticket has ticketFlag 1 and Flags 0.
    EXPECT_EQ(RowOf(emergency.TicketDBID, "ticketFlag").toInt(), 1);
    EXPECT_EQ(RowOf(emergency.TicketDBID, "TicketNo").toInt(), 18);
    EXPECT_EQ(RowOf(emergency.TicketDBID, "Flags").toInt(), 0);
    EXPECT_EQ(Object(seeded::Dispenser).CurTicket.TicketNo, 18);
    EXPECT_TRUE(run.WaitingChanged);
}

// seeded::kServices is one past the seeded services, the last simulator slot is empty, and
// seeded::kObjects is out of the object range. None of these draws a number or writes a row.
TEST_P(Simulators, AClickOnAnEmptySlotOrForNoDispenserDoesNothing)
{
    run.GlobalTicketNo = 17;
    EXPECT_EQ(hall::SimulateTicket(engine, seeded::Dispenser, seeded::kServices, false), 0);
    EXPECT_EQ(hall::SimulateTicket(engine, seeded::Dispenser, hall::kSimServiceSlots - 1, true), 0);
    EXPECT_EQ(hall::SimulateTicket(engine, seeded::kObjects, seeded::A, false), 0);
    EXPECT_EQ(run.GlobalTicketNo, 17);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "rData")").toInt(), 0);
}

// With both series options on, D's ticket is numbered from A's counter (105 to 106) and joins A's
// queue, while D's counter and queue stay untouched.
TEST_P(Simulators, WithRoutedSeriesARoutedServiceDrawsAndQueuesAtItsRouteTarget)
{
    options.MultiTicketSeries = true;
    options.RoutedSeries = true;
    Service(seeded::A).NextTicketNo = 105;
    Service(seeded::D).NextTicketNo = 401;
    EXPECT_EQ(hall::SimulateTicket(engine, seeded::Dispenser, seeded::D, false), 105);
    EXPECT_EQ(Service(seeded::A).NextTicketNo, 106);
    EXPECT_EQ(Service(seeded::D).NextTicketNo, 401);
    const std::vector<std::string> queued = hall::test::Describe(Service(seeded::A).NormalQ);
    ASSERT_EQ(queued.size(), 1u);
    // rfind at position 0 tests that the description begins with "#105 ".
    EXPECT_EQ(queued[0].rfind("#105 ", 0), 0u) << queued[0];
    EXPECT_TRUE(hall::test::Describe(Service(seeded::D).NormalQ).empty());
}

// Tickets 7 and 8 wait at A and B, issued at times 100 and 101. Key 'e' on counter 1 serves 7,
// sends "0007" to keypad unit 1 as an 'H' message, dispatches once and puts one entry on the
// announce ring.
TEST_P(Simulators, AKeyIsServedShownOnItsCounterAndHandedToTheAnnouncer)
{
    AddUnit(1, UnitKind::CounterKeypad);
    Issue(seeded::A, 7, 100.0f);
    Issue(seeded::B, 8, 101.0f);
    const SimKeyResult next = hall::SimulateKey(engine, seeded::Counter1, 'e', 0);
    EXPECT_EQ(next.ticket, 7);
    EXPECT_EQ(next.waiting, 1); // B's ticket still waits
    ASSERT_EQ(Received(1, 'H').size(), 1);
    EXPECT_EQ(Received(1, 'H')[0].data, "0007");
    EXPECT_EQ(seams.dispatches, 1);
    EXPECT_EQ(tables->AnnounceRing.Count, 1);

    // A message key shows no ticket: with DisplayType 0 the counter goes blank.
    options.DisplayType = 0;
    // Key 'z' with number 4 returns ticket -1 and sends a second 'H' message.
    const SimKeyResult message = hall::SimulateKey(engine, seeded::Counter1, 'z', 4);
    EXPECT_EQ(message.ticket, -1);
    ASSERT_EQ(Received(1, 'H').size(), 2);
    EXPECT_EQ(Received(1, 'H')[1].data, "0>><");
}

// The suite runs on the Sqlite engine only.
INSTANTIATE_TEST_SUITE_P(Engines, Simulators, ::testing::Values(hall::test::Engine::Sqlite),
                         hall::test::EngineName);
