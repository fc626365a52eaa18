// The initialisation of the units on the seeded hall with every unit answering: what each
// kind of unit gets and in which order, the stored forms with SendConfigOnStart, and a
// run cancelled from its progress frame.
#include "mainapp/initqobjects.h"

#include "engine/bus/unitclock.h"
#include "engine/qman/devicepolls.h"
#include "engine/queue/halltables.h"
#include "engine/queue/runstate.h"
#include "engine/queue/ticketnumbers.h"
#include "engine/shared/ticketform.h"
#include "tests/engine/qman/enginefixture.h"
#include "tests/support/printers.h"
#include "tests/support/ticketforms.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using hall::test::Engine;
using hall::test::UnitKind;
namespace seeded = hall::test::seeded;

constexpr int kHubAddress = 5;

// The progress frame: what it was told, and a Cancel pressed at a chosen position.
class RecordingProgress final : public hall::InitProgressView
{
public:
    void presetGauge(int16_t first, int16_t last) override
    {
        calls.append("preset " + QByteArray::number(first) + " " + QByteArray::number(last));
    }
    void UpdateGauge(int16_t position) override
    {
        calls.append("update " + QByteArray::number(position));
        if (onUpdate)
            onUpdate(position);
    }
    void closeGauge() override { calls.append("close"); }

    QList<QByteArray> calls;
    std::function<void(int16_t)> onUpdate;
};

class InitQObjectsTest : public hall::test::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        run.QueueStarted = false;
        engine.seams.progress = &progress;
        AnswerEverywhere();
    }

    hall::InitResult Run()
    {
        return hall::InitQObjects(engine, m_dir.Path(), hall::InitPauses::NoPauses());
    }

    // The letters unit `address` heard, in order.
    QByteArray AllLetters(int address)
    {
        QByteArray letters;
        if (hall::test::EmulatedUnit *unit = emulator.Unit(address))
            for (const hall::test::ReceivedCommand &c : unit->Received())
                letters.append(c.letter);
        return letters;
    }
    void WriteForm(int16_t number, const hall::TicketForm &form)
    {
        ASSERT_TRUE(hall::WriteTicketFormFile(
            m_dir.File(hall::TicketFormFileName(QString::number(number))), form));
    }

    RecordingProgress progress;
};

} // namespace

TEST_P(InitQObjectsTest, EachUnitGetsItsStartStateThenTheQueueStarts)
{
    // Counter 1 was serving ticket 27 when the program stopped.
    AddRow(5, 27, 1, 1, 0, false, ";01", 1);
    Exec(QStringLiteral(R"(UPDATE "Display" SET "LastInfo" = '5' WHERE "d_Id" = 1)"));
    // Without SendConfigOnStart a stored form stays where it is.
    WriteForm(50, hall::test::CountingForm(20));
    bus.SetRetryCount(3);

    const hall::InitResult result = Run();
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.hubOnBus);
    EXPECT_TRUE(run.QueueStarted);
    EXPECT_EQ(bus.RetryCount(), 1);

    const QList<QByteArray> heard = Heard();
    ASSERT_GE(heard.size(), 3);
    EXPECT_EQ(heard[0], "127:R" + hall::clock7(m_clock));
    EXPECT_TRUE(heard[1].startsWith("5:L")) << heard[1].toStdString();
    const QByteArray emptyLines = QByteArray(";<<<;<;").repeated(3);
    const QList<QByteArray> rest = heard.mid(2);
    const QList<QByteArray> expected = {
        "1:H0027",
        "2:H0>><",
        "32:S" + hall::clock7(m_clock),
        "33:S" + hall::clock7(m_clock),
        "40:H0000" + emptyLines,
        "5:N0H0>><",                     // the hub's counter, slot 0
        "5:GRS" + hall::clock7(m_clock), // the hub's dispenser, address 34
        "5:GYH0000" + emptyLines,        // the hub's display, address 41
    };
    EXPECT_EQ(rest, expected);
    EXPECT_EQ(Object(seeded::Counter1).CurTicket.TicketNo, 27);
    EXPECT_EQ(Object(seeded::Counter1).CurTicket.TicketDBID, 5);
    ASSERT_FALSE(seams.net.isEmpty());
    EXPECT_EQ(seams.net.last().workstation, 12); // the software counter
    EXPECT_EQ(seams.net.last().message, "H0>><");

    QList<QByteArray> calls = {"preset 0 10"};
    for (int i = 1; i <= 10; ++i)
        calls.append("update " + QByteArray::number(i));
    calls.append("close");
    EXPECT_EQ(progress.calls, calls);
}

