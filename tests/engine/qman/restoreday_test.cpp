// Random days replayed on the seeded hall: tickets issued, called, passed, called by number
// and transferred by the engine's own routines, then the program "restarted" on the same
// database. The restarted hall must hold what the running one held: every ring of every
// service and unit (tickets, order, marks, pass counts), every counter's current ticket,
// every main display's table and the next numbers. With one series for the hall, a series
// per service, and a series per service shared by routed services; on both engines. Also
// days whose second part the database does not store, the program dropped at their end:
// the next start writes the journal and must give back the same hall.
#include "engine/journal/pendingwork.h"
#include "engine/qman/counterkeys.h"
#include "engine/qman/qmaninit.h"
#include "engine/qman/ticketissue.h"
#include "engine/qman/ticketrecords.h"
#include "engine/queue/halltables.h"
#include "engine/queue/infotable.h"
#include "engine/queue/runstate.h"
#include "engine/queue/ticketnumbers.h"
#include "tests/engine/qman/enginefixture.h"
#include "tests/support/instantpauses.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace seeded = hall::test::seeded;

namespace {

constexpr int kDaysEachWay = 25;
constexpr int kOutageDaysEachWay = 5;
constexpr int kEventsADay = 60;

struct SeriesWay
{
    const char *name;
    bool multi;
    bool routed;
};
constexpr SeriesWay kWays[] = {
    {"one series", false, false},
    {"a series per service", true, false},
    {"routed series", true, true},
};

// A ticket as the restart must give it back. How a counter's ticket came to it is compared
// as "by number or not" (a number first called from no queue, passed and called by its
// number again counts as either: both add 4 to its finish); a waiting ticket's not at all,
// since every call sets it anew.
std::string Line(const hall::TicketItem &t, bool atCounter)
{
    std::ostringstream out;
    out << '#' << t.TicketNo << " id=" << t.TicketDBID << " svc=" << t.SvcIdx
        << " chain=" << t.Chain.toStdString() << (t.Emergency ? " emergency" : "")
        << (atCounter && t.ByNumber != 0 ? " by-number" : "") << " passes=" << int(t.Passes)
        << " at=" << t.IssueTime;
    return out.str();
}

void Ring(std::vector<std::string> &out, const std::string &name, const hall::TicketRing &ring)
{
    int16_t i = ring.Head;
    for (int16_t k = 0; k < ring.Count; ++k, i = hall::RingNextIndex(i, ring))
        out.push_back(name + ' ' + Line(ring.Items[i], false));
}

// The lines of one picture that the other lacks, to read a failure by.
std::string Difference(const std::vector<std::string> &running,
                       const std::vector<std::string> &restarted)
{
    std::string out;
    for (const std::string &line : running)
        if (std::find(restarted.begin(), restarted.end(), line) == restarted.end())
            out += "\n  running only:   " + line;
    for (const std::string &line : restarted)
        if (std::find(running.begin(), running.end(), line) == running.end())
            out += "\n  restarted only: " + line;
    return out;
}

// A picture without the row IDs: a ticket whose row waited for the database has a
// placeholder in the running hall and its written row's ID after the restart.
std::vector<std::string> WithoutIds(std::vector<std::string> picture)
{
    for (std::string &line : picture) {
        const size_t id = line.find(" id=");
        if (id != std::string::npos)
            line.erase(id, line.find(' ', id + 1) - id);
    }
    return picture;
}

class RestoreDay : public hall::test::EngineFixture
{
protected:
    // The bus routines' pauses (a display's time between two texts) pass at once: the days
    // are replayed on the fake clock, and real pauses would only make them slow.
    hall::test::InstantPauses m_pauses;

    void SetUp() override
    {
        EngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Counters answer, so a refused transfer's "10Fail!" costs no time-out: it goes to
        // the counter's own address, the soft counter's and the hub counter's too.
        AnswerEverywhere();
        AddUnit(100, hall::test::UnitKind::CounterKeypad);
        AddUnit(9, hall::test::UnitKind::CounterKeypad);
    }

