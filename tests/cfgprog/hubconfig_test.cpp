// The hubs' settings from the configuration program: the HUB configuration block byte for
// byte (the documented example, an empty hall, values it cannot carry), its send to every
// hub, the hubs' clocks and option, and the reading of the option as the dialog reads it.
#include "cfgprog/hubconfig.h"

#include "engine/shared/inifile.h"
#include "tests/cfgprog/cfgunitsfixture.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

using hall::DeviceType;
using hall::test::Answer;
using hall::test::UnitKind;

namespace {

class HubConfig : public hall::test::CfgUnitsFixture
{
protected:
    void AddDirection(int16_t display, int16_t counter, int16_t direction)
    {
        tables->InfoDirection.push_back({static_cast<int16_t>(tables->QObjects[display].d_id),
                                         static_cast<int16_t>(tables->QObjects[counter].d_id),
                                         direction});
        tables->InfoDirectionCount = static_cast<int16_t>(tables->InfoDirection.size());
    }
    // The documented hall: two services, counter 1 at address 2 on the first, counter 2 at
    // address 4 without a service, dispenser 5 at address 3, a main display at address 6
    // showing counter 1 to direction 1 and counter 2 to direction 2; a hub at address 7.
    void DocumentedHall()
    {
        AddService(1, "One", 1000);
        AddService(2, "Two", 2000);
        const int16_t c1 = AddObject(DeviceType::BusCounter, 1, 2);
        tables->QObjects[c1].ServiceIdx = 0;
        const int16_t c2 = AddObject(DeviceType::BusCounter, 2, 4);
        AddObject(DeviceType::BusDispenser, 5, 3);
        const int16_t display = AddObject(DeviceType::BusMainDisplay, 8, 6);
        AddObject(DeviceType::BusHub, 9, 7);
        AddDirection(display, c1, 1);
        AddDirection(display, c2, 2);
    }
};

// The example's 31 characters before stuffing.
const QByteArray kDocumentedBlock = QByteArray::fromHex("31 46"
                                                        "50 65 6C 6D 6F 72 61"
                                                        "00"
                                                        "32 31 E8 03 32 D0 07"
                                                        "32 31 32 30 32 34 2F"
                                                        "31 35 33"
                                                        "31 36 31 32");

} // namespace

TEST_F(HubConfig, TheDocumentedHallGivesTheDocumentedBlock)
{
    DocumentedHall();
    hall::test::EmulatedUnit &hub = emulator.AddUnit(7, UnitKind::Hub);
    QByteArray block;
    QByteArray problem;
    ASSERT_TRUE(hall::BuildHubConfigFrame(*tables, block, problem));
    // The byte 03 of the series 1000 travels as C0 23; the length still says 31.
    QByteArray stuffed = kDocumentedBlock;
    stuffed.replace(QByteArray::fromHex("E8 03"), QByteArray::fromHex("E8 C0 23"));
    EXPECT_EQ(block, stuffed);
    EXPECT_EQ(block.size(), 32);

    EXPECT_TRUE(
        RunToEnd([&](hall::RunDone done) { return hubs.SendHubConfigToAll(done, problem); }));
    ASSERT_EQ(Received(7, 'L').size(), 1);
    EXPECT_EQ(Received(7, 'L')[0].data, stuffed);
    EXPECT_EQ(hub.HubBlock(), kDocumentedBlock);
    // Only the hub was sent anything.
    EXPECT_EQ(emulator.Frames().size(), 1);
}

TEST_F(HubConfig, TheBlockCountsWhatTheHallHolds)
{
    QByteArray block;
    QByteArray problem;
    ASSERT_TRUE(hall::BuildHubConfigFrame(*tables, block, problem));
    EXPECT_EQ(block, QByteArray("0EPelmora\0"
                                "0000",
                                14));

    // Sixty-one counters: 10 + 1 + (1 + 183) + 1 + 1 = 197; a main display with a direction
    // per counter adds 1 + 1 + 61, and the two digits hold 259 modulo 256.
    for (int k = 0; k < 61; ++k)
        AddObject(DeviceType::BusCounter, k, k + 1);
    ASSERT_TRUE(hall::BuildHubConfigFrame(*tables, block, problem));
    EXPECT_EQ(block.left(2), "C5");
    AddObject(DeviceType::BusMainDisplay, 99, 99);
    ASSERT_TRUE(hall::BuildHubConfigFrame(*tables, block, problem));
    EXPECT_EQ(block.left(2), "03");
    EXPECT_EQ(block.size(), 259);
    // Every counter has no service ("/") and the display shows none of them ("0").
    EXPECT_EQ(block.mid(12, 3), "01/");
    EXPECT_EQ(block.right(61), QByteArray(61, '0'));
}

