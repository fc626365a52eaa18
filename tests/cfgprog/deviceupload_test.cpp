// The configuration program's sends to the units over the emulated bus: the dispensers'
// tables on the bus and behind a hub (with the hub's pause), the clocks, the power-up with
// its Cancel, the system reset, the character table and the ZR font file, and the runs
// that go unit by unit, one at a time.
#include "cfgprog/deviceupload.h"

#include "engine/bus/busframe.h"
#include "engine/queue/ticketring.h"
#include "tests/cfgprog/cfgunitsfixture.h"
#include "tests/support/printers.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using hall::DeviceType;
using hall::test::Answer;
using hall::test::UnitKind;

namespace {

// clock7 of the fake clock, 2026-12-07 09:00:00, a Monday: 9, 0, 0, 26, 12, 7, 2 (Sunday 1),
// each + 48.
const QByteArray kClock7 = "900J<72";

// Fixture for the uploads: the services it adds become the dispenser tables, and the helper below
// reads back what a hub passed on to its members.
class DeviceUpload : public hall::test::CfgUnitsFixture
{
protected:
    // Three services on keys 1, 4 and 2; the second's name has 70 characters.
    void ThreeServices()
    {
        // The fourth argument is the service's key, so the K table lists the three services as 01,
        // 04 and 02 in the order they were added.
        AddService(1, "Savings", 1000, 1);
        // Seventy characters is more than an M record keeps, so the second record shows the cut to
        // 63 characters and the NUL.
        AddService(2, QByteArray(70, 'x'), 2000, 4);
        AddService(3, "Loans", 3000, 2);
    }
    // The letters of the data each routed "N" carried to the member (after its address).
    QByteArray RoutedLetters(int hub) const
    {
        // Each routed N carries the member's address character at index 0 and the wrapped
        // command's letter at index 1; "XK03010402" "1" gives 'K'.
        QByteArray letters;
        for (const hall::test::ReceivedCommand &c : Received(hub, 'N'))
            letters += c.data.mid(1, 1);
        return letters;
    }
};

} // namespace

// A dispenser straight on the bus: the tables go to address 32 itself, with no J frames and no N
// wrapping.
TEST_F(DeviceUpload, ADispenserOnTheBusTakesItsTablesWithNoHubPause)
{
    ThreeServices();
    // The third argument is the bus address, and it must match the emulated unit added next.
    const int16_t d = AddObject(DeviceType::BusDispenser, 5, 32);
    emulator.AddUnit(32, UnitKind::TicketDispenser);
    EXPECT_TRUE(uploads.SendPrinterConfig(d));

    // One K, one P, three M records (one for each service, in index order) and a closing N.
    EXPECT_EQ(Letters(32), "KPMMMN");
    for (const QByteArray &heard : Heard())
        EXPECT_TRUE(heard.startsWith("32:")) << heard.constData();
    // 2 + 3 x 2 + 1 characters: the count, each service's key, "1" from the menu.
    EXPECT_EQ(Received(32, 'K')[0].data, "03010402"
                                         "1");
    // Every M record has the same size, whatever the name's length, and starts with its two-digit
    // index.
    const QList<hall::test::ReceivedCommand> m = Received(32, 'M');
    ASSERT_EQ(m.size(), 3);
    const char *indexes[] = {"00", "01", "02"};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(m[k].data.size(), 131);
        EXPECT_EQ(m[k].data.left(2), indexes[k]);
    }
    // After the index comes one character ("0"), then the name ended by its NUL.
    EXPECT_EQ(m[0].data.mid(2, 1 + 8), QByteArray("0Savings\0", 9));
    // The long name is cut to 63 characters and its NUL.
    EXPECT_EQ(m[1].data.mid(3, 64), QByteArray(63, 'x') + QByteArray(1, '\0'));
    // The pause log records each wait the upload asked for, in order.
    EXPECT_EQ(pauseLog.Durations(), (QList<std::chrono::milliseconds::rep>{200, 5000}));
    // The upload writes its own log file into the program folder.
    EXPECT_FALSE(folder.Read(QStringLiteral("TDSVCfg.log")).isEmpty());
}