    // Everything a restart must give back, one line each.
    static std::vector<std::string> Picture(const hall::QueueEngine &e)
    {
        const hall::HallTables &t = e.tables;
        std::vector<std::string> out;
        std::vector<int16_t> services;
        for (int16_t s = 0; s < t.ServiceCount; ++s)
            services.push_back(s);
        services.push_back(hall::kUnknownServiceIdx);
        for (int16_t s : services) {
            const std::string name = "service " + std::to_string(s);
            Ring(out, name + " normal", t.QServices[s].NormalQ);
            Ring(out, name + " emergency", t.QServices[s].EmergencyQ);
            if (s == hall::kUnknownServiceIdx)
                continue;
            const int16_t series = e.options.MultiTicketSeries
                                       ? hall::SeriesService(t, e.options, s)
                                       : hall::kUnknownServiceIdx;
            out.push_back(name + " next " +
                          std::to_string(series == hall::kUnknownServiceIdx
                                             ? int32_t{e.run.GlobalTicketNo}
                                             : t.QServices[series].NextTicketNo));
        }
        for (int16_t q = 0; q < t.QObjectCount; ++q) {
            const hall::QObject &o = t.QObjects[q];
            const std::string name = "unit " + std::to_string(q);
            Ring(out, name + " normal", o.NormalQ);
            Ring(out, name + " emergency", o.EmergencyQ);
            if (o.CurTicket.TicketNo > 0)
                out.push_back(name + " serves " + Line(o.CurTicket, true));
            if (o.InfTbl)
                out.push_back(name + " shows " + o.InfTbl->GetStrInf(0).toStdString());
        }
        return out;
    }

    // A fresh day in the database and the tables, numbered as `way` says.
    void StartDay(const SeriesWay &way)
    {
        Exec(QStringLiteral(R"(DELETE FROM "rData")"));
        Exec(QStringLiteral(R"(UPDATE "Display" SET "LastInfo" = NULL)"));
        options.MultiTicketSeries = way.multi;
        options.RoutedSeries = way.routed;
        ASSERT_TRUE(hall::InitQman(engine));
        run.GlobalTicketNo = 1;
    }

    // Every waiting number, and a few that wait nowhere.
    static int16_t SomeNumber(const hall::HallTables &t, std::mt19937 &random)
    {
        std::vector<int16_t> numbers{7, 999};
        const auto add = [&](const hall::TicketRing &ring) {
            int16_t i = ring.Head;
            for (int16_t k = 0; k < ring.Count; ++k, i = hall::RingNextIndex(i, ring))
                numbers.push_back(ring.Items[i].TicketNo);
        };
        for (int16_t s = 0; s < t.ServiceCount; ++s) {
            add(t.QServices[s].NormalQ);
            add(t.QServices[s].EmergencyQ);
        }
        return numbers[random() % numbers.size()];
    }

    void PlayEvent(std::mt19937 &random)
    {
        static constexpr int16_t kCounters[] = {seeded::Counter1, seeded::Counter2,
                                                seeded::HubCounter, seeded::SoftCounter};
        // Units by d_Number: the counters, a dispenser, a main display, nothing.
        static constexpr int16_t kUnitNumbers[] = {1, 2, 3, 12, 50, 61, 77};
        const int16_t q = kCounters[random() % std::size(kCounters)];
        const unsigned roll = random() % 100;
        if (roll < 35) {
            const auto s = static_cast<int16_t>(random() % seeded::kServices);
            hall::QObject &dispenser = Object(seeded::Dispenser);
            dispenser.TDSvcIdx = s;
            dispenser.TDTicketNo = hall::TakeNextTicketNo(*tables, run, options, s);
            hall::AcceptPrinterTicket(engine, seeded::Dispenser, s, dispenser.TDTicketNo,
                                      random() % 5 == 0);
        } else if (roll < 60) {
            hall::processOuKey(engine, q, 'e', 0);
        } else if (roll < 75) {
            hall::processOuKey(engine, q, 'm', 0);
        } else if (roll < 83) {
            hall::processOuKey(engine, q, 'n', SomeNumber(*tables, random));
        } else if (roll < 92) {
            hall::processOuKey(engine, q, random() % 2 ? 'p' : 'x',
                               static_cast<int32_t>(1 + random() % (seeded::kServices + 1)));
        } else {
            hall::processOuKey(engine, q, random() % 2 ? 'h' : 'k',
                               kUnitNumbers[random() % std::size(kUnitNumbers)]);
        }
        m_clock.Advance(std::chrono::seconds(1 + random() % 20));
    }
};

} // namespace

