// Random days of the seeded hall against a small model of it: tickets issued, called,
// passed, transferred and routed on, outages, the program killed (its work left in the
// journal) and started again cleanly. After each start the restarted engine must hold the
// hall as the running one left it (every ring in order, each counter's ticket, every
// count), the model must agree with both on where each ticket waits, the waiting counts
// must be those of the queues, and once stored the tables must hold the model's rows.
//
// A few seeds run in the suite; HALL_RANDOM_DAY_SEED=<seed> runs another by hand, and with
// --gtest_repeat the seeds after it.
#include "tests/engine/qman/enginefixture.h"

#include "engine/db/database.h"
#include "engine/journal/pendingwork.h"
#include "engine/qman/counterkeys.h"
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

#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace seeded = hall::test::seeded;
using hall::test::Describe;

namespace {

constexpr int kOperations = 160;
constexpr int kPassesDropped = 3;
const int16_t kCounters[] = {seeded::Counter1, seeded::Counter2, seeded::HubCounter,
                             seeded::SoftCounter};

// Where the model has a ticket: a service's normal ring, a counter's own ring, or at a
// counter as its current ticket.
struct Place
{
    enum Kind { Service, Own, Current } kind = Service;
    int16_t index = 0;
    friend bool operator==(const Place &, const Place &) = default;
};

struct ModelTicket
{
    Place place;
    int16_t svc = 0; // the service it is the ticket of (SvcIdx)
    int passes = 0;
    bool goesOn = false; // its chain takes it on to C when finished
    QDateTime issued;    // the day's renew keeps it only when issued at or after its end
};

std::string Text(int16_t no, const ModelTicket &t)
{
    static const char *kinds[] = {"service", "own", "current"};
    std::ostringstream out;
    out << '#' << no << ' ' << kinds[t.place.kind] << ' ' << t.place.index << " svc=" << t.svc
        << " passes=" << t.passes << (t.goesOn ? " on" : "");
    return out.str();
}

class RandomDay : public hall::test::EngineFixture
{
protected:
    struct Operation
    {
        const char *name;
        int weight;
        void (RandomDay::*run)();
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

    // The operations; the weights are how often each is drawn.
    static const std::vector<Operation> &Operations()
    {
        static const std::vector<Operation> table = {
            {"issue", 8, &RandomDay::IssueTicket},
            {"call", 6, &RandomDay::Call},
            {"finish", 2, &RandomDay::Finish},
            {"pass", 2, &RandomDay::Pass},
            {"transfer to a service", 2, &RandomDay::TransferToService},
            {"transfer to a counter", 2, &RandomDay::TransferToCounter},
            {"route", 2, &RandomDay::Route},
            {"outage", 1, &RandomDay::Outage},
            {"kill and start", 1, &RandomDay::KillAndStart},
            {"start", 1, &RandomDay::Start},
            {"renew falling due in an outage", 1, &RandomDay::RenewInAnOutage},
        };
        return table;
    }

    void RunDay(unsigned seed)
    {
        if (HasFatalFailure())
            return;
        m_random.seed(seed);
        ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
        int total = 0;
        for (const Operation &op : Operations())
            total += op.weight;
        for (int i = 0; i < kOperations && !HasFatalFailure(); ++i) {
            int pick = Draw(total);
            for (const Operation &op : Operations()) {
                if ((pick -= op.weight) >= 0)
                    continue;
                SCOPED_TRACE(std::to_string(i) + ": " + op.name);
                m_trail.push_back(std::to_string(i) + ": " + op.name);
                (this->*op.run)();
                break;
            }
            m_clock.Advance(std::chrono::seconds(3));
        }
        if (!HasFatalFailure())
            Start();
        EXPECT_GT(m_starts, 1);
    }