// The same dispenser reached through a hub: the hub is told to stop polling, each table is routed,
// and polling starts again afterwards.
TEST_F(DeviceUpload, BehindAHubTheTablesGoThroughItWhileItStopsPolling)
{
    ThreeServices();
    const int16_t hub = AddObject(DeviceType::BusHub, 9, 5);
    // The fourth argument makes the hub the dispenser's parent, so the upload goes through the
    // hub's address 5 and not to 40.
    const int16_t d = AddObject(DeviceType::BusDispenser, 6, 40, hub);
    hall::test::EmulatedUnit &unit = emulator.AddUnit(5, UnitKind::Hub);
    unit.AddMember(40, UnitKind::TicketDispenser);
    EXPECT_TRUE(uploads.SendPrinterConfig(d));

    // "J" "0", the tables each wrapped in "N" with the dispenser's address character
    // (40 + 48 = "X"), then after the 5 s "J" "1".
    EXPECT_EQ(Letters(5), "JNNNNNNJ");
    EXPECT_EQ(RoutedLetters(5), "KPMMMN");
    for (const hall::test::ReceivedCommand &c : Received(5, 'N'))
        EXPECT_EQ(c.data.left(1), "X");
    // No K is addressed to the hub itself; it only reaches the hub inside N.
    EXPECT_EQ(Received(5, 'K').size(), 0);
    EXPECT_EQ(Received(5, 'J')[0].data, "0");
    EXPECT_EQ(Received(5, 'J')[1].data, "1");
    // The routed N is the address character followed by exactly the data a direct K would carry.
    EXPECT_EQ(Received(5, 'N')[0].data, "XK03010402"
                                        "1");
    // The hub passes all six wrapped commands on to its member.
    EXPECT_EQ(unit.Member(40)->Received().size(), 6);
    ASSERT_EQ(pauseLog.pauses.size(), 2);
    EXPECT_EQ(pauseLog.pauses[1].duration.count(), 5000);
    // The 5000 ms pause comes after the first J and the six N frames, and before the closing J.
    EXPECT_EQ(pauseLog.pauses[1].framesBefore, 1 + 6); // "J" "1" comes after it
    // Eight frames in all: J "0", six N and J "1".
    EXPECT_EQ(emulator.Frames().size(), 1 + 6 + 1);
    EXPECT_FALSE(unit.HubScanStopped());
}

// The member answers everything except the closing N, so the tables get through but the upload as
// a whole fails.
TEST_F(DeviceUpload, AFailedClosingNSkipsThePauseButStillRestartsTheHub)
{
    AddService(1, "Savings");
    const int16_t hub = AddObject(DeviceType::BusHub, 9, 5);
    const int16_t d = AddObject(DeviceType::BusDispenser, 6, 40, hub);
    hall::test::EmulatedUnit &unit = emulator.AddUnit(5, UnitKind::Hub);
    unit.AddMember(40, UnitKind::TicketDispenser).SetResponder([](const auto &c) {
        return c.letter == 'N' ? Answer::Silent() : Answer::Reply("1000/0000");
    });
    EXPECT_FALSE(uploads.SendPrinterConfig(d));
    // The silent N is sent a second time before the upload gives up.
    EXPECT_EQ(RoutedLetters(5), "KPMNN"); // the "N" twice
    // Only the 200 ms pause is left; the 5000 ms hub pause belongs to a closing N that succeeded.
    EXPECT_EQ(pauseLog.Durations(), (QList<std::chrono::milliseconds::rep>{200}));
    // Even after the failure, the hub is sent J "1" so that it polls again.
    ASSERT_EQ(Received(5, 'J').size(), 2);
    EXPECT_EQ(Received(5, 'J')[1].data, "1");
    EXPECT_FALSE(unit.HubScanStopped());
    EXPECT_EQ(log.Count("Error on set service table"), 1);
}

