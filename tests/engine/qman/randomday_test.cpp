// Random days of the seeded hall against a small model of it: tickets issued, called,
// passed, transferred and routed on, outages, System Reset, the day's ResetAt passing with
// work going on until the renew's check, the program killed (its work left in the journal)
// and started again, cleanly or while the database still refuses what waits, a kiosk's
// offered number open across kills, starts, the renew and System Reset until its ticket
// comes (or the kiosk asks again: its customer walked away). The clock moves seconds to
// minutes between steps, steps back across ResetAt after the renew (while it waits for the
// database, or stored), and goes a day forward (a renew under it, tickets issued) and back.
// After each start the restarted engine must hold the hall as the running one left it (every
// ring in order, each counter's ticket, every count), the model must agree with both on where
// each ticket waits, the waiting counts must be those of the queues, and once stored the
// tables must hold the model's rows and the archive the rows of the days renewed. No number of the
// hall's series is given twice in a day, a number told to a kiosk counted from when it is told
// until its ticket comes or the kiosk asks again.
//
// Now and then a rule someone added to the tables refuses the new rows of one number for good
// (a trigger, on either engine) while other tickets flow: the writer sets that ticket aside.
// It waits in its queue all the same (after starts too), keeps its number, and is called like
// the others; called, it has no row for its counter to hold, so once its verdict is made a
// start finds the counter without it. Its row is missing from rData until the rule is dropped
// and the writer tries it again (on the clock's Elapsed, or as a start or the renew tries):
// then it is there once. A renew while the rule stands takes it with its day. Left out (faults
// of the program or limits it has, said where each is left out): its transfers and route on (a
// new row of its number, refused too), the clock stepped back while one waits, and the rule
// dropped while one waits in a queue, after a renew that ended one, or for one of an earlier
// date.
//
// Three seeds run in the suite; HALL_RANDOM_DAY_SEED=<seed> runs another by hand, and with
// --gtest_repeat the seeds after it: HALL_RANDOM_DAY_SEED=1 with --gtest_repeat=100 and
// --gtest_filter='*RandomDay.SeedFromTheEnvironment/Sqlite' (or Postgresql) runs seeds 1-100.
#include "tests/engine/qman/enginefixture.h"
#include "tests/engine/qman/randomdaymodel.h"

#include "engine/db/database.h"
#include "engine/db/queueplaces.h"
#include "engine/journal/pendingwork.h"
#include "engine/qman/counterkeys.h"
#include "engine/qman/powerup.h"
#include "engine/qman/renew.h"
#include "engine/qman/ticketissue.h"
#include "engine/qman/ticketrecords.h"
#include "engine/queue/halltables.h"
#include "engine/queue/tablelookups.h"
#include "engine/queue/ticketnumbers.h"
#include "engine/shared/inifile.h"

#include <QDateTime>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace seeded = hall::test::seeded;
using namespace hall::test::randomday;

namespace {

constexpr int kOperations = 160;
// The renew's check comes after at most this many steps once ResetAt passed.
constexpr int kStepsToTheCheck = 6;
// A clock a day fast comes this long after ResetAt at the earliest: its tickets are stamped
// after the next day's renew's check (kStepsToTheCheck steps of at most ten minutes).
constexpr std::chrono::hours kFastAfterResetAt{2};
// The unit that asks for numbers as a kiosk does.
constexpr int16_t kKiosk = seeded::AskingDispenser;

class RandomDay : public hall::test::EngineFixture
{
protected:
    struct Operation
    {
        const char *name;
        int weight;
        void (RandomDay::*run)();
        bool beforeTheCheck; // drawn between ResetAt and the renew's check too
    };

    void TearDown() override
    {
        if (m_refusing)
            LetTicketWritesThrough();
        restarted.reset();
        for (auto &db : m_dbs)
            db->CloseDatabase();
        EngineFixture::TearDown();
    }

    hall::QueueEngine &E() { return *m_engine; }
    hall::HallTables &T() { return m_engine->tables; }

