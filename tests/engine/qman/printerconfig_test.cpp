// The dispensers' tables: the button table and the service table with their fields, the
// order and flags of the sequence, its failures, and TDSVCfg.log against a golden file.
#include "engine/qman/printerconfig.h"

#include "engine/queue/halltables.h"
#include "tests/engine/qman/enginefixture.h"
#include "tests/support/printers.h"
#include "tests/support/testpaths.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using hall::test::Answer;
using hall::test::UnitKind;
namespace seeded = hall::test::seeded;
using namespace std::chrono_literals;

namespace {

// Bus address of the ticket dispenser that most tests add; the route test also adds units at 33, 5
// and 34.
constexpr int kDispenser = 32;

// Reads a file from the golden folder of the source tree; a file that cannot be opened gives an
// empty array, which the golden test rejects before it compares.
QByteArray GoldenFile(const char *name)
{
    QFile file(hall::test::SourcePath("tests/engine/qman/golden/") + QString::fromUtf8(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Engine-parameterised fixture: Send gives the seeded dispenser its tables without pauses, and
// Letters joins the command letters a unit received in order, so "KPMMN" means K, P, two M lines
// and N.
class PrinterConfig : public hall::test::EngineFixture
{
protected:
    // Services A and B only, on keys 1 and 4.
    void TwoServices()
    {
        // With two services the button data reads "02" followed by the keys "01" and "04", and two
        // M lines follow.
        tables->ServiceCount = 2;
        Service(seeded::A).q_Button = 1;
        Service(seeded::B).q_Button = 4;
    }
    bool Send(bool interactive, const QString &folder = {})
    {
        // An empty folder means the fixture's temporary directory, so only the failure test passes
        // one of its own.
        return hall::SendPrinterConfig(engine, seeded::Dispenser, interactive,
                                       folder.isEmpty() ? m_dir.Path() : folder,
                                       hall::UnitPauses::NoPauses());
    }
    QByteArray Letters(int address)
    {
        QByteArray letters;
        for (const hall::test::ReceivedCommand &c : emulator.Unit(address)->Received())
            letters += c.letter;
        return letters;
    }
};

} // namespace

// Sent interactively, K ends in "1" and the sequence closes with N; sent at start-up, K ends in
// "!" and no N follows.
TEST_P(PrinterConfig, TheMenuSendsKeysTablesAndTheClosingN)
{
    TwoServices();
    AddUnit(kDispenser, UnitKind::TicketDispenser);
    EXPECT_TRUE(Send(true));
    EXPECT_EQ(Letters(kDispenser), "KPMMN");
    EXPECT_EQ(Received(kDispenser, 'K')[0].data, "020104"
                                                 "1");
    const QList<hall::test::ReceivedCommand> m = Received(kDispenser, 'M');
    // 131 bytes: 3 header bytes, then two 64-byte fields (3 + 64 + 64).
    EXPECT_EQ(m[0].data.size(), 131);
    // The header is the two-character service index ("00") and the series digit; the name field
    // follows, starting with "Savings" and its NUL.
    EXPECT_EQ(m[0].data.left(3 + 8), "00" +
                                         QByteArray(1, char('0' + Service(seeded::A).SeriesIdx)) +
                                         QByteArray("Savings\0", 8));
    EXPECT_EQ(m[1].data.left(2), "01");

    // At start-up: the flag "!", and no "N".
    EXPECT_TRUE(Send(false));
    EXPECT_EQ(Letters(kDispenser), "KPMMN"
                                   "KPMM");
    EXPECT_EQ(Received(kDispenser, 'K')[1].data, "020104!");
}

TEST_P(PrinterConfig, FieldsHoldSixtyThreeBytesAndANul)
{
    struct Case
    {
        const char *name;
        QByteArray text;
        QByteArray field;
    };
    // Seventy characters are cut to 63 plus a NUL; "Loans" is padded with 59 NULs to 64 bytes.
    const QByteArray seventy(70, 'x');
    const Case cases[] = {
        {"a long name is cut", seventy, QByteArray(63, 'x') + QByteArray(1, '\0')},
        {"a short name is padded", "Loans", "Loans" + QByteArray(59, '\0')},
        {"no text", "", QByteArray(64, '\0')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hall::ServiceField(c.text), c.field);
    }
    Service(10).q_Name = seventy;
    Service(10).SeriesIdx = 3;
    const QByteArray m = hall::ServiceTableData(*tables, 10, "Desk 2");
    // Service index 10 is written as "0A", followed by series digit '3'.
    EXPECT_EQ(m.left(3), "0A3");
    EXPECT_EQ(m.mid(3, 64), cases[0].field);
    // The second field starts at 3 + 64 = 67: "Desk 2" is 6 bytes plus 58 NULs.
    EXPECT_EQ(m.mid(67), "Desk 2" + QByteArray(58, '\0'));
}

TEST_P(PrinterConfig, NoServicesSendAnEmptyButtonTableAndNoServiceLines)
{
    // With no services, K carries "001", no M line is sent, and the log holds only the two
    // headings with CRLF line ends.
    tables->ServiceCount = 0;
    AddUnit(kDispenser, UnitKind::TicketDispenser);
    EXPECT_TRUE(Send(true));
    EXPECT_EQ(Letters(kDispenser), "KPN");
    EXPECT_EQ(Received(kDispenser, 'K')[0].data, "001");
    EXPECT_EQ(m_dir.Read(QStringLiteral("TDSVCfg.log")),
              "Button Table:\r\n0x00,0,0,0,0\r\nService Table:\r\n");
}

TEST_P(PrinterConfig, TheLogFileMatchesItsGoldenCopy)
{
    const struct
    {
        int16_t s;
        const char *description;
        int16_t series;
    } services[] = {{seeded::A, "Counters $1", 0},
                    {seeded::B, "", 1},
                    {seeded::C, "Desk $1", 2},
                    {seeded::D, "$1", 0}}; // D's tickets wait in A's queues
    for (const auto &s : services) {
        Service(s.s).q_Description = s.description;
        Service(s.s).SeriesIdx = s.series;
    }
    AddUnit(kDispenser, UnitKind::TicketDispenser);
    EXPECT_TRUE(Send(true));
    const QByteArray golden = GoldenFile("TDSVCfg.log");
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(m_dir.Read(QStringLiteral("TDSVCfg.log")), golden);
    // The counters text goes out in "M" as it stands in the file.
    EXPECT_EQ(Received(kDispenser, 'M')[3].data.mid(67, 6), QByteArray("1, 12\0", 6));
}

TEST_P(PrinterConfig, MissedRepliesAreLoggedAndOnlyTheClosingNDecides)
{
    TwoServices();
    hall::test::EmulatedUnit &dispenser = AddUnit(kDispenser, UnitKind::TicketDispenser);
    // Each queued answer serves one attempt, in order; the comments name the command each one
    // meets.
    dispenser.QueueAnswer(Answer::Silent());  // K
    dispenser.QueueAnswer(Answer::Reply({})); // P
    dispenser.QueueAnswer(Answer::Silent());  // the first M, answered on its second attempt
    dispenser.QueueAnswer(Answer::Reply({}));
    dispenser.QueueAnswer(Answer::Reply({})); // the second M
    dispenser.QueueAnswer(Answer::Silent());  // N, both attempts
    dispenser.QueueAnswer(Answer::Silent());
    // A data folder that cannot be written costs the log file only.
    EXPECT_FALSE(Send(true, m_dir.File(QStringLiteral("missing"))));
    // K and P go out once each; the first M and the N each take two attempts.
    EXPECT_EQ(Letters(kDispenser), "KPMMMNN");
    EXPECT_EQ(LogText().count("Error on set btn table"), 1);
    EXPECT_EQ(LogText().count("Error on set service table"), 1); // the N's
    EXPECT_TRUE(LogText().contains("TDSVCfg.log"));
}

TEST_P(PrinterConfig, EveryDispenserGetsTheTablesThroughItsRoute)
{
    TwoServices();
    AddUnit(kDispenser, UnitKind::TicketDispenser);
    AddUnit(33, UnitKind::AskingDispenser);
    hall::test::EmulatedUnit &hub = AddUnit(5, UnitKind::Hub);
    hub.AddMember(34, UnitKind::TicketDispenser);
    // Every dispenser gets the tables: 32 and 33 directly, and 34 through hub 5, whose frames
    // arrive as its own N commands carrying the member's letter and the wrapped command.
    EXPECT_TRUE(hall::SendConfigToPrinters(engine, m_dir.Path(), hall::UnitPauses::NoPauses()));
    EXPECT_EQ(Letters(kDispenser), "KPMMN");
    EXPECT_EQ(Letters(33), "KPMMN");
    ASSERT_FALSE(Received(5, 'N').isEmpty());
    EXPECT_EQ(Received(5, 'N')[0].data, "RK020104"
                                        "1"); // address 34 is "R"
    // The member sees the full sequence of five commands: K, P, two M and N.
    EXPECT_EQ(hub.Member(34)->Received().size(), 5);
}

TEST_P(PrinterConfig, TheSequencePausesAndKeepsHandlersWorkForItsEnd)
{
    TwoServices();
    AddUnit(kDispenser, UnitKind::TicketDispenser);
    // A handler during the pause after "K" posts its exchange; it must not land between
    // the dispenser's tables.
    qsizetype framesWhenPostedRan = -1;
    QTimer::singleShot(50ms, &bus, [&] {
        bus.RunWhenFree([&] { framesWhenPostedRan = emulator.Frames().size(); });
    });
    QElapsedTimer elapsed;
    elapsed.start();
    // Here the default pauses apply, so the call takes at least 200 + 1700 ms.
    EXPECT_TRUE(hall::SendPrinterConfig(engine, seeded::Dispenser, true, m_dir.Path()));
    EXPECT_GE(elapsed.elapsed(), 200 + 1700);
    // The handler posted during the pause has not run when the call returns; it runs afterwards,
    // once all five frames are on the bus.
    EXPECT_EQ(framesWhenPostedRan, -1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return framesWhenPostedRan >= 0; }, 5000));
    EXPECT_EQ(framesWhenPostedRan, 5); // K, P, two M, N
}

// This suite runs on the SQLite engine only.
INSTANTIATE_TEST_SUITE_P(Engines, PrinterConfig, ::testing::Values(hall::test::Engine::Sqlite),
                         hall::test::EngineName);
