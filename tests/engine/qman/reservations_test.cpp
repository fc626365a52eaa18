// Numbers a customer holds before the ticket is reported: a dispenser's key and a kiosk's
// "U" reserve a number that is printed at once and stored only when the unit reports it.
// Open across the renew, or across a kill and the next start, such a number goes to nobody
// else, with one series for the hall and with a series per service; on both engines.
#include "engine/db/queueplaces.h"
#include "engine/journal/pendingwork.h"
#include "engine/qman/devicepolls.h"
#include "engine/qman/powerup.h"
#include "engine/qman/renew.h"
#include "engine/qman/scancycle.h"
#include "engine/qman/ticketissue.h"
#include "engine/queue/runstate.h"
#include "engine/queue/ticketnumbers.h"
#include "engine/shared/inifile.h"
#include "tests/engine/qman/enginefixture.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace seeded = hall::test::seeded;
using hall::test::Answer;
using hall::test::UnitKind;

namespace {

class Reservations : public hall::test::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        options.ResetAt = "063000";
        ASSERT_TRUE(corsys.WriteIni("System", "Renew", "2026-04-04"));
        ASSERT_TRUE(hall::WriteRenewDate(m_db, m_clock.Today().addDays(-1)));
        ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    }
    // Unit `q` reserves a number of service A, as a dispenser's key or a kiosk's "U" does.
    int16_t Reserve(hall::QueueEngine &e, int16_t q)
    {
        hall::ReserveTicketNo(e.tables, e.run, e.options, q, seeded::A);
        return e.tables.QObjects[q].TDTicketNo;
    }
    void Report(hall::QueueEngine &e, int16_t q, int16_t n)
    {
        hall::AcceptPrinterTicket(e, q, seeded::A, n, false);
    }
    // The (service, number) pairs rData holds more than once.
    int Twice()
    {
        return Scalar(QStringLiteral(
                          R"(SELECT COUNT(*) FROM (SELECT "ServiceId", "TicketNo" FROM "rData" )"
                          R"(GROUP BY "ServiceId", "TicketNo" HAVING COUNT(*) > 1) AS "twice")"))
            .toInt();
    }

    hall::IniFile corsys{m_dir.File(QStringLiteral("Corsys.ini"))};
};

} // namespace

// At 06:30:03 the dispenser reserves a number (twice when its key is reported twice before
// the print) and prints it; the renew runs at 06:30:05 (a ticket of the new day issued before
// it when it is noticed late), and the dispenser reports its print only after the renew.
// Another unit takes two numbers meanwhile: never one the dispenser holds, and rData holds
// no (service, number) twice. A day of its own for each case.
TEST_P(Reservations, AReservationOpenAcrossTheRenewGivesItsNumberToNobodyElse)
{
    struct Case
    {
        const char *name;
        bool multiTicketSeries;
        bool late;  // a ticket of the new day issued between ResetAt and the renew
        bool twice; // the dispenser's key reported twice before its print
    };
    const Case cases[] = {
        {"one series, renew at ResetAt", false, false, false},
        {"one series, renew noticed late", false, true, false},
        {"one series, key reported twice", false, true, true},
        {"series per service, renew at ResetAt", true, false, false},
        {"series per service, renew noticed late", true, true, false},
        {"series per service, key reported twice", true, true, true},
    };
    QDate day = m_clock.Today();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        options.MultiTicketSeries = c.multiTicketSeries;
        const auto at = [&](QTime time) { m_clock.SetNow(QDateTime(day, time)); };
        // The day's series from their start.
        run.GlobalTicketNo = 1;
        Service(seeded::A).NextTicketNo = Service(seeded::A).q_Series + 1;
        at(QTime(6, 0));
        Report(engine, seeded::Dispenser, Reserve(engine, seeded::Dispenser));
        if (c.late) {
            at(QTime(6, 30, 2));
            Report(engine, seeded::AskingDispenser, Reserve(engine, seeded::AskingDispenser));
        }
        at(QTime(6, 30, 3));
        std::vector<int16_t> held{Reserve(engine, seeded::Dispenser)};
        if (c.twice)
            held.push_back(Reserve(engine, seeded::Dispenser));
        at(QTime(6, 30, 5));
        ASSERT_TRUE(hall::CheckRenew(engine, corsys, false, {}));
        for (int i = 0; i < 2; ++i) {
            const int16_t taken = Reserve(engine, seeded::AskingDispenser);
            EXPECT_EQ(std::count(held.begin(), held.end(), taken), 0) << taken;
            Report(engine, seeded::AskingDispenser, taken);
        }
        for (const int16_t n : held)
            Report(engine, seeded::Dispenser, n);
        ASSERT_TRUE(AllStored(m_db));
        EXPECT_EQ(Twice(), 0);
        day = day.addDays(1);
    }
}