    // The operations; the weights are how often each is drawn. A start between ResetAt and
    // the check would renew at once (the start's own check), which the model does not
    // follow: the starts wait for the check.
    static const std::vector<Operation> &Operations()
    {
        static const std::vector<Operation> table = {
            {"issue", 8, &RandomDay::IssueTicket, true},
            {"a kiosk is offered a number", 2, &RandomDay::KioskOffer, true},
            {"the kiosk's ticket", 2, &RandomDay::KioskTicket, true},
            {"call", 6, &RandomDay::Call, true},
            {"finish", 2, &RandomDay::Finish, true},
            {"pass", 2, &RandomDay::Pass, true},
            {"transfer to a service", 2, &RandomDay::TransferToService, true},
            {"transfer to a counter", 2, &RandomDay::TransferToCounter, true},
            {"route", 2, &RandomDay::Route, true},
            {"outage", 1, &RandomDay::Outage, true},
            {"System Reset", 1, &RandomDay::SystemReset, true},
            {"kill and start", 1, &RandomDay::KillAndStart, false},
            {"kill and start while the database refuses", 1, &RandomDay::KillAndStartRefused,
             false},
            {"start", 1, &RandomDay::Start, false},
            {"ResetAt passes", 1, &RandomDay::ResetAtPasses, false},
            {"the clock steps back across ResetAt", 1, &RandomDay::StepBackAcrossResetAt, false},
            {"the clock a day forward and back", 1, &RandomDay::DayForwardAndBack, false},
            {"a rule refuses a ticket's row", 1, &RandomDay::RefuseATicket, true},
            {"the rule dropped", 1, &RandomDay::DropTheRule, true},
        };
        return table;
    }

    void RunDay(unsigned seed)
    {
        if (HasFatalFailure())
            return;
        m_random.seed(seed);
        // Today is renewed: a start's renew check finds nothing due until ResetAt passes.
        ASSERT_TRUE(hall::WriteRenewDate(m_db, m_clock.Today()));
        ASSERT_TRUE(m_corsys.WriteIni("System", "Renew",
                                      hall::RenewDateText(engine.profile, m_clock.Today())));
        ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
        m_archivedBefore = Rows(m_db, "qData", QStringLiteral("1 = 1"));
        for (int i = 0; i < kOperations && !HasFatalFailure(); ++i) {
            const Operation &op = DrawOperation();
            SCOPED_TRACE(std::to_string(i) + ": " + op.name);
            m_trail.push_back(
                std::to_string(i) + ": " + op.name + " at " +
                m_clock.Now().toString(QStringLiteral("MM-dd hh:mm:ss")).toStdString());
            (this->*op.run)();
            m_clock.Advance(Step());
            if (m_checkIn > 0 && --m_checkIn == 0 && !HasFatalFailure()) {
                SCOPED_TRACE(std::to_string(i) + ": the renew's check");
                m_trail.push_back(std::to_string(i) + ": the renew's check");
                CheckRenew();
            }
        }
        if (!HasFatalFailure())
            Start();
        EXPECT_GT(m_starts, 1);
    }