// kHubMembers counters already fill the hub, so the dispenser added after them is one too many.
TEST_F(DeviceUpload, NothingGoesToAUnitLeftOutOfAFullHub)
{
    AddService(1, "Savings");
    const int16_t hub = AddObject(DeviceType::BusHub, 9, 5);
    for (int k = 0; k < hall::kHubMembers; ++k)
        AddObject(DeviceType::BusCounter, 10 + k, 10 + k, hub);
    const int16_t d = AddObject(DeviceType::BusDispenser, 60, 60, hub);
    emulator.AddUnit(5, UnitKind::Hub).AddMember(60, UnitKind::TicketDispenser);
    // Both the tables and the character table are refused before any frame is built.
    EXPECT_FALSE(uploads.SendPrinterConfig(d));
    EXPECT_FALSE(uploads.SendVNITableToPrinter(d));
    EXPECT_TRUE(emulator.Frames().isEmpty());
}

TEST_F(DeviceUpload, ARecordThatWouldCutItsFrameIsNotSent)
{
    // The records go out unstuffed: an ETX or STX in a name or text would end the frame.
    AddService(1, "Savings");
    // The ETX inside this name would end its frame early, and the STX in the next name would start
    // a new one.
    AddService(2, QByteArray("Lo\x03"
                             "ans"));
    AddService(3, QByteArray("\x02"));
    const int16_t d = AddObject(DeviceType::BusDispenser, 5, 32);
    emulator.AddUnit(32, UnitKind::TicketDispenser);
    // The skipped records do not make the result false; only the closing N's answer decides it.
    EXPECT_TRUE(uploads.SendPrinterConfig(d)); // only the "N" decides
    // Only the Savings record is sent as M, with index 00; the other two are left out.
    EXPECT_EQ(Letters(32), "KPMN");
    EXPECT_EQ(Received(32, 'M')[0].data.left(2), "00");
    // One error line for each record that was left out.
    EXPECT_EQ(log.Count("Error on set service table"), 2);
}

// A counter and an asking dispenser take none of the three runs, and each run still ends with
// success.
TEST_F(DeviceUpload, OnlyDispensersOfTypeOneTakeTablesClocksAndFonts)
{
    AddService(1, "Savings");
    AddObject(DeviceType::BusCounter, 1, 1);
    AddObject(DeviceType::BusDispenserAsking, 2, 33);
    emulator.AddUnit(1, UnitKind::CounterKeypad);
    emulator.AddUnit(33, UnitKind::AskingDispenser);
    EXPECT_TRUE(RunToEnd([&](hall::RunDone done) { return uploads.SendConfigToPrinters(done); }));
    EXPECT_TRUE(RunToEnd([&](hall::RunDone done) { return uploads.SendDateTimeToPrinters(done); }));
    EXPECT_TRUE(
        RunToEnd([&](hall::RunDone done) { return uploads.SetVNITableToPrinters(nullptr, done); }));
    // Not one frame reaches the bus in any of the three runs.
    EXPECT_TRUE(emulator.Frames().isEmpty());
}

// The clock run sends U to every type-one dispenser at its own address, including the one behind a
// hub.
TEST_F(DeviceUpload, EveryDispenserTakesTheSameClockAtItsOwnAddress)
{
    const int16_t hub = AddObject(DeviceType::BusHub, 9, 5);
    AddObject(DeviceType::BusDispenser, 1, 32);
    AddObject(DeviceType::BusDispenser, 2, 40, hub);
    emulator.AddUnit(32, UnitKind::TicketDispenser);
    emulator.AddUnit(5, UnitKind::Hub).AddMember(40, UnitKind::TicketDispenser);
    // "U" is never routed: the dispenser behind the hub is not reached by it.
    EXPECT_FALSE(
        RunToEnd([&](hall::RunDone done) { return uploads.SendDateTimeToPrinters(done); }));
    // Both frames carry the same clock; 40 is addressed directly and not wrapped in N.
    EXPECT_EQ(Heard(), (QList<QByteArray>{"32:U" + kClock7, "40:U" + kClock7}));
}