TEST_F(HubConfig, AValueTheBlockCannotCarryRefusesTheUploadBeforeAnythingIsSent)
{
    struct Case
    {
        const char *name;
        std::function<void()> spoil;
        const char *named; // what the message names
    };
    const Case cases[] = {
        {"a service number of 208", [&] { tables->QServices[0].q_Number = 208; },
         "q_Number of service 'One' is 208"},
        {"a series beyond 16 bits", [&] { tables->QServices[1].q_Series = 65536; },
         "q_Series of service 'Two' is 65536"},
        {"a negative series", [&] { tables->QServices[1].q_Series = -1; }, "service 'Two'"},
        {"a counter number of 208", [&] { tables->QObjects[0].d_Number = 208; },
         "d_Number of counter 'Unit 1' is 208"},
        {"a dispenser address of 210", [&] { tables->QObjects[2].d_Address = 210; },
         "d_Address of dispenser 'Unit 5'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tables->ServiceCount = 0;
        tables->QObjectCount = 0;
        tables->InfoDirection.clear();
        DocumentedHall();
        // The largest values that fit go through.
        tables->QServices[0].q_Number = 207;
        tables->QServices[1].q_Series = 65535;
        QByteArray block;
        QByteArray problem;
        ASSERT_TRUE(hall::BuildHubConfigFrame(*tables, block, problem));
        c.spoil();
        EXPECT_FALSE(hall::BuildHubConfigFrame(*tables, block, problem));
        EXPECT_TRUE(block.isEmpty());
        EXPECT_TRUE(problem.contains(c.named)) << problem.constData();
        EXPECT_FALSE(hubs.SendHubConfigToAll([](bool) { ADD_FAILURE(); }, problem));
        EXPECT_TRUE(problem.contains(c.named));
    }
    EXPECT_FALSE(runner.Running());
    EXPECT_TRUE(emulator.Frames().isEmpty());
}

TEST_F(HubConfig, EveryHubIsTriedAndOneSilentHubFailsTheRun)
{
    DocumentedHall();
    AddObject(DeviceType::BusHub, 10, 8);
    AddObject(DeviceType::BusHub, 11, 10);
    emulator.AddUnit(7, UnitKind::Hub).SetResponder([](const auto &) { return Answer::Silent(); });
    hall::test::EmulatedUnit &second = emulator.AddUnit(8, UnitKind::Hub);
    hall::test::EmulatedUnit &third = emulator.AddUnit(10, UnitKind::Hub);
    QByteArray problem;
    EXPECT_FALSE(
        RunToEnd([&](hall::RunDone done) { return hubs.SendHubConfigToAll(done, problem); }));
    EXPECT_EQ(second.HubBlock(), kDocumentedBlock);
    EXPECT_EQ(third.HubBlock(), kDocumentedBlock);

    // The clock, one for every hub, and the option as one character.
    EXPECT_FALSE(RunToEnd([&](hall::RunDone done) { return hubs.SendDateTimeToHubs(done); }));
    EXPECT_EQ(second.HubClock(), "900J<72");
    EXPECT_EQ(third.HubClock(), "900J<72");
    EXPECT_FALSE(RunToEnd([&](hall::RunDone done) { return hubs.SendHubOptionToAll(10, done); }));
    EXPECT_EQ(second.HubOption(), ":");
    EXPECT_EQ(third.HubOption(), ":");
    EXPECT_EQ(Letters(7), "LUK");
}

TEST_F(HubConfig, WithNoHubNothingIsSentAndEveryRunSucceeds)
{
    AddObject(DeviceType::BusCounter, 1, 1);
    emulator.AddUnit(1, UnitKind::CounterKeypad);
    QByteArray problem;
    EXPECT_TRUE(
        RunToEnd([&](hall::RunDone done) { return hubs.SendHubConfigToAll(done, problem); }));
    EXPECT_TRUE(RunToEnd([&](hall::RunDone done) { return hubs.SendDateTimeToHubs(done); }));
    EXPECT_TRUE(RunToEnd([&](hall::RunDone done) { return hubs.SendHubOptionToAll(5, done); }));
    EXPECT_TRUE(emulator.Frames().isEmpty());
    EXPECT_EQ(hall::GetHubQueryData(0), QByteArray());
}

TEST(FromToval, TheEntryIsReadByItsLeadingNumberWithHalvesToEven)
{
    struct Case
    {
        const char *text;
        bool fits;
        int16_t value;
        bool valid;
    };
    const Case cases[] = {
        {"10", true, 10, true},     {"1", true, 1, true},         {"0", true, 0, false},
        {"11", true, 11, false},    {"7 tickets", true, 7, true}, {" 3", true, 3, true},
        {"2.5", true, 2, true},     {"3.5", true, 4, true},       {"10.5", true, 10, true},
        {"abc", true, 0, false},    {"", true, 0, false},         {"-3", true, -3, false},
        {"99999", false, 0, false}, {"65541", false, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const hall::FromTovalEntry entry = hall::ReadFromToval(c.text);
        EXPECT_EQ(entry.fits, c.fits);
        if (c.fits) {
            EXPECT_EQ(entry.value, c.value);
        }
        EXPECT_EQ(entry.valid, c.valid);
    }
}