TEST_P(RestoreDay, ARestartGivesBackTheHallAsItStoodOnRandomDays)
{
    int compared = 0;
    for (const SeriesWay &way : kWays) {
        for (int day = 1; day <= kDaysEachWay; ++day) {
            SCOPED_TRACE(std::string(way.name) + ", day " + std::to_string(day));
            StartDay(way);
            std::mt19937 random(static_cast<std::mt19937::result_type>(day));
            for (int event = 0; event < kEventsADay; ++event)
                PlayEvent(random);
            ASSERT_FALSE(LogText().contains("processOuKey:(")) << LogText().constData();
            ASSERT_FALSE(LogText().contains("Lost Ticket")) << LogText().constData();
            const std::vector<std::string> running = Picture(engine);
            const std::vector<std::string> restarted = Picture(Restart());
            ASSERT_EQ(restarted, running) << Difference(running, restarted);
            ++compared;
        }
    }
    EXPECT_EQ(compared, kDaysEachWay * int(std::size(kWays)));
}

// The day's second half is not stored: its tickets, calls, passes (their pass counts and
// places), transfers (with their own marks) and calls by number wait in the journal. The
// program is dropped without a shutdown; the next start, on a connection of its own once
// the database is back, writes the journal before the restore and gives back the hall.
TEST_P(RestoreDay, ARestartAfterACrashDuringAnOutageGivesBackTheHallFromTheJournal)
{
    const QString journal = QDir(m_dir.Path()).filePath(QLatin1String(hall::kPendingJournalName));
    int compared = 0;
    for (const SeriesWay &way : kWays) {
        for (int day = 1; day <= kOutageDaysEachWay; ++day) {
            SCOPED_TRACE(std::string(way.name) + ", outage day " + std::to_string(day));
            StartDay(way);
            ASSERT_TRUE(m_db.Pending().UseJournal(journal));
            std::mt19937 random(static_cast<std::mt19937::result_type>(100 + day));
            for (int event = 0; event < kEventsADay / 2; ++event)
                PlayEvent(random);
            StopDatabase();
            for (int event = 0; event < kEventsADay; ++event)
                PlayEvent(random);
            ASSERT_GT(m_db.Pending().Count(), 0);
            ASSERT_FALSE(LogText().contains("Lost Ticket")) << LogText().constData();
            const std::vector<std::string> running = WithoutIds(Picture(engine));

            // Dropped here: its writer ends, its one more try refused.
            m_db.Pending().StopWriter();
            StartDatabase();
            {
                hall::Database again(m_dir.Path(), m_clock);
                hall::SqlLogin login = GoodLogin();
                ASSERT_TRUE(again.OpenDatabase(login, nullptr));
                ASSERT_TRUE(again.Pending().UseJournal(journal));
                ASSERT_EQ(again.Pending().Count(), 0);
                const std::vector<std::string> restored = WithoutIds(Picture(Restart(again)));
                restarted.reset();
                again.CloseDatabase();
                ASSERT_EQ(restored, running) << Difference(running, restored);
            }
            // The dropped program's work is in the tables now; the next day begins anew.
            ASSERT_TRUE(ConnectionBack());
            hall::FlushTicketRecords(engine);
            ++compared;
        }
    }
    EXPECT_EQ(compared, kOutageDaysEachWay * int(std::size(kWays)));
}

INSTANTIATE_TEST_SUITE_P(Engines, RestoreDay,
                         ::testing::Values(hall::test::Engine::Sqlite,
                                           hall::test::Engine::Postgresql),
                         hall::test::EngineName);