    int Draw(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    int16_t AnyCounter() { return kCounters[Draw(4)]; }
    // Seconds to minutes: mostly under a minute, now and then up to ten.
    std::chrono::seconds Step() { return std::chrono::seconds(1 + Draw(Draw(4) == 0 ? 600 : 59)); }

    const Operation &DrawOperation()
    {
        int total = 0;
        for (const Operation &op : Operations())
            total += op.weight;
        for (;;) {
            int pick = Draw(total);
            for (const Operation &op : Operations()) {
                if ((pick -= op.weight) >= 0)
                    continue;
                if (m_checkIn == 0 || op.beforeTheCheck)
                    return op;
                break;
            }
        }
    }

    // --- the operations ---

    void IssueTicket() { IssueIn(static_cast<int16_t>(Draw(seeded::kServices))); }

    // `beforeIssue` runs once the number is taken, before the dispenser reports the ticket.
    void IssueIn(int16_t s, const std::function<void(int16_t)> &beforeIssue = {})
    {
        hall::QObject &dispenser = T().QObjects[seeded::Dispenser];
        dispenser.TDSvcIdx = s;
        dispenser.TDTicketNo = hall::TakeNextTicketNo(T(), E().run, E().options, s);
        const int16_t n = dispenser.TDTicketNo;
        Given(n);
        if (beforeIssue)
            beforeIssue(n);
        if (HasFatalFailure())
            return;
        hall::AcceptPrinterTicket(E(), seeded::Dispenser, s, n, false);
        Issued(s, n);
    }

    // A rule someone added refuses the new row of the next ticket's number (of a service
    // whose tickets go on along no chain), and another ticket follows (Issued): the writer
    // finds other tickets taken and sets the refused one aside. The rule stands until dropped:
    // a ticket of that number after a renew or System Reset is refused too.
    void RefuseATicket()
    {
        if (m_rule || m_refusing)
            return;
        for (const auto &[n, t] : m_model)
            if (t.row > m_clock.Now())
                return;
        static const int16_t services[] = {seeded::A, seeded::C, seeded::D};
        IssueIn(services[Draw(3)], [this](int16_t n) {
            RefuseRowsOf(n);
            m_rule = n;
        });
    }

    void RefuseRowsOf(int16_t n)
    {
        if (GetParam() == hall::test::Engine::Postgresql) {
            ChangeSchema({QStringLiteral(R"(CREATE FUNCTION "RefuseOne"() RETURNS trigger
                                            LANGUAGE plpgsql AS $$ BEGIN
                                                IF NEW."TicketNo" = %1 THEN
                                                    RAISE EXCEPTION 'refused';
                                                END IF;
                                                RETURN NEW;
                                            END $$)")
                              .arg(n),
                          QStringLiteral(R"(CREATE TRIGGER "RefuseOne" BEFORE INSERT ON "rData"
                                            FOR EACH ROW EXECUTE FUNCTION "RefuseOne"())")});
            return;
        }
        Exec(QStringLiteral(R"(CREATE TRIGGER "RefuseOne" BEFORE INSERT ON "rData"
                               WHEN NEW."TicketNo" = %1 BEGIN SELECT RAISE(ABORT, 'refused'); END)")
                 .arg(n));
    }

    // The rule goes once the database stores (what waited judged first); the writer tries the
    // day's set-aside tickets again, on the clock's Elapsed or as a start or the renew does,
    // and stores each once.
    void DropTheRule()
    {
        if (!m_rule || m_refusing || m_clock.Today() <= m_ruleStaysThrough)
            return;
        // The writer tries the tickets set aside since the last renew its run saw, or since
        // today's midnight: one of a day that went on past midnight waits for the renew's move.
        for (const auto &[n, when] : m_aside)
            if (when.date() < m_clock.Today())
                return;
        // A set-aside ticket stored while it waits gets a row behind those stored since, and a
        // start would put it behind them: a fault of the program this day does not go into.
        for (const auto &[n, t] : m_model)
            if (m_aside.count(n) != 0 && t.place.kind != Place::Current)
                return;
        hall::FlushTicketRecords(E());
        ASSERT_TRUE(AllStored(*m_current)) << Trail();
        if (GetParam() == hall::test::Engine::Postgresql)
            ChangeSchema({QStringLiteral(R"(DROP TRIGGER "RefuseOne" ON "rData")"),
                          QStringLiteral(R"(DROP FUNCTION "RefuseOne"())")});
        else
            Exec(QStringLiteral(R"(DROP TRIGGER "RefuseOne")"));
        m_rule.reset();
        if (m_aside.empty())
            return;
        hall::PendingWork &pending = m_current->Pending();
        const bool byTheClock = Draw(2) == 0;
        if (byTheClock)
            m_clock.Advance(hall::kSetAsideRetry);
        const auto rows = static_cast<int>(m_rows.size());
        const bool stored = QTest::qWaitFor(
            [&] {
                if (!byTheClock)
                    pending.RetrySetAside();
                return Rows(*m_current, "rData", QStringLiteral("1 = 1")) >= rows;
            },
            20000);
        ASSERT_TRUE(stored) << "the set-aside tickets were not stored\n" << Trail();
        m_trail.back() += " (stored " + std::to_string(m_aside.size()) + ")";
        m_aside.clear();
    }

    // A kiosk's "U" (the asking dispenser stands in for it): it holds the number it printed
    // until its "V", across kills, starts, the renew and System Reset. Asked again before
    // its "V" (the customer walked away), the number it held is given up: never issued, it
    // may be given again, to the kiosk itself too.
    void KioskOffer()
    {
        const auto s = static_cast<int16_t>(Draw(seeded::kServices));
        const int16_t n = hall::OfferTicketNo(E(), kKiosk, s);
        m_trail.back() += " #" + std::to_string(n);
        // Refused: the kiosk was told no number, and keeps the one it holds.
        if (n < 0)
            return;
        if (m_offer)
            m_given.erase(m_offer->second);
        Given(n);
        m_offer = {s, n};
    }

    void KioskTicket()
    {
        if (!m_offer)
            return;
        const auto [s, n] = *m_offer;
        m_offer.reset();
        hall::AcceptPrinterTicket(E(), kKiosk, s, n, false);
        Issued(s, n);
    }

    // A number a series gives today: never one given before that day (the day's ResetAt
    // ends it, or a System Reset).
    void Given(int16_t n)
    {
        ASSERT_EQ(m_given.count(n), 0u) << "number " << n << " given twice today (first at "
                                        << m_given[n].toString().toStdString() << ", now "
                                        << m_clock.Now().toString().toStdString() << ")\n"
                                        << Trail();
        m_given[n] = m_clock.Now();
    }

    // Ticket `n` of service `s` joins its queue.
    void Issued(int16_t s, int16_t n)
    {
        ASSERT_EQ(m_model.count(n), 0u) << "number " << n << " issued twice\n" << Trail();
        m_trail.back() += " #" + std::to_string(n);
        const QDateTime now = m_clock.Now();
        m_model[n] = {
            {Place::Service, QueueOf(T().QServices[s].q_Number)}, s, 0, s == seeded::B, now};
        m_rows.push_back(now);
        if (m_rule == n) {
            m_aside[n] = now;
            m_trail.back() += " (refused)";
            // Another ticket follows, which the database takes: the writer's witness, without
            // which it would hold the refused one a while before setting it aside. A start puts
            // a set-aside ticket behind the stored ones stamped up to its moment: one stamped
            // with the same moment after it would go ahead of it.
            m_clock.Advance(std::chrono::seconds(1));
            IssueTicket();
        }
    }

    void Call() { Key(AnyCounter(), 'e', 0); }

    void Finish()
    {
        options.FinishNoNext = true;
        Key(AnyCounter(), 'e', 0);
        options.FinishNoNext = false;
    }

    void Pass() { Key(AnyCounter(), 'm', 0); }

    // A transfer the key handling accepts (a refused one only shows "10Fail!" on the bus).
    void TransferToService()
    {
        const int16_t q = AnyCounter();
        const auto current = Current(q);
        const auto number = static_cast<int16_t>(1 + Draw(seeded::kServices));
        if (current != m_model.end() && QueueOf(number) != current->second.svc)
            Key(q, 'p', number);
    }

    void TransferToCounter()
    {
        static const int16_t numbers[] = {1, 2, 3, 12};
        const int16_t q = AnyCounter();
        const int16_t number = numbers[Draw(4)];
        if (hall::FindCounterByNumber(T(), number) != q)
            Key(q, 'h', number);
    }

    // A counter whose ticket goes on along its chain finishes it.
    void Route()
    {
        for (int16_t q : kCounters) {
            const auto current = Current(q);
            if (current != m_model.end() && current->second.goesOn) {
                options.FinishNoNext = true;
                Key(q, 'e', 0);
                options.FinishNoNext = false;
                return;
            }
        }
    }

    void Outage()
    {
        if (m_refusing)
            return;
        RefuseTicketWrites();
        m_refusing = true;
    }

    // The queues' part of System Reset (its units' power-up is the bus's): every ticket and
    // row of the day gone, the archive untouched, the series begun again.
    void SystemReset()
    {
        ASSERT_TRUE(hall::ResetQueues(E()));
        m_model.clear();
        m_rows.clear();
        m_aside.clear();
        m_calledAside.clear();
        // The kiosk's customer still holds the number it was told.
        KeepOnlyTheOffer({});
    }

    // The numbers given so far are given no more but the kiosk's open offer, which stays
    // until its ticket comes: `ended` says which (all when none is given).
    void KeepOnlyTheOffer(const std::function<bool(const QDateTime &)> &ended)
    {
        std::erase_if(m_given, [&](const auto &given) {
            return (!m_offer || given.first != m_offer->second) && (!ended || ended(given.second));
        });
    }

    // The next day's ResetAt passes, half the time in an outage: one ticket issued just
    // before it, then the hall goes on (the clock moving as ever) until the renew's check.
    // Now and then the program is killed overnight and started before ResetAt: the start
    // reads what decides the renew (a wrong clock noticed of the last one among it).
    void ResetAtPasses()
    {
        options.ResetAt = "063000";
        m_renewed = m_clock.Now().date().addDays(1);
        if (Draw(3) == 0) {
            m_clock.SetNow(QDateTime(m_renewed, QTime(5, 0)));
            KillAndStart();
            if (HasFatalFailure())
                return;
        }
        if (Draw(2) == 0)
            Outage();
        m_clock.SetNow(QDateTime(m_renewed, QTime(6, 29, 50)));
        IssueTicket();
        m_clock.SetNow(QDateTime(m_renewed, QTime(6, 30)));
        m_checkIn = 1 + Draw(kStepsToTheCheck);
    }

    // After the renew (while it waits for the database, or stored), the clock steps back to
    // before the day's end (an hour, or two minutes: a time server's correction): what is
    // issued now is stamped before the renew's end, and is the new day's all the same. Not
    // while a set-aside ticket waits or the rule stands: a start puts a set-aside ticket behind
    // the stored tickets stamped up to its moment (pendingview.cpp, AddWaitingWork), so behind
    // those issued after it under the clock stepped back, or ahead of those issued before it
    // and stamped later: a fault of the program this day does not go into (RefuseATicket too).
    void StepBackAcrossResetAt()
    {
        const QDateTime now = m_clock.Now();
        const QDateTime dayEnd = hall::DayEnd(options, m_renewed);
        if (!m_renewed.isValid() || now.date() != m_renewed || now < dayEnd || !m_aside.empty() ||
            m_rule)
            return;
        m_clock.SetNow(dayEnd.addSecs(Draw(2) == 0 ? -120 : -3600));
    }

    // The clock a day fast past ResetAt, the renew's check, tickets issued under it (tomorrow's
    // time on them), the clock put right and the next check (which finds the renew made under
    // a wrong clock): the day renews again at the next ResetAt the clock passes, and the
    // tickets of the fast clock go with it. Only where the renew's end is more than half a day
    // ahead of the clock put right, not again before that ResetAt, and only where the fast
    // clock's tickets are stamped later than that ResetAt's check can come (kFastAfterResetAt):
    // the running hall builds its new day from its own run's tickets, and a fast clock's
    // ticket stamped between the day's end and the renew may be of an earlier run. Not while a
    // set-aside ticket waits, nor while the rule stands (one may be set aside under the fast
    // clock): the clock is put back, as in StepBackAcrossResetAt.
    void DayForwardAndBack()
    {
        const QDateTime now = m_clock.Now();
        const QDate next = now.date().addDays(1);
        if (!m_renewed.isValid() ||
            now < hall::DayEnd(options, now.date()).addDuration(kFastAfterResetAt) ||
            now.secsTo(hall::DayEnd(options, next)) < 13 * 3600 ||
            E().run.WrongClockSeen.isValid() || !m_aside.empty() || m_rule)
            return;
        m_clock.SetNow(now.addDays(1));
        m_renewed = next;
        m_trail.back() += " (renewed)";
        CheckRenew();
        for (int n = Draw(4); n > 0 && !HasFatalFailure(); --n) {
            m_clock.Advance(Step());
            IssueTicket();
        }
        m_clock.SetNow(now.addSecs(1));
        EXPECT_FALSE(hall::CheckRenew(E(), m_corsys, false, {}));
    }

    // The check must not wait for a database that refuses; the rows made before the day's
    // end, or stamped after the renew by a clock that was fast, go to the archive (counters'
    // tickets too), the rest wait on, their series going on past them. A kiosk's open offer
    // stays given.
    void CheckRenew()
    {
        const quint64 works = m_current->WorksBegun();
        EXPECT_TRUE(hall::CheckRenew(E(), m_corsys, false, {}));
        if (m_refusing) {
            EXPECT_EQ(m_current->WorksBegun(), works) << "the renew waited for the database";
        }
        m_renewWaits = m_refusing;
        const QDateTime dayEnd = hall::DayEnd(options, m_renewed);
        const QDateTime now = m_clock.Now();
        const auto ended = [&](const QDateTime &t) { return t < dayEnd || t > now; };
        std::erase_if(m_model, [&](const auto &t) { return ended(t.second.row); });
        std::erase_if(m_calledAside, [&](int16_t n) { return m_model.count(n) == 0; });
        // A set-aside ticket of the day that ended goes to its day's file, never stored.
        const size_t asideEnded =
            std::erase_if(m_aside, [&](const auto &a) { return ended(a.second); });
        // A ticket of the day that ended, set aside after the renew's move began, stays in
        // today's set-aside file; a later run's try (from today's midnight) would store it in
        // the new day: a fault of the program this day does not go into.
        if (asideEnded > 0)
            m_ruleStaysThrough = std::max(m_ruleStaysThrough, now.date());
        m_archived += std::erase_if(m_rows, ended) - asideEnded;
        KeepOnlyTheOffer(ended);
    }

    // The writer set the ticket `n` of the model aside (its verdict is made).
    bool SetAside(int16_t n) const
    {
        const auto aside = m_aside.find(n);
        if (aside == m_aside.end())
            return false;
        for (const hall::TicketEvent &e : m_current->Pending().SetAsideEvents())
            if (e.kind == hall::TicketEvent::Kind::AddTicket && e.ticketNo == n &&
                e.when == aside->second)
                return true;
        return false;
    }

    // The run ends: its writer stops, what it has not stored stays in the journal. A killed
    // program's threads end with it; here the run's object lives on, so the renew's move of
    // the set-aside work it began ends first (the writer's stop begins one that waited for a
    // retry): a move of the run's put back in front of the next run's file would change
    // what that run set aside meanwhile. Nor does an upkeep of its journal go on (the stop
    // ends one its last reports began): its copy renamed over the file later would take the
    // next run's records away.
    void EndRun()
    {
        hall::PendingWork &pending = m_current->Pending();
        const auto moved = [&pending] { return !pending.MovingSetAside(); };
        ASSERT_TRUE(QTest::qWaitFor(moved, 20000));
        pending.StopWriter();
        ASSERT_FALSE(pending.JournalUpkeepRunning());
        ASSERT_TRUE(QTest::qWaitFor(moved, 20000));
    }

    // The program is dropped: what its writer has not stored stays in the journal.
    void KillAndStart()
    {
        EndRun();
        StartAgain(false);
    }

    // The same in an outage that lasts through the start: the start reads the tables with
    // the journal's work on top.
    void KillAndStartRefused()
    {
        Outage();
        EndRun();
        StartAgain(true);
    }

    // The program ends after its work is stored.
    void Start()
    {
        if (m_refusing) {
            LetTicketWritesThrough();
            m_refusing = false;
            m_renewWaits = false;
        }
        hall::FlushTicketRecords(E());
        ASSERT_TRUE(AllStored(*m_current));
        EndRun();
        StartAgain(false);
    }

    // --- the model ---

    std::map<int16_t, ModelTicket>::iterator Current(int16_t q)
    {
        for (auto it = m_model.begin(); it != m_model.end(); ++it)
            if (it->second.place == Place{Place::Current, q})
                return it;
        return m_model.end();
    }

    bool Reaches(int16_t q, const Place &p) const
    {
        if (p.kind == Place::Own)
            return p.index == q;
        if (p.kind != Place::Service)
            return false;
        const hall::QObject &counter = m_engine->tables.QObjects[q];
        for (int16_t i = 0; i < counter.SvcCount; ++i)
            if (counter.SvcList[i] == p.index)
                return true;
        return false;
    }

    // Between ResetAt and the check, a ticket of the day that ended joining a queue with a
    // new row (a transfer, a route on) is one of the new day's, as its row is; its number,
    // not an issued one's, does not hold the series back, so a new ticket may get it again.
    // The model tells tickets by their numbers and leaves such a key out.
    bool MovesTheOldDaysTicket(const ModelTicket &current, char key) const
    {
        const bool newRow = key == 'p' || key == 'h' || (key == 'e' && current.goesOn);
        return m_checkIn > 0 && newRow && current.row < hall::DayEnd(options, m_renewed);
    }

    // A ticket that joins a queue with a new row.
    void NewRow(int16_t no, Place place, int16_t svc, bool goesOn)
    {
        ModelTicket &t = m_model[no];
        t = {place, svc, 0, goesOn, m_clock.Now()};
        m_rows.push_back(t.row);
    }

    // The key on the engine, then the same on the model; the engine's choice of the next
    // ticket is taken as it is, once the model has found it waiting within the counter's
    // reach.
    void Key(int16_t q, char key, int32_t n)
    {
        const auto before = Current(q);
        const int16_t had = before == m_model.end() ? 0 : before->first;
        if (had != 0 && MovesTheOldDaysTicket(before->second, key))
            return;
        if (had != 0 && m_aside.count(had) != 0 &&
            (key == 'p' || key == 'h' || (key == 'e' && before->second.goesOn)))
            return;
        hall::processOuKey(E(), q, key, n);
        m_calledAside.erase(had);
        const int16_t now = std::max<int16_t>(T().QObjects[q].CurTicket.TicketNo, 0);
        bool calls = false;
        if (key == 'e') {
            if (had != 0)
                FinishInModel(had);
            calls = had == 0 || !options.FinishNoNext;
        } else if (key == 'm' && had != 0) {
            ModelTicket &t = m_model[had];
            // Back where it waited: a routed service's ticket into its route target's queue.
            if (++t.passes < kPassesDropped)
                t.place = {Place::Service, QueueOf(T().QServices[t.svc].q_Number)};
            else
                m_model.erase(had);
        } else if (key == 'p' && had != 0) {
            const int16_t target = QueueOf(static_cast<int16_t>(n));
            NewRow(had, {Place::Service, target}, target, false);
        } else if (key == 'h' && had != 0) {
            const int16_t counter = hall::FindCounterByNumber(T(), int16_t(n));
            NewRow(had, {Place::Own, counter}, m_model[had].svc, m_model[had].goesOn);
        }
        if (!calls) {
            EXPECT_EQ(now, Current(q) == m_model.end() ? 0 : Current(q)->first);
            return;
        }
        if (now == 0) {
            for (const auto &[no, t] : m_model)
                EXPECT_FALSE(Reaches(q, t.place)) << "counter " << q << " left " << Text(no, t);
            return;
        }
        const auto called = m_model.find(now);
        ASSERT_NE(called, m_model.end()) << "counter " << q << " called unknown ticket " << now;
        EXPECT_TRUE(Reaches(q, called->second.place))
            << "counter " << q << " called " << Text(now, called->second);
        called->second.place = {Place::Current, q};
        if (m_aside.count(now) != 0)
            m_calledAside.insert(now);
    }

    void FinishInModel(int16_t no)
    {
        if (!m_model[no].goesOn)
            m_model.erase(no);
        else
            NewRow(no, {Place::Service, seeded::C}, seeded::C, false);
    }

    int Rows(hall::Database &db, const char *table, const QString &where)
    {
        QSqlQuery query(db.Connection());
        if (!query.exec(
                QStringLiteral(R"(SELECT COUNT(*) FROM "%1" WHERE )").arg(QLatin1String(table)) +
                where) ||
            !query.next()) {
            ADD_FAILURE() << query.lastError().text().toStdString();
            return -1;
        }
        return query.value(0).toInt();
    }

    // A start on a new connection, as the program's next run: it takes the journal (the
    // database storing again, or still refusing: then the work waits on and the restore
    // puts it on top of the tables), builds the hall, and is compared with the hall as it
    // was.
    void StartAgain(bool stillRefusing)
    {
        auto rings = Rings(T());
        const auto counts = Counts(T());
        if (m_refusing && !stillRefusing) {
            LetTicketWritesThrough();
            m_refusing = false;
            m_renewWaits = false;
        }
        auto db = std::make_unique<hall::Database>(m_dir.Path(), m_clock);
        hall::SqlLogin login = GoodLogin();
        ASSERT_TRUE(db->OpenDatabase(login, nullptr)) << LogText().constData();
        if (m_refusing)
            db->Pending().UseJournal(JournalPath(), {}, hall::PendingWork::Writer::Later);
        else
            ASSERT_TRUE(db->Pending().UseJournal(JournalPath())) << LogText().constData();
        m_engine = &StartProgram(*db);
        // The start's renew check, which reads the renew's record: none is due (the model's
        // starts wait for the check; only the day's last start may come before it), but a
        // renew made under a wrong clock is noticed.
        if (m_checkIn == 0) {
            EXPECT_FALSE(hall::CheckRenew(*m_engine, m_corsys, true, {})) << Trail();
        }
        if (m_refusing)
            db->Pending().ResumeWriter();
        m_current = db.get();
        m_dbs.push_back(std::move(db));
        ++m_starts;
        ASSERT_FALSE(HasFailure()) << Trail();

        // A set-aside ticket a counter called has no row for the counter to hold: after a start
        // the counter holds none, as after a ticket without a row. (One whose new row still
        // waits, no verdict made yet by the run before or this start, waits as any other.)
        for (size_t i = 0; i < std::size(kCounters); ++i) {
            const auto current = Current(kCounters[i]);
            if (current == m_model.end() || m_calledAside.count(current->first) == 0 ||
                (m_aside.count(current->first) != 0 && !SetAside(current->first)))
                continue;
            rings[2 * seeded::kServices + 3 * i + 2] = {"none"};
            m_trail.back() += " (#" + std::to_string(current->first) + " goes)";
            m_calledAside.erase(current->first);
            m_model.erase(current);
        }

        EXPECT_EQ(Rings(T()), rings) << Trail();
        EXPECT_EQ(Counts(T()), counts) << Trail();
        const auto seen = Seen(T());
        std::vector<std::string> model, engine;
        for (const auto &[no, t] : m_model)
            model.push_back(Text(no, t));
        for (const auto &[no, t] : seen)
            engine.push_back(Text(no, t));
        EXPECT_EQ(engine, model) << Trail();
        ExpectWaitingCountsOfTheQueues(T());
        if (m_refusing) {
            ASSERT_FALSE(HasFailure()) << Trail();
            return; // the tables are compared once they hold the work
        }
        ASSERT_TRUE(AllStored(*m_current));
        // The runs before are over for good: their connections go (a server takes so many).
        for (size_t i = 0; i + 1 < m_dbs.size(); ++i)
            m_dbs[i]->CloseDatabase();
        // A set-aside ticket has no row until the writer stores it.
        EXPECT_EQ(Rows(*m_current, "rData", QStringLiteral("1 = 1")),
                  static_cast<int>(m_rows.size() - m_aside.size()))
            << Trail();
        EXPECT_EQ(Rows(*m_current, "rData", QStringLiteral(R"("Flags" = 0)")),
                  T().QServices[seeded::A].IssuedCount + T().QServices[seeded::B].IssuedCount +
                      T().QServices[seeded::C].IssuedCount + T().QServices[seeded::D].IssuedCount -
                      static_cast<int>(m_aside.size()))
            << Trail();
        EXPECT_EQ(Rows(*m_current, "qData", QStringLiteral("1 = 1")),
                  m_archivedBefore + static_cast<int>(m_archived))
            << Trail();
        ASSERT_FALSE(HasFailure()) << Trail();
    }

    std::string Trail() const
    {
        std::string text = "operations:";
        for (const std::string &line : m_trail)
            text += "\n  " + line;
        return text;
    }

    std::mt19937 m_random;
    hall::QueueEngine *m_engine = &engine;
    hall::Database *m_current = &m_db;
    std::vector<std::unique_ptr<hall::Database>> m_dbs;
    std::map<int16_t, ModelTicket> m_model;             // by ticket number: one series for the hall
    std::map<int16_t, QDateTime> m_given;               // the numbers given today, and when
    std::optional<std::pair<int16_t, int16_t>> m_offer; // the kiosk's service and number
    std::vector<std::string> m_trail;
    std::vector<QDateTime> m_rows;        // each rData row by when it was made
    std::optional<int16_t> m_rule;        // the number whose new rows a rule refuses
    std::map<int16_t, QDateTime> m_aside; // tickets set aside (no row in rData), their row's time
    std::set<int16_t> m_calledAside;      // current at a counter, called while set aside
    QDate m_ruleStaysThrough;             // the rule is not dropped up to this day
    size_t m_archived = 0;                // the rows renewed days moved to qData
    int m_archivedBefore = 0;
    hall::IniFile m_corsys{m_dir.File(QStringLiteral("Corsys.ini"))};
    QDate m_renewed;   // the day whose ResetAt passed last
    int m_checkIn = 0; // steps until the renew's check; 0: none due
    int m_starts = 0;
    bool m_refusing = false;
    bool m_renewWaits = false; // the last renew's check came while the database refused
};

} // namespace

TEST_P(RandomDay, SeedOne)
{
    RunDay(1);
}

TEST_P(RandomDay, SeedTwo)
{
    RunDay(2);
}

TEST_P(RandomDay, SeedThree)
{
    RunDay(3);
}

// By hand: HALL_RANDOM_DAY_SEED=<seed> runs that day; with --gtest_repeat=<n> the next n
// seeds, one a repetition.
TEST_P(RandomDay, SeedFromTheEnvironment)
{
    const char *first = std::getenv("HALL_RANDOM_DAY_SEED");
    if (!first)
        GTEST_SKIP() << "HALL_RANDOM_DAY_SEED is not set";
    static unsigned next = static_cast<unsigned>(std::strtoul(first, nullptr, 10));
    const unsigned seed = next++;
    SCOPED_TRACE("seed " + std::to_string(seed));
    RunDay(seed);
}

INSTANTIATE_TEST_SUITE_P(Engines, RandomDay,
                         ::testing::Values(hall::test::Engine::Sqlite,
                                           hall::test::Engine::Postgresql),
                         hall::test::EngineName);
