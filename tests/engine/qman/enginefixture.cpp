// The engine test fixture.
#include "tests/engine/qman/enginefixture.h"

#include "engine/db/schema.h"
#include "engine/db/ticketprocs.h"
#include "engine/qman/qmaninit.h"
#include "engine/qman/ticketrecords.h"

#include <sstream>

namespace hall::test {

// Sets the fake clock before the base set-up, so anything that set-up dates or times with the
// clock already reads the fixed test time.
void EngineFixture::SetUp()
{
    m_clock.SetNow(QDateTime(QDate(2026, 4, 5), QTime(8, 30, 15)));
    SeededHallFixture::SetUp();
    // A skipped or fatally failed base set-up returns here, before the emulator, port and seams
    // are touched.
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_TRUE(emulator.IsOpen());
    // The bus reaches the emulated units through the emulator's device path; if it fails to open,
    // the test stops here.
    ASSERT_TRUE(port.OpenPort({emulator.DevicePath(), "9600"}));
    // One RecordingSeams object stands in as object map, network link and announcer, so all their
    // calls land in its lists in call order.
    engine.seams.objectMap = &seams;
    engine.seams.network = &seams;
    engine.seams.announcer = &seams;
    // Lets the kiosks' message read IssuingInhibited from this engine's run state.
    seams.run = &run;
    run.QueueStarted = true;
    // As the start does: the lookups the keys and client requests answer from.
    ASSERT_TRUE(LoadHallLookups(m_db, engine.lookups)) << LogText().toStdString();
    // As the program does: work that waited for a server that was away is written as soon
    // as it is back.
    m_db.SetConnectionBackHook([this] { FlushTicketRecords(engine); });
}

void EngineFixture::TearDown()
{
    // The hook is cleared first, so a reconnection during the rest of the tear-down cannot call
    // FlushTicketRecords on this fixture.
    m_db.SetConnectionBackHook({});
    port.ClosePort();
    SeededHallFixture::TearDown();
}

EmulatedUnit &EngineFixture::AddUnit(int address, UnitKind kind)
{
    return emulator.AddUnit(address, kind);
}

// Five units answer directly, and three more answer behind the hub at 5. The hub is returned so a
// test can script it.
EmulatedUnit &EngineFixture::AnswerEverywhere()
{
    AddUnit(1, UnitKind::CounterKeypad);
    AddUnit(2, UnitKind::CounterKeypad);
    AddUnit(32, UnitKind::TicketDispenser);
    AddUnit(33, UnitKind::AskingDispenser);
    AddUnit(40, UnitKind::MainDisplay);
    EmulatedUnit &hub = AddUnit(5, UnitKind::Hub);
    hub.AddMember(9);
    hub.AddMember(34, UnitKind::TicketDispenser);
    hub.AddMember(41, UnitKind::MainDisplay);
    return hub;
}

// Every loaded object is deactivated, then only the listed ones are woken. For example,
// KeepOnly({0, 3}) leaves objects 0 and 3 active. A duplicate in the list only sets Active twice.
void EngineFixture::KeepOnly(std::initializer_list<int16_t> alive)
{
    for (int16_t q = 0; q < tables->QObjectCount; ++q)
        Object(q).Active = false;
    for (int16_t q : alive)
        Wake(q);
}

QList<QByteArray> EngineFixture::Heard() const
{
    return emulator.Heard();
}

QList<ReceivedCommand> EngineFixture::Received(int address, char letter) const
{
    return emulator.Received(address, letter);
}

// The row is written first through AddTicket. Its text is ";0", then the service's number, then
// q_Next; service number 3 gives ";03" followed by q_Next. The item then goes into the emergency
// or normal ring. A failed insert or enqueue is only reported, and the item is still returned.
TicketItem EngineFixture::Issue(int16_t s, int16_t number, float issueTime, bool emergency)
{
    QService &service = tables->QServices[s];
    TicketItem t;
    t.TicketNo = number;
    t.SvcIdx = s;
    t.IssueTime = issueTime;
    t.Emergency = emergency;
    t.Chain = service.q_Next;
    t.TicketDBID =
        AddTicket(m_db, number, static_cast<int16_t>(service.q_Id), 0, 0,
                  ";0" + QByteArray::number(service.q_Number) + service.q_Next, 0, emergency);
    EXPECT_NE(t.TicketDBID, 0);
    EXPECT_TRUE(RingEnqueue(t, emergency ? service.EmergencyQ : service.NormalQ));
    return t;
}

void EngineFixture::AddRow(int32_t id, int16_t ticketNo, int32_t serviceId, int32_t displayId,
                           int16_t flags, bool emergency, const char *chain, int announced,
                           QTime at, int16_t call)
{
    Exec(QStringLiteral(R"(INSERT INTO "rData" ("ID", "TicketNo", "ServiceId", "DisplayId",
                               "DateTime", "Announced", "Action", "Call", "Flags", "ticketFlag",
                               "ticketChain") VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?))"),
         {id, int(ticketNo), serviceId, displayId, QDateTime(m_clock.Today(), at), announced,
          int(call), int(flags), emergency ? 1 : 0, QString::fromLatin1(chain)});
    // Brings the table's generated IDs in line with the explicit ID just inserted.
    EXPECT_TRUE(SyncIdentity(m_db, "rData"));
}