// The dispenser's key was read and its number reserved; the program is killed before the
// dispenser reports the print. The next start restores the series from the stored rows, so
// it would give that number again: until the first walk after the units' set-up has heard
// every dispenser, no number is offered (the polls carry 255 255) or reserved (a kiosk's
// "U", as the client server asks NumbersRefused). Then the report is stored once and the
// series goes on past it.
TEST_P(Reservations, AReservationOpenAcrossAKillIsHeardBeforeAnyNumberIsGiven)
{
    hall::test::EmulatedUnit &dispenser = AddUnit(32, UnitKind::TicketDispenser);
    KeepOnly({seeded::Dispenser});
    for (const bool multiTicketSeries : {false, true}) {
        SCOPED_TRACE(multiTicketSeries ? "series per service" : "one series");
        options.MultiTicketSeries = multiTicketSeries;
        Report(engine, seeded::Dispenser, Reserve(engine, seeded::Dispenser));
        dispenser.QueueAnswer(Answer::Reply("1001000000")); // A's key pressed
        ASSERT_TRUE(hall::PollPrinter(engine, seeded::Dispenser));
        const int16_t held = Object(seeded::Dispenser).TDTicketNo;
        ASSERT_TRUE(AllStored(m_db));

        hall::QueueEngine &after = Restart(m_db);
        ASSERT_EQ(hall::PeekNextTicketNo(after.tables, after.run, after.options, seeded::A), held);
        // As the start sets it before its servers listen and its units are set up.
        restartedRun.UnitsUnheard = true;
        restartedRun.QueueStarted = true;
        for (int16_t q = 0; q < after.tables.QObjectCount; ++q)
            after.tables.QObjects[q].Active = q == seeded::Dispenser;
        // A kiosk asks during the start.
        if (!hall::NumbersRefused(after.run))
            Report(after, seeded::AskingDispenser, Reserve(after, seeded::AskingDispenser));
        dispenser.QueueAnswer(
            Answer::Reply("10030" + QByteArray::number(held, 16).rightJustified(4, '0')));
        const qsizetype polled = Received(32, 'Q').size();
        for (int step = 0; step < 64; ++step) {
            if (hall::ScanCycle(after) == hall::ScanStep::WalkEnded)
                break;
        }
        EXPECT_FALSE(restartedRun.UnitsUnheard);
        const QList<hall::test::ReceivedCommand> polls = Received(32, 'Q');
        ASSERT_EQ(polls.size(), polled + 1);
        EXPECT_EQ(polls.last().data.left(2), QByteArray("\xFF\xFF"));
        const int16_t next = Reserve(after, seeded::AskingDispenser);
        EXPECT_NE(next, held);
        Report(after, seeded::AskingDispenser, next);
        ASSERT_TRUE(AllStored(m_db));
        EXPECT_EQ(Twice(), 0);
        EXPECT_EQ(
            Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "rData" WHERE "TicketNo" = ?)"), {held})
                .toInt(),
            1);
    }
}