    int Draw(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    int16_t AnyCounter() { return kCounters[Draw(4)]; }

    // The service whose queue tickets of service number `number` join (D waits in A's).
    static int16_t QueueOf(int16_t number) { return number == 4 ? seeded::A : int16_t(number - 1); }

    // --- the operations ---

    void IssueTicket()
    {
        const int16_t s = static_cast<int16_t>(Draw(seeded::kServices));
        hall::QObject &dispenser = T().QObjects[seeded::Dispenser];
        dispenser.TDSvcIdx = s;
        dispenser.TDTicketNo = hall::TakeNextTicketNo(T(), E().run, E().options, s);
        const int16_t n = dispenser.TDTicketNo;
        hall::AcceptPrinterTicket(E(), seeded::Dispenser, s, n, false);
        ASSERT_EQ(m_model.count(n), 0u) << "number " << n << " issued twice";
        const QDateTime now = m_clock.Now();
        m_model[n] = {
            {Place::Service, QueueOf(T().QServices[s].q_Number)}, s, 0, s == seeded::B, now};
        m_rows.push_back(now);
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

    // The next day's renew falls due while the database refuses: one ticket issued just
    // before its ResetAt, one just after, then a check. The check must not wait for the
    // database; once stored, what was issued before the day's end is gone (counters' tickets
    // too) and the rest waits on, its series going on past it.
    void RenewInAnOutage()
    {
        Outage();
        options.ResetAt = "063000";
        const QDate next = m_clock.Now().date().addDays(1);
        m_clock.SetNow(QDateTime(next, QTime(6, 29, 50)));
        IssueTicket();
        m_clock.SetNow(QDateTime(next, QTime(6, 30, 10)));
        IssueTicket();
        if (HasFatalFailure())
            return;
        const quint64 works = m_current->WorksBegun();
        EXPECT_TRUE(hall::CheckRenew(E(), m_corsys, false, {}));
        EXPECT_EQ(m_current->WorksBegun(), works) << "the renew waited for the database";
        LetTicketWritesThrough();
        m_refusing = false;
        hall::FlushTicketRecords(E());
        ASSERT_TRUE(AllStored(*m_current));
        const QDateTime dayEnd = hall::DayEnd(options, next);
        std::erase_if(m_model, [&](const auto &t) { return t.second.issued < dayEnd; });
        std::erase_if(m_rows, [&](const QDateTime &issued) { return issued < dayEnd; });
    }

    // The program is dropped: what its writer has not stored stays in the journal.
    void KillAndStart()
    {
        m_current->Pending().StopWriter();
        StartAgain();
    }

    // The program ends after its work is stored.
    void Start()
    {
        if (m_refusing) {
            LetTicketWritesThrough();
            m_refusing = false;
        }
        hall::FlushTicketRecords(E());
        ASSERT_TRUE(AllStored(*m_current));
        m_current->Pending().StopWriter();
        StartAgain();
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

    // The key on the engine, then the same on the model; the engine's choice of the next
    // ticket is taken as it is, once the model has found it waiting within the counter's
    // reach.
    void Key(int16_t q, char key, int32_t n)
    {
        const auto before = Current(q);
        const int16_t had = before == m_model.end() ? 0 : before->first;
        hall::processOuKey(E(), q, key, n);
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
            m_model[had] = {{Place::Service, target}, target, 0, false, m_model[had].issued};
            m_rows.push_back(m_model[had].issued);
        } else if (key == 'h' && had != 0) {
            m_model[had].place = {Place::Own, hall::FindCounterByNumber(T(), int16_t(n))};
            m_model[had].passes = 0;
            m_rows.push_back(m_model[had].issued);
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
    }

    void FinishInModel(int16_t no)
    {
        ModelTicket &t = m_model[no];
        if (!t.goesOn) {
            m_model.erase(no);
            return;
        }
        t = {{Place::Service, seeded::C}, seeded::C, 0, false, t.issued};
        m_rows.push_back(t.issued);
    }

    // Every ticket of the engine's tables where the model keeps it.
    static std::map<int16_t, ModelTicket> Seen(const hall::HallTables &t)
    {
        std::map<int16_t, ModelTicket> seen;
        const auto ring = [&seen](const hall::TicketRing &r, Place place) {
            int16_t i = r.Head;
            for (int16_t k = 0; k < r.Count; ++k, i = hall::RingNextIndex(i, r)) {
                const hall::TicketItem &item = r.Items[i];
                seen[item.TicketNo] = {place, item.SvcIdx, item.Passes, !item.Chain.isEmpty(), {}};
            }
        };
        for (int16_t s = 0; s < seeded::kServices; ++s) {
            ring(t.QServices[s].NormalQ, {Place::Service, s});
            ring(t.QServices[s].EmergencyQ, {Place::Service, int16_t(100 + s)});
        }
        for (int16_t q : kCounters) {
            ring(t.QObjects[q].NormalQ, {Place::Own, q});
            ring(t.QObjects[q].EmergencyQ, {Place::Own, int16_t(100 + q)});
            const hall::TicketItem &c = t.QObjects[q].CurTicket;
            if (c.TicketNo > 0)
                seen[c.TicketNo] = {
                    {Place::Current, q}, c.SvcIdx, c.Passes, !c.Chain.isEmpty(), {}};
        }
        return seen;
    }

    // A ticket as Describe tells it, without its row's ID: a row that waited for the
    // database has it only once stored.
    static std::string WithoutId(const hall::TicketItem &t)
    {
        hall::TicketItem shown = t;
        shown.TicketDBID = 0;
        return Describe(shown);
    }

    // Every ring in order and each counter's ticket, as text.
    static std::vector<std::vector<std::string>> Rings(const hall::HallTables &t)
    {
        std::vector<std::vector<std::string>> all;
        const auto ring = [&all](const hall::TicketRing &r) {
            std::vector<std::string> items;
            int16_t i = r.Head;
            for (int16_t k = 0; k < r.Count; ++k, i = hall::RingNextIndex(i, r))
                items.push_back(WithoutId(r.Items[i]));
            all.push_back(items);
        };
        for (int16_t s = 0; s < seeded::kServices; ++s) {
            ring(t.QServices[s].NormalQ);
            ring(t.QServices[s].EmergencyQ);
        }
        for (int16_t q : kCounters) {
            ring(t.QObjects[q].NormalQ);
            ring(t.QObjects[q].EmergencyQ);
            const hall::TicketItem &c = t.QObjects[q].CurTicket;
            all.push_back({c.TicketNo > 0 ? WithoutId(c) : "none"});
        }
        return all;
    }

    // Per service CountTicket, CountTicketServ, IssuedCount; per counter CountServed.
    static std::vector<std::vector<int>> Counts(const hall::HallTables &t)
    {
        std::vector<std::vector<int>> all;
        for (int16_t s = 0; s < seeded::kServices; ++s) {
            const hall::QService &service = t.QServices[s];
            all.push_back({s, service.CountTicket, service.CountTicketServ, service.IssuedCount});
        }
        for (int16_t q : kCounters)
            all.push_back({q, t.QObjects[q].CountServed});
        return all;
    }

    // Each service's waiting count is its tickets never called: those in its own queues, and
    // those transferred to a counter that would wait in its queue.
    static void ExpectWaitingCountsOfTheQueues(const hall::HallTables &t)
    {
        std::vector<int> uncalled(hall::kServiceSlots, 0);
        const auto ring = [&](const hall::TicketRing &r, int16_t counted) {
            int16_t i = r.Head;
            for (int16_t k = 0; k < r.Count; ++k, i = hall::RingNextIndex(i, r)) {
                const hall::TicketItem &item = r.Items[i];
                const int16_t s =
                    counted >= 0 ? counted : QueueOf(t.QServices[item.SvcIdx].q_Number);
                if (item.Passes == 0)
                    ++uncalled[s];
            }
        };
        for (int16_t s = 0; s < seeded::kServices; ++s) {
            ring(t.QServices[s].NormalQ, s);
            ring(t.QServices[s].EmergencyQ, s);
        }
        for (int16_t q : kCounters) {
            ring(t.QObjects[q].NormalQ, -1);
            ring(t.QObjects[q].EmergencyQ, -1);
        }
        for (int16_t s = 0; s < seeded::kServices; ++s)
            EXPECT_EQ(t.QServices[s].CountTicket - t.QServices[s].CountTicketServ, uncalled[s])
                << "service " << s;
    }

    int Rows(hall::Database &db, const QString &where)
    {
        QSqlQuery query(db.Connection());
        if (!query.exec(QStringLiteral(R"(SELECT COUNT(*) FROM "rData" WHERE )") + where) ||
            !query.next()) {
            ADD_FAILURE() << query.lastError().text().toStdString();
            return -1;
        }
        return query.value(0).toInt();
    }

    // A start on a new connection, as the program's next run: it takes the journal (the
    // database storing again), builds the hall, and is compared with the hall as it was.
    void StartAgain()
    {
        const auto rings = Rings(T());
        const auto counts = Counts(T());
        if (m_refusing) {
            LetTicketWritesThrough();
            m_refusing = false;
        }
        auto db = std::make_unique<hall::Database>(m_dir.Path(), m_clock);
        hall::SqlLogin login = GoodLogin();
        ASSERT_TRUE(db->OpenDatabase(login, nullptr)) << LogText().constData();
        ASSERT_TRUE(db->Pending().UseJournal(JournalPath())) << LogText().constData();
        m_engine = &Restart(*db);
        m_current = db.get();
        m_dbs.push_back(std::move(db));
        ++m_starts;
        ASSERT_FALSE(HasFailure()) << Trail();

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
        ASSERT_TRUE(AllStored(*m_current));
        // The run before is over for good: its connections go (a server takes so many).
        if (m_dbs.size() > 1)
            m_dbs[m_dbs.size() - 2]->CloseDatabase();
        EXPECT_EQ(Rows(*m_current, QStringLiteral("1 = 1")), static_cast<int>(m_rows.size()))
            << Trail();
        EXPECT_EQ(Rows(*m_current, QStringLiteral(R"("Flags" = 0)")),
                  T().QServices[seeded::A].IssuedCount + T().QServices[seeded::B].IssuedCount +
                      T().QServices[seeded::C].IssuedCount + T().QServices[seeded::D].IssuedCount);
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
    std::map<int16_t, ModelTicket> m_model; // by ticket number: one series for the hall
    std::vector<std::string> m_trail;
    std::vector<QDateTime> m_rows; // each rData row by the issue of its ticket
    hall::IniFile m_corsys{m_dir.File(QStringLiteral("Corsys.ini"))};
    int m_starts = 0;
    bool m_refusing = false;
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