QueueEngine &EngineFixture::Restart()
{
    return Restart(m_db);
}

// The steps run in a fixed order: new engine, InitQman, the optional callback, RestoreTickets,
// then counters. RestoreTickets yields the next global ticket number, which is stored in the
// restarted run state.
QueueEngine &EngineFixture::Restart(Database &db, const std::function<void()> &beforeRestore)
{
    QueueEngine &e = NewEngine(db);
    EXPECT_TRUE(InitQman(e));
    if (beforeRestore)
        beforeRestore();
    int16_t next = 0;
    EXPECT_TRUE(RestoreTickets(e, next));
    restartedRun.GlobalTicketNo = next;
    RestoreCounters(e);
    return e;
}

// Replaces InitQman and RestoreTickets with the single LoadHall. On failure, its reason is
// printed.
QueueEngine &EngineFixture::StartProgram(Database &db)
{
    QueueEngine &e = NewEngine(db);
    int16_t next = 0;
    QByteArray why;
    EXPECT_EQ(LoadHall(e, next, why), HallLoad::Loaded) << why.constData();
    restartedRun.GlobalTicketNo = next;
    RestoreCounters(e);
    return e;
}

// Each call replaces the previous restarted engine, tables and run state. A reference returned by
// an earlier Restart or StartProgram must not be used after the next one.
QueueEngine &EngineFixture::NewEngine(Database &db)
{
    restartedTables = std::make_unique<HallTables>();
    restartedRun = RunState();
    restarted.reset(
        new QueueEngine{*restartedTables, restartedRun, options, bus, db, m_clock, nullptr, {}});
    // The same seams; the rebuilt-tables signal is the new engine's own.
    restarted->seams.objectMap = engine.seams.objectMap;
    restarted->seams.progress = engine.seams.progress;
    restarted->seams.network = engine.seams.network;
    restarted->seams.announcer = engine.seams.announcer;
    restarted->seams.shutdownPC = engine.seams.shutdownPC;
    restarted->profile = engine.profile;
    return *restarted;
}

// Only bus and network counters get a current ticket, read by their d_id. Other objects keep
// theirs.
void EngineFixture::RestoreCounters(QueueEngine &e)
{
    for (int16_t q = 0; q < restartedTables->QObjectCount; ++q) {
        hall::QObject &o = restartedTables->QObjects[q];
        if (o.d_Type == DeviceType::BusCounter || o.d_Type == DeviceType::NetCounter)
            o.CurTicket = RestoreCounterTicket(e, o.d_id);
    }
}

// Optional parts appear only when non-zero or non-empty. Passes is widened to int so it prints as
// a number. For example, ticket 12, row 40, service 1, issued at 3.5 gives "#12 id=40 svc=1
// at=3.5".
std::string Describe(const TicketItem &t)
{
    std::ostringstream out;
    out << '#' << t.TicketNo << " id=" << t.TicketDBID << " svc=" << t.SvcIdx;
    if (!t.Chain.isEmpty())
        out << " chain=" << t.Chain.toStdString();
    if (t.Emergency)
        out << " emergency";
    if (t.ByNumber != 0)
        out << " by-number=" << t.ByNumber;
    if (t.Passes != 0)
        out << " passes=" << int(t.Passes);
    out << " at=" << t.IssueTime;
    return out.str();
}

// Walks Count items from Head, and RingNextIndex takes care of wrap-around. An empty ring gives an
// empty vector.
std::vector<std::string> Describe(const TicketRing &ring)
{
    std::vector<std::string> items;
    int16_t i = ring.Head;
    for (int16_t k = 0; k < ring.Count; ++k, i = RingNextIndex(i, ring))
        items.push_back(Describe(ring.Items[i]));
    return items;
}

std::vector<int> RingNumbers(const TicketRing &ring)
{
    std::vector<int> numbers;
    int16_t i = ring.Head;
    for (int16_t k = 0; k < ring.Count; ++k, i = RingNextIndex(i, ring))
        numbers.push_back(ring.Items[i].TicketNo);
    return numbers;
}

// Converts the UTF-8 text to QString and forwards it to DbFixture's Scalar.
QVariant EngineFixture::Scalar(const char *sql, const QVariantList &values)
{
    return DbFixture::Scalar(QString::fromUtf8(sql), values);
}

} // namespace hall::test