// A kiosk is offered a number 3 s before ResetAt (or before a System Reset) and its customer
// is still at the printer when the renew (the reset) runs; the program is killed, its work
// stored or still in the journal while the database refuses it through the start. The
// start holds the offered number: the new day's series, begun again, passes over it, and
// the kiosk's "V" stores it once whenever it comes. A day of its own for each case.
TEST_P(Reservations, AKiosksOfferOpenAtTheRenewOrAResetIsHeldByTheStartUntilItsTicket)
{
    struct Case
    {
        const char *name;
        bool multiTicketSeries;
        bool reset;    // a System Reset in place of the renew
        bool refusing; // the database refuses the work from before the renew to after the start
    };
    const Case cases[] = {
        {"one series, the renew stored", false, false, false},
        {"one series, the renew in the journal", false, false, true},
        {"one series, a reset stored", false, true, false},
        {"one series, a reset in the journal", false, true, true},
        {"series per service, the renew stored", true, false, false},
        {"series per service, the renew in the journal", true, false, true},
        {"series per service, a reset stored", true, true, false},
        {"series per service, a reset in the journal", true, true, true},
    };
    std::vector<std::unique_ptr<hall::Database>> runs;
    hall::QueueEngine *current = &engine;
    hall::Database *db = &m_db;
    QDate day = m_clock.Today();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        options.MultiTicketSeries = c.multiTicketSeries;
        // A reset's day renews first: its steps come an hour later.
        const int later = c.reset ? 3600 : 0;
        const auto at = [&](QTime time) { m_clock.SetNow(QDateTime(day, time.addSecs(later))); };
        hall::HallTables &t = current->tables;
        if (c.reset) {
            at(QTime(5, 45));
            ASSERT_TRUE(hall::CheckRenew(*current, corsys, false, {}));
        }
        at(QTime(6, 0));
        Report(*current, seeded::Dispenser, Reserve(*current, seeded::Dispenser));
        at(QTime(6, 29, 57));
        const int16_t offered = hall::OfferTicketNo(*current, seeded::AskingDispenser, seeded::A);
        if (c.refusing)
            RefuseTicketWrites();
        at(QTime(6, 30, 5));
        if (c.reset) {
            ASSERT_TRUE(hall::ResetQueues(*current));
        } else {
            ASSERT_TRUE(hall::CheckRenew(*current, corsys, false, {}));
        }
        EXPECT_EQ(t.QObjects[seeded::AskingDispenser].TDOpen, true);
        if (!c.refusing) {
            ASSERT_TRUE(AllStored(*db));
        }

        // The kill, and the start. The killed program's sessions end with it (the
        // fixture's stays for the checks).
        db->Pending().StopWriter();
        if (db != &m_db)
            db->CloseDatabase();
        runs.push_back(std::make_unique<hall::Database>(m_dir.Path(), m_clock));
        db = runs.back().get();
        hall::SqlLogin login = GoodLogin();
        ASSERT_TRUE(db->OpenDatabase(login, nullptr)) << LogText().constData();
        if (c.refusing) {
            db->Pending().UseJournal(JournalPath(), {}, hall::PendingWork::Writer::Later);
        } else {
            ASSERT_TRUE(db->Pending().UseJournal(JournalPath()));
        }
        current = &StartProgram(*db);
        EXPECT_FALSE(hall::CheckRenew(*current, corsys, true, {}));
        const hall::QObject &kiosk = current->tables.QObjects[seeded::AskingDispenser];
        EXPECT_TRUE(kiosk.TDOpen);
        EXPECT_EQ(kiosk.TDTicketNo, offered);
        if (c.refusing) {
            LetTicketWritesThrough();
            db->Pending().ResumeWriter();
        }

        // The new day's dispenser past the offered number, then the kiosk's ticket.
        at(QTime(6, 31));
        for (int i = 0; i < 3; ++i) {
            const int16_t taken = Reserve(*current, seeded::Dispenser);
            EXPECT_NE(taken, offered);
            Report(*current, seeded::Dispenser, taken);
        }
        at(QTime(6, 32));
        Report(*current, seeded::AskingDispenser, offered);
        ASSERT_TRUE(AllStored(*db));
        EXPECT_EQ(Twice(), 0);
        EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "rData" WHERE "TicketNo" = ?)"),
                         {offered})
                      .toInt(),
                  1);
        EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "TicketOffer")")).toInt(), 0);
        day = day.addDays(1);
        if (HasFatalFailure())
            break;
    }
    restarted.reset();
    for (auto &run : runs)
        run->CloseDatabase();
}

INSTANTIATE_TEST_SUITE_P(Engines, Reservations,
                         testing::Values(hall::test::Engine::Sqlite,
                                         hall::test::Engine::Postgresql),
                         hall::test::EngineName);