TEST_P(InitQObjectsTest, WithSendConfigOnStartDispensersGetTheirTablesAndTheirOwnStoredForm)
{
    options.SendConfigOnStart = true;
    const hall::TicketForm form = hall::test::CountingForm(130);
    WriteForm(50, form);
    // The hub's dispenser (52) has a form whose checksum does not match.
    hall::TicketForm broken = hall::test::CountingForm(40);
    broken.TicketFormBuffer[5] = '\x7f';
    WriteForm(52, broken);

    ASSERT_TRUE(Run().started);
    const hall::test::UploadRecord &up = emulator.Unit(32)->Uploads();
    EXPECT_EQ(up.form, form.TicketFormBuffer);
    EXPECT_EQ(up.formEndFlag, '!');
    EXPECT_TRUE(AllLetters(32).startsWith("SKPM")) << AllLetters(32).toStdString();
    // No file for dispenser 51: its tables, no form.
    EXPECT_TRUE(AllLetters(33).contains('K'));
    EXPECT_FALSE(AllLetters(33).contains('L'));
    EXPECT_EQ(emulator.Unit(kHubAddress)->Member(34)->Uploads().formLength, -1);
    EXPECT_TRUE(LogText().contains("Ticket52.bin")) << LogText().toStdString();
    EXPECT_TRUE(QFile::exists(m_dir.File(QStringLiteral("TDSVCfg.log"))));
}

TEST_P(InitQObjectsTest, CancelStopsTheRunAfterTheObjectInProgress)
{
    progress.onUpdate = [this](int16_t position) {
        if (position == 2)
            run.InitCancelled = true;
    };
    const hall::InitResult result = Run();
    EXPECT_FALSE(result.started);
    EXPECT_FALSE(run.QueueStarted);
    // Objects 0 and 1 were done when Cancel came; the dispenser in progress finishes.
    EXPECT_FALSE(AllLetters(32).isEmpty());
    EXPECT_TRUE(AllLetters(33).isEmpty());
    EXPECT_TRUE(AllLetters(40).isEmpty());
    EXPECT_EQ(progress.calls.last(), "close");

    // The next run starts afresh and completes.
    progress.onUpdate = nullptr;
    EXPECT_TRUE(Run().started);
    EXPECT_FALSE(run.InitCancelled);
    EXPECT_TRUE(run.QueueStarted);
    EXPECT_FALSE(AllLetters(33).isEmpty());
}

TEST_P(InitQObjectsTest, TheLaterBuildShowsTheLastRestoredTicketAsItsServicesNumberNowCalled)
{
    // Counters 1 and 2 were both serving tickets of B; no other counter holds one.
    AddRow(5, 27, 2, 1, 0, false, ";02", 1);
    AddRow(6, 31, 2, 2, 0, false, ";02", 1);
    Exec(QStringLiteral(R"(UPDATE "Display" SET "LastInfo" = '5' WHERE "d_Id" = 1)"));
    Exec(QStringLiteral(R"(UPDATE "Display" SET "LastInfo" = '6' WHERE "d_Id" = 2)"));
    hall::TicketItem marked;
    marked.TicketNo = 99;
    for (const hall::Program program : {hall::Program::Orvin, hall::Program::Orvinsql}) {
        const bool later = program == hall::Program::Orvinsql;
        SCOPED_TRACE(later ? "later build" : "main program");
        engine.profile = hall::MakeProgramProfile(program);
        for (hall::QService &service : engine.tables.QServices)
            service.CurTicket = marked;
        ASSERT_TRUE(Run().started);
        EXPECT_EQ(Object(seeded::Counter2).CurTicket.TicketNo, 31);
        const hall::QService &b = engine.tables.QServices[seeded::B];
        EXPECT_EQ(b.CurTicket.TicketNo, later ? 31 : 99);
        EXPECT_EQ(b.CurTicket.TicketDBID, later ? 6 : 0);
        EXPECT_EQ(hall::GetServiceCurTicket(engine.tables, seeded::B), later ? 31 : 99);
        // The counters with nothing to restore touched only "Unknown".
        for (const int16_t s : {seeded::A, seeded::C, seeded::D})
            EXPECT_EQ(engine.tables.QServices[s].CurTicket, marked) << s;
        EXPECT_EQ(engine.tables.QServices[hall::kUnknownServiceIdx].CurTicket.TicketNo,
                  later ? 0 : 99);
        // The dispenser's next poll carries it as B's number now called (after the three
        // offered numbers, one word a service).
        ASSERT_TRUE(hall::PollPrinter(engine, seeded::Dispenser));
        const QByteArray poll = Received(32, 'Q').last().data;
        EXPECT_EQ(poll.mid(6 + 2 * seeded::B, 2),
                  later ? QByteArray::fromHex("1f00") : QByteArray::fromHex("6300"));
    }
}

// After a renew the new day's hall is in memory: the set-up shows the counters their tickets
// from there and begins no work on the hall's connection (the bus is held through it, so a
// database that does not answer would hold the whole hall).
TEST_P(InitQObjectsTest, AfterARenewTheSetUpReadsNothingFromTheDatabase)
{
    AddRow(5, 27, 1, 1, 0, false, ";01", 1);
    Exec(QStringLiteral(R"(UPDATE "Display" SET "LastInfo" = '5' WHERE "d_Id" = 1)"));
    Object(seeded::Counter1).CurTicket = Issue(seeded::A, 31, 0);
    run.CountersInMemory = true;
    const quint64 works = m_db.WorksBegun();
    ASSERT_TRUE(Run().started);
    EXPECT_EQ(m_db.WorksBegun(), works);
    EXPECT_EQ(Object(seeded::Counter1).CurTicket.TicketNo, 31);
    EXPECT_TRUE(Heard().contains("1:H0031"));
}

INSTANTIATE_TEST_SUITE_P(Sqlite, InitQObjectsTest, testing::Values(Engine::Sqlite),
                         hall::test::EngineName);