// Power-up: one R broadcast with the clock, then S to each unit; dispensers get the clock,
// counters get "900", and the main display gets no data.
TEST_F(DeviceUpload, PowerUpBroadcastsTheResetThenWakesEachUnitAtItsOwnAddress)
{
    // The global ticket number is what a woken dispenser shows as its ticket.
    run.GlobalTicketNo = 1234;
    const int16_t counter = AddObject(DeviceType::BusCounter, 1, 1);
    const int16_t hub = AddObject(DeviceType::BusHub, 9, 5);
    const int16_t dispenser = AddObject(DeviceType::BusDispenser, 2, 32);
    const int16_t display = AddObject(DeviceType::BusMainDisplay, 3, 20);
    AddObject(DeviceType::BusDispenserAsking, 4, 33);
    // No emulated unit answers at 34, and that is what makes the run return false.
    const int16_t silent = AddObject(DeviceType::BusDispenser, 5, 34);
    // The counter behind the hub is woken at its own address 9, not through the hub.
    const int16_t behind = AddObject(DeviceType::BusCounter, 6, 9, hub);
    emulator.AddUnit(1, UnitKind::CounterKeypad);
    emulator.AddUnit(5, UnitKind::Hub).AddMember(9);
    emulator.AddUnit(32, UnitKind::TicketDispenser);
    emulator.AddUnit(20, UnitKind::MainDisplay);
    emulator.AddUnit(33, UnitKind::AskingDispenser);

    EXPECT_FALSE(RunToEnd([&](hall::RunDone done) { return uploads.PowerUpAll(done); }));
    // The asking dispenser at 33 and the hub at 5 get no S.
    EXPECT_EQ(Heard(), (QList<QByteArray>{"127:R" + kClock7, "1:S900", "32:S" + kClock7, "20:S",
                                          "34:S" + kClock7, "9:S900"}));
    // The silent dispenser keeps its picture; the others show their start.
    QList<QByteArray> views;
    // Each view is written as index, ticket and text, so "3:0" means object 3 with ticket 0 and no
    // text.
    for (const auto &v : map.views)
        views.append(QByteArray::number(v.index) + ":" + QByteArray::number(v.ticket) + v.text);
    // Only units that answered get a view; the silent dispenser and the asking dispenser have
    // none.
    EXPECT_EQ(views, (QList<QByteArray>{QByteArray::number(counter) + ":0",
                                        QByteArray::number(dispenser) + ":1234",
                                        QByteArray::number(display) + ":0",
                                        QByteArray::number(behind) + ":0"}));
    (void)silent;
}

// Cancel between units: the run stops after the unit during which the flag was set.
TEST_F(DeviceUpload, CancelStopsAPowerUpBetweenUnitsAndTheNextRunReachesThemAll)
{
    for (int a = 1; a <= 3; ++a) {
        AddObject(DeviceType::BusCounter, a, a);
        emulator.AddUnit(a, UnitKind::CounterKeypad);
    }
    // Cancel pressed while the first counter is being woken.
    map.onView = [&](int16_t index) {
        if (index == 0)
            run.InitCancelled = true;
    };
    // A cancelled run still reports success.
    EXPECT_TRUE(RunToEnd([&](hall::RunDone done) { return uploads.PowerUpAll(done); }));
    EXPECT_EQ(Heard(), (QList<QByteArray>{"127:R" + kClock7, "1:S900"}));

    map.onView = nullptr;
    ASSERT_TRUE(run.InitCancelled); // still set from the run before
    // The flag left set by the first run does not stop this one, which reaches all three counters.
    EXPECT_TRUE(RunToEnd([&](hall::RunDone done) { return uploads.PowerUpAll(done); }));
    // mid(2) drops the two frames heard in the first run.
    EXPECT_EQ(Heard().mid(2), (QList<QByteArray>{"127:R" + kClock7, "1:S900", "2:S900", "3:S900"}));
}

// A reset that is confirmed empties rData, clears LastInfo, empties the service queues and starts
// each service's numbers again.
TEST_F(DeviceUpload, AConfirmedResetEmptiesTheDayAndRestartsEveryNumber)
{
    // The third argument is the service's starting number; after the reset, the next number is
    // that value plus one (1000 gives 1001).
    const int16_t savings = AddService(1, "Savings", 1000);
    const int16_t loans = AddService(2, "Loans", 2000);
    const int16_t counter = AddObject(DeviceType::BusCounter, 1, 1);
    emulator.AddUnit(1, UnitKind::CounterKeypad);
    ASSERT_TRUE(folder.ExecOn(
        QStringLiteral("Corbase.mdb"),
        {QStringLiteral(R"(INSERT INTO "rData" ("TicketNo", "ServiceId") VALUES (1001, 1),
                                                                               (2001, 2))"),
         QStringLiteral(R"(INSERT INTO "Display" ("d_On", "d_Address", "d_Type", "d_name",
                               "d_Number", "LastInfo") VALUES (1, 1, 0, 'Counter', 1, 'x'))")}));
    // The same ticket goes into a service's normal queue, another service's emergency queue and
    // the counter's own queue.
    hall::TicketItem ticket;
    ticket.TicketNo = 1001;
    ASSERT_TRUE(hall::RingEnqueue(ticket, tables->QServices[savings].NormalQ));
    ASSERT_TRUE(hall::RingEnqueue(ticket, tables->QServices[loans].EmergencyQ));
    ASSERT_TRUE(hall::RingEnqueue(ticket, tables->QObjects[counter].NormalQ));
    run.GlobalTicketNo = 77;

    QByteArray asked;
    hall::SystemResetResult result = hall::SystemResetResult::Refused;
    bool ended = false;
    // SystemReset takes the question callback and the done callback; it returns true once started,
    // and the result arrives later through the done callback.
    ASSERT_TRUE(uploads.SystemReset(
        [&](const QByteArray &question) {
            asked = question;
            return true;
        },
        [&](hall::SystemResetResult r) {
            result = r;
            ended = true;
        }));
    // The reset finishes asynchronously, so the test spins the event loop for up to 10 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 10000));
    EXPECT_EQ(asked, hall::kSystemResetQuestion);
    EXPECT_EQ(result, hall::SystemResetResult::Done);
    // The reset broadcasts R and then wakes the counter, just as a power-up does.
    EXPECT_EQ(Heard(), (QList<QByteArray>{"127:R" + kClock7, "1:S900"}));
    EXPECT_EQ(folder.Column(QStringLiteral("Corbase.mdb"),
                            QStringLiteral(R"(SELECT COUNT(*) FROM "rData")")),
              QStringList{QStringLiteral("0")});
    EXPECT_EQ(folder.Column(QStringLiteral("Corbase.mdb"),
                            QStringLiteral(R"(SELECT "LastInfo" FROM "Display")")),
              QStringList{QString()});
    EXPECT_EQ(tables->QServices[savings].NextTicketNo, 1001);
    EXPECT_EQ(tables->QServices[loans].NextTicketNo, 2001);
    EXPECT_EQ(tables->QServices[savings].NormalQ.Count, 0);
    EXPECT_EQ(tables->QServices[loans].EmergencyQ.Count, 0);
    // The global number moves from 77 to 1001.
    EXPECT_EQ(run.GlobalTicketNo, 1001);
    // This program keeps the counters' own rings.
    EXPECT_EQ(tables->QObjects[counter].NormalQ.Count, 1);
}

// Three resets that change nothing: a "no" answer, a null question callback, and a database that
// has been closed.
TEST_F(DeviceUpload, AResetSaidNoToOrFailingInTheDatabaseChangesNoQueue)
{
    const int16_t savings = AddService(1, "Savings", 1000);
    AddObject(DeviceType::BusCounter, 1, 1);
    emulator.AddUnit(1, UnitKind::CounterKeypad);
    hall::TicketItem ticket;
    ticket.TicketNo = 1001;
    ASSERT_TRUE(hall::RingEnqueue(ticket, tables->QServices[savings].NormalQ));
    run.GlobalTicketNo = 77;

    QList<hall::SystemResetResult> results;
    const auto record = [&](hall::SystemResetResult r) { results.append(r); };
    ASSERT_TRUE(uploads.SystemReset([](const QByteArray &) { return false; }, record));
    // With no question callback, the reset counts as refused and no frame goes out.
    ASSERT_TRUE(uploads.SystemReset(nullptr, record));
    EXPECT_TRUE(emulator.Frames().isEmpty());

    // With the database closed, a confirmed reset reports DatabaseFailed and leaves the queues and
    // numbers as they were.
    db.CloseDatabase();
    ASSERT_TRUE(uploads.SystemReset([](const QByteArray &) { return true; }, record));
    // All three results come through the done callback, so the test waits until there are three.
    ASSERT_TRUE(QTest::qWaitFor([&] { return results.size() == 3; }, 10000));
    EXPECT_EQ(results, (QList<hall::SystemResetResult>{hall::SystemResetResult::Refused,
                                                       hall::SystemResetResult::Refused,
                                                       hall::SystemResetResult::DatabaseFailed}));
    EXPECT_FALSE(hall::SystemResetText(results[2]).isEmpty());
    EXPECT_EQ(tables->QServices[savings].NormalQ.Count, 1);
    EXPECT_EQ(run.GlobalTicketNo, 77);
}

// The built-in character table: G, seventeen J blocks, then T.
TEST_F(DeviceUpload, TheCharacterTableGoesOutInSeventeenBlocks)
{
    AddObject(DeviceType::BusDispenser, 1, 32);
    hall::test::EmulatedUnit &dispenser = emulator.AddUnit(32, UnitKind::TicketDispenser);
    EXPECT_TRUE(
        RunToEnd([&](hall::RunDone done) { return uploads.SetVNITableToPrinters(nullptr, done); }));
    // With eight records to a block, 16 blocks hold entries 0..127, so block 17 holds entries
    // 128..133.
    EXPECT_EQ(Letters(32), "G" + QByteArray(17, 'J') + "T");
    // Eight glyph records a block; the last holds entries 128..133.
    EXPECT_EQ(dispenser.Uploads().font, vni.glyphs.records.left(hall::kVniGlyphFileSize));
    const QList<hall::test::ReceivedCommand> blocks = Received(32, 'J');
    QByteArray last;
    // The blocks are stuffed: an escape byte is followed by the real byte plus kEscapeOffset, so
    // this loop undoes that before comparing.
    for (qsizetype k = 0; k < blocks.last().data.size(); ++k) {
        const char c = blocks.last().data.at(k);
        last += c == hall::kEscape ? char(blocks.last().data.at(++k) - hall::kEscapeOffset) : c;
    }
    // Six records, for entries 128 through 133.
    EXPECT_EQ(last, vni.glyphs.records.mid(128 * hall::kVniRecordSize, 6 * hall::kVniRecordSize));
}

// With PrinterZR set, the font comes from VNI-ZR.bin in the program folder, sent in 128-byte
// chunks.
TEST_F(DeviceUpload, TheZrFontFileGoesOutIn128ByteChunksStuffed)
{
    run.PrinterZR = true;
    QByteArray font;
    // 300 bytes make chunks of 128, 128 and 44.
    for (int k = 0; k < 300; ++k)
        font += char('A' + k % 26);
    // An STX at offset 5 forces one stuffed pair into the first chunk.
    font[5] = '\x02';
    folder.Write(QStringLiteral("VNI-ZR.bin"), font);
    AddObject(DeviceType::BusDispenser, 1, 32);
    hall::test::EmulatedUnit &dispenser = emulator.AddUnit(32, UnitKind::TicketDispenser);
    EXPECT_TRUE(
        RunToEnd([&](hall::RunDone done) { return uploads.SetVNITableToPrinters(nullptr, done); }));
    // Three J chunks between G and T.
    EXPECT_EQ(Letters(32), "GJJJT");
    const QList<hall::test::ReceivedCommand> chunks = Received(32, 'J');
    EXPECT_EQ(chunks[0].data.size(), 128 + 1); // one byte stuffed into two
    EXPECT_EQ(chunks[0].data.mid(5, 2), QByteArray::fromHex("C0 22"));
    // The chunks with no special byte are sent unchanged.
    EXPECT_EQ(chunks[1].data, font.mid(128, 128));
    EXPECT_EQ(chunks[2].data, font.mid(256));
    // Once unstuffed, the dispenser holds the whole file, STX included.
    EXPECT_EQ(dispenser.Uploads().font, font);
    // A 10 ms pause follows each chunk.
    EXPECT_EQ(pauseLog.Durations(), (QList<std::chrono::milliseconds::rep>{10, 10, 10}));
}

TEST_F(DeviceUpload, AFailedFontAsksWhetherToGoOn)
{
    // No VNI-ZR.bin exists, so loading the font fails for each dispenser before any frame is sent.
    run.PrinterZR = true; // and no VNI-ZR.bin in the program folder
    AddObject(DeviceType::BusDispenser, 1, 32);
    AddObject(DeviceType::BusDispenser, 2, 34);
    emulator.AddUnit(32, UnitKind::TicketDispenser);
    emulator.AddUnit(34, UnitKind::TicketDispenser);
    QList<QByteArray> asked;
    bool goOn = false;
    // The ask callback gets the problem and the question; its answer decides whether the run moves
    // on to the next unit.
    const hall::AskToContinue ask = [&](const QByteArray &problem, const QByteArray &question) {
        asked.append(problem + " | " + question);
        return goOn;
    };
    // The first "no" ends the run after unit 1, so there is only one question.
    EXPECT_FALSE(
        RunToEnd([&](hall::RunDone done) { return uploads.SetVNITableToPrinters(ask, done); }));
    EXPECT_EQ(asked, (QList<QByteArray>{"Font file not found (VNI-ZR.bin) | Set VNI table to "
                                        "printer #Unit 1 error! Do you want to continue?"}));
    goOn = true;
    EXPECT_FALSE(
        RunToEnd([&](hall::RunDone done) { return uploads.SetVNITableToPrinters(ask, done); }));
    // With "yes", both units are asked about, which adds two questions.
    EXPECT_EQ(asked.size(), 1 + 2);
    EXPECT_TRUE(emulator.Frames().isEmpty());
}

// A run hands control back to the event loop between units and refuses to start a second run while
// one is going.
TEST_F(DeviceUpload, ARunGivesTheEventLoopATurnBetweenUnitsAndRunsAlone)
{
    for (int a = 1; a <= 3; ++a) {
        AddObject(DeviceType::BusCounter, a, a);
        emulator.AddUnit(a, UnitKind::CounterKeypad);
    }
    // The spy records each change of the runner's running state.
    QSignalSpy running(&runner, &hall::UnitRunner::RunningChanged);
    // Work posted while the first counter is woken runs before the second one is.
    qsizetype framesWhenPostedRan = -1;
    // A zero-time timer posted during the first wake shows how many frames had gone out when the
    // event loop next got a turn.
    map.onView = [&](int16_t index) {
        if (index == 0)
            QTimer::singleShot(0, &runner, [&] { framesWhenPostedRan = emulator.Frames().size(); });
    };
    bool ended = false;
    // PowerUpAll returns as soon as the run has started; the done callback comes later.
    ASSERT_TRUE(uploads.PowerUpAll([&](bool) { ended = true; }));
    EXPECT_TRUE(runner.Running());
    EXPECT_TRUE(emulator.Frames().isEmpty()); // the first step waits for the event loop
    // Any second run is refused while the first is running, and this includes the hubs' clock run.
    EXPECT_FALSE(uploads.SendDateTimeToPrinters([](bool) {}));
    EXPECT_FALSE(hubs.SendDateTimeToHubs([](bool) {}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 10000));
    // The posted work ran after the broadcast and the first counter, before the second counter.
    EXPECT_EQ(framesWhenPostedRan, 2); // the broadcast and the first counter
    // The broadcast plus three counters.
    EXPECT_EQ(emulator.Frames().size(), 4);
    // RunningChanged fires twice, true at the start and false at the end.
    ASSERT_EQ(running.size(), 2);
    EXPECT_TRUE(running[0][0].toBool());
    EXPECT_FALSE(running[1][0].toBool());
    EXPECT_FALSE(runner.Running());
}
