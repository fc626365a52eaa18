// The client server against real connections on 127.0.0.1, on the seeded hall with a few
// networked objects added: registration by type, the slots, messages split and bundled,
// bad messages, keys and kiosk tickets posted past a bus exchange with the connection's
// later messages waiting behind them, two-message replies without the small-packet delay,
// the network service pass, the rebuild of the tables, and the limits (33rd connection,
// message cap, replies a peer leaves unread, peers). Requests behind a key the held bus
// cannot take yet wait for it, so every reply keeps the order of the requests.
#include "mainapp/clientserver.h"

#include "mainapp/clientpayloads.h"

#include "engine/db/database.h"
#include "engine/db/printeritems.h"
#include "engine/db/univnidb.h"
#include "engine/journal/pendingwork.h"
#include "engine/qman/objectreload.h"
#include "engine/qman/qmaninit.h"
#include "engine/qman/ticketissue.h"
#include "engine/qman/ticketrecords.h"
#include "engine/queue/infotable.h"
#include "engine/queue/tablelookups.h"
#include "engine/queue/ticketnumbers.h"
#include "engine/shared/programprofile.h"
#include "engine/vni/univni.h"
#include "tests/engine/qman/enginefixture.h"
#include "tests/mainapp/linkclient.h"
#include "tests/support/socketoptions.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using hall::test::Engine;
using hall::test::LinkClient;
namespace seeded = hall::test::seeded;

// The objects the tests add, by d_Number; indexes as the loader gives them (d_Id order).
constexpr int16_t DisplayPc = 10; // d_Type 4, number 70 (0x46): shows counter 1's calls
constexpr int16_t Kiosk = 11;     // d_Type 7, number 35 (0x23): services A and B
constexpr int16_t NetHub = 12;    // d_Type 10, number 80 (0x50)
constexpr int16_t HubMember = 13; // counter behind the network hub, number 21: service B
constexpr int16_t PublicPc = 14;  // d_Type 4, number 0: the "P" clients

class ClientServerTest : public hall::test::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Exec(QStringLiteral(
            R"(INSERT INTO "Display" ("d_Id", "d_On", "d_Address", "d_Type", "d_name",
                   "d_Number", "d_VoiceLocal", "d_HubId")
               VALUES (11, 1, 101, 4, 'Display PC', 70, 1, 0),
                      (12, 1, 102, 7, 'Kiosk', 35, 1, 0),
                      (13, 1, 103, 10, 'Net hub', 80, 1, 0),
                      (14, 1, 10, 0, 'Hub member', 21, 1, 13),
                      (15, 1, 104, 4, 'Public', 0, 1, 0))"));
        Exec(QStringLiteral(R"(INSERT INTO "Queue-Display" ("ID", "d_Id", "q_Id", "q_priority")
                               VALUES (7, 12, 1, 1), (8, 12, 2, 2), (9, 14, 2, 1))"));
        Exec(QStringLiteral(R"(INSERT INTO "Info-Direction" ("inf_Id", "d_Id", "Dir_Id")
                               VALUES (11, 1, 2))"));
        ASSERT_TRUE(hall::InitQman(engine));
        ASSERT_EQ(tables->QObjectCount, 15);
        ASSERT_EQ(Object(Kiosk).d_Number, 35);
        ASSERT_EQ(Object(NetHub).d_Number, 80);
        server = std::make_unique<hall::ClientServer>(engine, uni, hall::PeerAllowList{}, 0);
        ASSERT_TRUE(server->NetInit());
    }

    void TearDown() override
    {
        server.reset();
        EngineFixture::TearDown();
    }

    std::unique_ptr<LinkClient> Connect()
    {
        return std::make_unique<LinkClient>(server->ServerPort());
    }

    // A client registered as workstation `hexNumber`, its "a" answer taken.
    std::unique_ptr<LinkClient> Registered(const QByteArray &hexNumber, const QByteArray &name)
    {
        auto client = Connect();
        client->Send("A" + hexNumber + "any name||");
        EXPECT_EQ(client->Next(), "a" + name);
        return client;
    }

    // Waits until the posted work of the handlers has run.
    bool PostedWorkDone()
    {
        return QTest::qWaitFor([this] { return bus.PendingWork() == 0; }, hall::test::kLinkWaitMs);
    }

    // Runs `during` inside the wait of a bus exchange, so work posted meanwhile waits for
    // the exchange's end; the exchange ends once `during` has returned.
    void InsideABusWait(const std::function<void()> &during)
    {
        hall::test::EmulatedUnit &unit = AddUnit(1, hall::test::UnitKind::CounterKeypad);
        hall::test::Answer held = hall::test::Answer::Reply("0");
        held.held = true;
        unit.QueueAnswer(held);
        bool done = false;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (!bus.BusInUse())
                return;
            if (!done) {
                done = true;
                during();
            }
            emulator.ReleaseHeld(); // once the unit has its reply ready
        });
        tick.start(1);
        QByteArray reply;
        EXPECT_TRUE(bus.SendCommand(1, 'Q', {}, reply, std::chrono::seconds(60), 1));
        EXPECT_TRUE(done);
    }

    hall::UniVniTable uni;
    std::unique_ptr<hall::ClientServer> server;
};

class ClientServerDbTest : public ClientServerTest
{
protected:
    // The program killed (the writer stops where it is) or stopped (`stop`: what waits is
    // kept), and started again on the journal: the next run's database, engine and client
    // server. The ended run's sessions end with it (the fixture's stays for the checks).
    void EndAndStart(bool stop)
    {
        server.reset();
        if (stop)
            EXPECT_EQ(m_run->KeepPendingWork(), 0);
        else
            m_run->Pending().StopWriter();
        if (m_run != &m_db)
            m_run->CloseDatabase();
        auto next = std::make_unique<hall::Database>(m_dir.Path(), m_clock);
        hall::SqlLogin login = GoodLogin();
        ASSERT_TRUE(next->OpenDatabase(login, nullptr)) << LogText().constData();
        ASSERT_TRUE(next->Pending().UseJournal(JournalPath())) << LogText().constData();
        m_engine = &StartProgram(*next);
        m_run = next.get();
        m_runs.push_back(std::move(next));
        server = std::make_unique<hall::ClientServer>(*m_engine, uni, hall::PeerAllowList{}, 0);
        ASSERT_TRUE(server->NetInit());
    }

    std::vector<std::unique_ptr<hall::Database>> m_runs; // the runs after the first
    hall::QueueEngine *m_engine = &engine;               // the running one's
    hall::Database *m_run = &m_db;
};

} // namespace

TEST_P(ClientServerTest, RegistrationAnswersByTheObjectsType)
{
    Issue(seeded::A, 101, 8 * 3600.0f);
    auto soft = Registered("0C", "Soft counter");
    EXPECT_EQ(soft->Next(), "J0001----");
    const int16_t slot = server->GetClientIdx(12);
    ASSERT_EQ(slot, 1);
    const hall::ClientSlot &c = server->Client(slot);
    EXPECT_EQ(c.QObjectIdx, seeded::SoftCounter);
    EXPECT_EQ(c.Type, 6);
    EXPECT_FALSE(c.Ready); // a software counter is ready only after "W"
    EXPECT_EQ(Object(seeded::SoftCounter).ClientIdx, slot);
    EXPECT_TRUE(LogText().contains("Register Client: index:1,wks:12,Name:Soft counter,"
                                   "Address:127.0.0.1"));

    // A counter serving a ticket gives its number.
    Object(HubMember).CurTicket.TicketNo = 27;
    auto member = Registered("15", "Hub member");
    EXPECT_EQ(member->Next(), "J00000027");

    auto kiosk = Registered("23", "Kiosk");
    EXPECT_EQ(kiosk->Next(), "kY");
    EXPECT_TRUE(LogText().contains("Send Sched 'kY' to Kiosk"));

    Object(DisplayPc).Active = false;
    auto display = Registered("46", "Display PC");
    EXPECT_TRUE(display->NothingElse());
    EXPECT_TRUE(Object(DisplayPc).Active);
    EXPECT_TRUE(server->Client(server->GetClientIdx(70)).Ready);
}

TEST_P(ClientServerTest, AnUnknownNumberIsLoggedInItsOwnFileAndClosed)
{
    auto client = Connect();
    client->Send("A63Some\x01"
                 "body||");
    EXPECT_TRUE(client->WaitClosed());
    QFile file(m_log.LogFilePath(0x63));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The control character the client sent is not logged.
    EXPECT_TRUE(file.readAll().contains(
        "Register Client: index:1,wks:99,Name:Somebody, not found in countertable"));
    EXPECT_EQ(server->GetClientIdx(99), -1);
    EXPECT_FALSE(server->CtrlLoaded(1));

    // "P" with no object numbered 0 (deleted here) is no failure of the connection.
    Exec(QStringLiteral(R"(DELETE FROM "Display" WHERE "d_Number" = 0)"));
    ASSERT_TRUE(hall::InitQman(engine));
    auto pub = Connect();
    pub->Send("P||");
    EXPECT_TRUE(pub->NothingElse());
    EXPECT_TRUE(pub->IsConnected());
}

// The workstation number of "A" in each edition: two hex digits in the main program, four
// (a signed 16-bit number) in the later build, the name after them. The seeded software
// counter is number 12, the public display PC 0; nothing is numbered 255 or -1.
TEST_P(ClientServerTest, TheWorkstationNumberHasTheEditionsDigits)
{
    Issue(seeded::A, 101, 8 * 3600.0f);
    struct Case
    {
        hall::Program edition;
        const char *message;
        int16_t number;
        const char *name; // the answer's name, or the line of a failure ("not found")
    } cases[] = {
        {hall::Program::Orvinsql, "A000CTest||", 12, "Soft counter"},
        {hall::Program::Orvinsql, "A000cT||", 12, "Soft counter"},
        {hall::Program::Orvinsql, "A000C||", 12, "Soft counter"},
        // The old form: the name's first letters join the number while they are hex digits.
        {hall::Program::Orvinsql, "A0CTest||", 12, "Soft counter"},
        {hall::Program::Orvinsql, "A0Cabc||", 0x0CAB, "wks:3243,Name:c, not found"},
        {hall::Program::Orvinsql, "A00ffSpare||", 255, "wks:255,Name:Spare, not found"},
        {hall::Program::Orvinsql, "AFFFFGhost||", -1, "wks:-1,Name:Ghost, not found"},
        {hall::Program::Orvin, "A0CTest||", 12, "Soft counter"},
        {hall::Program::Orvin, "A000CTest||", 0, "Public"},
        {hall::Program::Orvin, "AFFFFOld||", 255, "wks:255,Name:FFOld, not found"},
    };
    std::vector<std::unique_ptr<LinkClient>> clients;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        engine.profile = hall::MakeProgramProfile(c.edition);
        auto client = Connect();
        client->Send(c.message);
        if (QByteArray(c.name).contains("not found")) {
            EXPECT_TRUE(client->WaitClosed());
            EXPECT_EQ(server->GetClientIdx(c.number), -1);
            // The workstation's own log file only for what two digits can name.
            const int file = c.number >= 0 && c.number <= 255 ? c.number : 0;
            QFile log(m_log.LogFilePath(file));
            ASSERT_TRUE(log.open(QIODevice::ReadOnly));
            EXPECT_TRUE(log.readAll().contains(c.name));
            if (file == 0) {
                EXPECT_FALSE(QFile::exists(m_log.LogFilePath(c.number)));
            }
            continue;
        }
        EXPECT_EQ(client->Next(), QByteArray("a") + c.name);
        if (c.number == 12) {
            EXPECT_EQ(client->Next(), "J0001----");
        }
        EXPECT_NE(server->GetClientIdx(c.number), -1);
        clients.push_back(std::move(client));
    }
}

TEST_P(ClientServerTest, AWorkstationRegisteringAgainTakesOverFromItsOldConnection)
{
    auto first = Registered("0C", "Soft counter");
    EXPECT_EQ(first->Next(), "J0000----");
    auto second = Registered("0C", "Soft counter");
    EXPECT_EQ(second->Next(), "J0000----");
    EXPECT_TRUE(first->WaitClosed());
    EXPECT_EQ(server->GetClientIdx(12), 2);
    EXPECT_EQ(Object(seeded::SoftCounter).ClientIdx, 2);
    EXPECT_TRUE(LogText().contains("wks:12 taken over by index:2,Address:127.0.0.1"));

    // Again on the same connection: it keeps it.
    second->Send("A0Cagain||");
    EXPECT_EQ(second->Next(), "aSoft counter");
    EXPECT_EQ(second->Next(), "J0000----");
    EXPECT_TRUE(second->IsConnected());
    EXPECT_EQ(server->GetClientIdx(12), 2);
}

TEST_P(ClientServerTest, MessagesSplitOrBundledAreEachHandledOnceWhole)
{
    auto client = Connect();
    client->Send("A0");
    client->Send("Cna");
    client->Send("me||F||H");
    EXPECT_EQ(client->Next(), "aSoft counter");
    EXPECT_EQ(client->Next(), "J0000----");
    EXPECT_EQ(client->Next().left(4), "f015");
    client->Send("||");
    EXPECT_EQ(client->Next().left(4), "h015");
    EXPECT_EQ(client->Next(), "g004"
                              "0000"
                              "0000"
                              "0000"
                              "0000");
    // An empty message and an unknown letter are dropped unanswered.
    client->Send("||Zed||");
    EXPECT_TRUE(client->NothingElse());
}

TEST_P(ClientServerTest, ABadMessageIsLoggedAndTheNextOnesInTheSameReadAreHandled)
{
    auto hub = Registered("50", "Net hub");
    hub->Send("O0x1e||F||L01||L99||R||");
    EXPECT_EQ(hub->Next().left(4), "f015");
    // Counter 1 has no information table; no object has number 0x99.
    EXPECT_EQ(hub->Next(), "");
    EXPECT_EQ(hub->Next(), "rS004"
                           ";\r\n;\r\n;\r\n;\r\n");
    EXPECT_EQ(hub->Next().left(5), "rC015");
    const QByteArray log = LogText();
    EXPECT_TRUE(log.contains("Winsock Data Err,OnOUHubKey: the member number is not a number"));
    EXPECT_TRUE(log.contains("Winsock Data Err,SendMainDspInfo: object 1 has no information"));

    // "I" on a connection that is no queue object.
    auto stranger = Connect();
    stranger->Send("I1||W||");
    EXPECT_EQ(stranger->Next(), "w");
    EXPECT_TRUE(LogText().contains("Winsock Data Err,parseHubStatus: the connection has no"));
}

TEST_P(ClientServerTest, MainDisplayInformationAndHubStatus)
{
    Object(DisplayPc).InfTbl->AddItem(1, 27, 2);
    auto display = Registered("46", "Display PC");
    display->Send("L46||");
    EXPECT_EQ(display->Next(), "l0001" + Object(DisplayPc).InfTbl->GetStrInf(0));

    auto hub = Registered("50", "Net hub");
    hub->Send("I1||");
    EXPECT_TRUE(hub->NothingElse());
    EXPECT_TRUE(Object(HubMember).Alive);
    // A status of another length than the member count changes nothing.
    hub->Send("I00||");
    EXPECT_TRUE(hub->NothingElse());
    EXPECT_TRUE(Object(HubMember).Alive);
    hub->Send("I0||");
    EXPECT_TRUE(hub->NothingElse());
    EXPECT_FALSE(Object(HubMember).Alive);
}

TEST_P(ClientServerTest, AKeyArrivingDuringABusExchangeIsHandledAfterIt)
{
    Issue(seeded::A, 101, 8 * 3600.0f);
    auto soft = Registered("0C", "Soft counter");
    EXPECT_EQ(soft->Next(), "J0001----");

    hall::test::EmulatedUnit &unit = AddUnit(1, hall::test::UnitKind::CounterKeypad);
    hall::test::Answer held = hall::test::Answer::Reply("0");
    held.held = true;
    unit.QueueAnswer(held);
    // The reply comes once the key is in (and posted); until then the exchange waits.
    QTimer release;
    QObject::connect(&release, &QTimer::timeout, [&] {
        if (bus.PendingWork() > 0) {
            release.stop();
            emulator.ReleaseHeld();
        }
    });
    release.start(5);
    soft->Send("Oe||");
    QByteArray reply;
    ASSERT_TRUE(bus.SendCommand(1, 'Q', {}, reply, std::chrono::seconds(10), 1));
    // The exchange has ended; the key has not run yet.
    EXPECT_EQ(Object(seeded::SoftCounter).CurTicket.TicketNo, 0);
    EXPECT_EQ(soft->Next(), "H0101");
    EXPECT_EQ(Object(seeded::SoftCounter).CurTicket.TicketNo, 101);
    EXPECT_GE(seams.dispatches, 1);
}

// A key (and a kiosk's request) is bus work posted to the program's loop, never run inside
// the socket's handler; the messages read behind it wait for it, so the replies come in
// the order of the requests and a status asked for after a key shows the key done.
TEST_P(ClientServerTest, MessagesReadBehindAKeyAreAnsweredAfterIt)
{
    Issue(seeded::A, 101, 8 * 3600.0f);
    auto soft = Registered("0C", "Soft counter");
    EXPECT_EQ(soft->Next(), "J0001----");
    soft->Send("Oe||F||H||");
    EXPECT_EQ(soft->Next(), "H0101");
    EXPECT_EQ(soft->Next().left(4), "f015");
    EXPECT_EQ(Object(seeded::SoftCounter).CurTicket.TicketNo, 101);
    EXPECT_EQ(soft->Next(), "h" + hall::BuildCountersStatusPacket(*tables));
    EXPECT_EQ(soft->Next(), "g" + hall::BuildServicesStatusPacket(*tables));

    auto kiosk = Registered("23", "Kiosk");
    EXPECT_EQ(kiosk->Next(), "kY");
    kiosk->Send("U01||W||");
    EXPECT_EQ(kiosk->Next().left(1), "u");
    EXPECT_EQ(kiosk->Next(), "w");
}

// Messages that come in later reads while a key waits for the bus wait behind it too; the
// wait holds no other connection's messages; a connection that closes while its key waits
// takes its waiting messages with it, and one that floods meanwhile is cut off.
TEST_P(ClientServerTest, MessagesArrivingWhileAKeyWaitsQueueOnlyOnItsConnection)
{
    Issue(seeded::A, 101, 8 * 3600.0f);
    Issue(seeded::B, 201, 8 * 3600.0f);
    auto soft = Registered("0C", "Soft counter");
    EXPECT_EQ(soft->Next(), "J0001----");
    auto other = Connect();
    auto leaving = Registered("50", "Net hub");
    auto flooding = Connect();
    int16_t ticketWhileWaiting = -1;
    InsideABusWait([&] {
        soft->Send("Oe||");
        ASSERT_TRUE(QTest::qWaitFor([this] { return bus.PendingWork() == 1; }, 10000));
        soft->Send("F||");
        other->Send("F||");
        EXPECT_EQ(other->Next().left(4), "f015");
        ticketWhileWaiting = Object(seeded::SoftCounter).CurTicket.TicketNo;

        leaving->Send("O021e||F||");
        ASSERT_TRUE(QTest::qWaitFor([this] { return bus.PendingWork() == 2; }, 10000));
        leaving.reset();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !server->CtrlLoaded(3); }, 10000));

        flooding->Send("U01||");
        ASSERT_TRUE(QTest::qWaitFor([this] { return bus.PendingWork() == 3; }, 10000));
        QByteArray many;
        while (many.size() <= hall::kMaxClientPending)
            many += "F||";
        flooding->Send(many);
        EXPECT_TRUE(flooding->WaitClosed());
    });
    EXPECT_EQ(ticketWhileWaiting, 0);
    EXPECT_EQ(soft->Next(), "H0101");
    EXPECT_EQ(soft->Next().left(4), "f015");
    EXPECT_TRUE(PostedWorkDone());
    // The hub's key ran; its connection and its waiting "F" are gone.
    EXPECT_EQ(Object(HubMember).CurTicket.TicketNo, 201);
    EXPECT_FALSE(server->Client(3).Registered);
    EXPECT_TRUE(LogText().contains("Winsock Data Err, messages waiting behind a key over 65536 "
                                   "bytes, connection closed: index:"));
    auto again = Registered("50", "Net hub");
    EXPECT_TRUE(again->NothingElse());
    EXPECT_TRUE(soft->NothingElse());
}

// While the bus is held (the units' set-up at a start, the daily renew, an upload) a key
// waits for the hold's end, and so does every request behind it, however long: the
// replies come in the order of the requests, the key's display text first, and a status
// asked behind a key shows it done. A kiosk's ticket request needs no bus: it is answered
// at the held sequence's next step, and its status request right behind it.
TEST_P(ClientServerTest, RequestsBehindAKeyTheBusCannotTakeYetWaitForItInOrder)
{
    Issue(seeded::A, 101, 8 * 3600.0f);
    Issue(seeded::A, 102, 8 * 3600.0f);
    auto soft = Registered("0C", "Soft counter");
    soft->SetAside('Q');
    EXPECT_EQ(soft->Next(), "J0002----");
    auto kiosk = Registered("23", "Kiosk");
    EXPECT_EQ(kiosk->Next(), "kY");
    QByteArray afterFirstKey;
    {
        hall::Bus::Hold hold(bus);
        soft->Send("Oe||H||Oe||R||");
        kiosk->Send("U01||H||");
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return bus.PendingWork() == 2; }, hall::test::kLinkWaitMs));
        // The hold lasts a while (a start's set-up takes seconds): what the peers sent
        // meanwhile waits behind their work, whose replies come first.
        QTest::qWait(1500);
        EXPECT_EQ(Object(seeded::SoftCounter).CurTicket.TicketNo, 0);

        bus.Pause(std::chrono::milliseconds(0));
        EXPECT_EQ(kiosk->Next().left(1), "u");
        EXPECT_EQ(kiosk->Next(), "h" + hall::BuildCountersStatusPacket(*tables));
        EXPECT_EQ(kiosk->Next(), "g" + hall::BuildServicesStatusPacket(*tables));
        EXPECT_EQ(Object(Kiosk).TDTicketNo, 1);
        EXPECT_EQ(bus.PendingWork(), 1);
    }
    EXPECT_EQ(soft->Next(), "H0101");
    const QByteArray h = soft->Next();
    const QByteArray g = soft->Next();
    EXPECT_EQ(soft->Next(), "H0102");
    EXPECT_TRUE(PostedWorkDone());
    EXPECT_EQ(Object(seeded::SoftCounter).CurTicket.TicketNo, 102);
    EXPECT_EQ(soft->Next(), "rS" + hall::BuildServiceQueuesPacket(*tables));
    EXPECT_EQ(soft->Next(), "rC" + hall::BuildCounterQueuesPacket(*tables));
    // The status asked between the keys shows the first done and the second not yet.
    EXPECT_TRUE(h.startsWith('h'));
    EXPECT_TRUE(g.startsWith('g'));
    EXPECT_NE(h, "h" + hall::BuildCountersStatusPacket(*tables));
    EXPECT_TRUE(soft->NothingElse());
    EXPECT_TRUE(kiosk->NothingElse());
}

// A flood while a key waits is cut off as it is read, before its keys are queued, and
// what waited on the connection goes with it: of its keys only the one posted before the
// flood runs. (A peer that closes keeps its keys: WaitingKeysAndTicketsOfAClosedConnection.)
TEST_P(ClientServerTest, AFloodCutOffLeavesNoKeyBehind)
{
    for (int16_t ticket : {101, 102, 103})
        Issue(seeded::A, ticket, 8 * 3600.0f);
    auto soft = Registered("0C", "Soft counter");
    EXPECT_EQ(soft->Next(), "J0003----");
    {
        hall::Bus::Hold hold(bus);
        QByteArray flood;
        while (flood.size() <= 2 * hall::kMaxClientPending)
            flood += "Oe||";
        soft->Send(flood);
        EXPECT_TRUE(soft->WaitClosed());
        EXPECT_EQ(bus.PendingWork(), 1);
    }
    EXPECT_TRUE(PostedWorkDone());
    EXPECT_EQ(Object(seeded::SoftCounter).CurTicket.TicketNo, 101);
    EXPECT_EQ(Service(seeded::A).NormalQ.Count, 2);
    EXPECT_EQ(LogText().count("Winsock Data Err, messages waiting behind a key over 65536 bytes, "
                              "connection closed: index:1,Address:127.0.0.1"),
              1);
}

// A peer that asks and never reads: once a megabyte of replies waits for it, it is read no
// more and closed with one line naming it; the others are served as before.
TEST_P(ClientServerTest, APeerThatDoesNotReadIsClosedPastTheSendBound)
{
    auto silent = Connect();
    silent->StopReading();
    QByteArray requests;
    for (int i = 0; i < 1000; ++i)
        requests += "R||";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            if (!server->CtrlLoaded(1))
                return true;
            if (silent->Unsent() < requests.size())
                silent->Send(requests);
            return false;
        },
        hall::test::kLinkWaitMs));
    EXPECT_EQ(LogText().count("Winsock Data Err, replies waiting to be sent over 1048576 bytes, "
                              "connection closed: index:1,Address:127.0.0.1"),
              1);
    auto other = Connect();
    other->Send("F||");
    EXPECT_EQ(other->Next().left(4), "f015");
}

// A reply of two messages goes out as two writes: the server's end of every connection
// has the small-packet delay off, or the second message waits for the client's delayed
// acknowledgement of the first (bench_clientreply measures the delay).
TEST_P(ClientServerTest, TwoMessageRepliesAreSentWithoutTheSmallPacketDelay)
{
    auto soft = Registered("0C", "Soft counter");
    EXPECT_EQ(soft->Next(), "J0000----");
    auto stranger = Connect();
    for (LinkClient *client : {soft.get(), stranger.get()}) {
        client->Send("H||R||E||");
        for (const char *letters : {"h", "g", "rS", "rC", "e", "f"})
            EXPECT_TRUE(client->Next().startsWith(letters)) << letters;
        EXPECT_EQ(hall::test::ServerEndNoDelay(server->ServerPort(), client->LocalPort()), true);
    }
}

// A transfer the engine refuses makes a bus exchange; inside its wait the same counter
// registers on a new connection, which closes the old one. The old connection's handler
// must not be on the stack then (the program crashed there).
TEST_P(ClientServerTest, ARegistrationDuringARefusedTransfersWaitTakesOverSafely)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto old = Registered("0C", "Soft counter");
        EXPECT_EQ(old->Next(), "J0000----");
        auto fresh = Connect(); // taken now, registers inside the wait
        QTimer during;
        QObject::connect(&during, &QTimer::timeout, [&] {
            if (bus.BusInUse()) {
                during.stop();
                fresh->Send("A0Cagain||");
            }
        });
        during.start(1);
        old->Send("Op99||"); // to service 99, which does not exist
        EXPECT_EQ(fresh->Next(), "aSoft counter");
        EXPECT_EQ(fresh->Next(), "J0000----");
        EXPECT_TRUE(old->WaitClosed());
        EXPECT_TRUE(PostedWorkDone());
        EXPECT_TRUE(fresh->NothingElse());
        EXPECT_EQ(Object(seeded::SoftCounter).ClientIdx, server->GetClientIdx(12));
    }
}

TEST_P(ClientServerTest, ANetworkHubKeysOnlyForItsOwnCounters)
{
    Issue(seeded::B, 201, 8 * 3600.0f);
    auto hub = Registered("50", "Net hub");
    hub->Send("O001e||"); // counter 1 is on the bus, not behind this hub
    hub->Send("O021e||");
    EXPECT_EQ(hub->Next(), "H0210201");
    EXPECT_EQ(Object(HubMember).CurTicket.TicketNo, 201);
    EXPECT_EQ(Object(seeded::Counter1).CurTicket.TicketNo, 0);
    EXPECT_TRUE(LogText().contains("OnOUHubKey: counter 1 is not behind hub 80; key dropped"));

    // A main-display PC's key is ignored.
    auto display = Registered("46", "Display PC");
    display->Send("Oe||");
    EXPECT_TRUE(display->NothingElse());
    EXPECT_TRUE(PostedWorkDone());
}

TEST_P(ClientServerDbTest, AKioskReservesAndIssuesATicket)
{
    Exec(QStringLiteral(
        R"(INSERT INTO "Printer" ("PrinterID", "Type", "pos_Left", "pos_Top", "pos_Width",
               "pos_Height", "content", "font_Name", "font_Size", "font_Bold", "font_Italic",
               "color_Back", "color_Front", "color_Transparent", "ticketID", "ServiceId",
               "IddleTime")
           VALUES (35, 1, 10, 20, 300, 40, 'Hi', 'Arial', 12, 1, 0, 255, 0, 1, NULL, 1, 30))"));
    // The layouts are read with the tables: a reload brings the new row in.
    ASSERT_TRUE(hall::ReloadQObjects(engine));
    auto kiosk = Registered("23", "Kiosk");
    EXPECT_EQ(kiosk->Next(), "kY");

    kiosk->Send("S||");
    const QByteArray s = kiosk->Next();
    EXPECT_EQ(s.size(), 1 + 3 + 2 * 519);
    EXPECT_EQ(s.left(12), "s002"
                          "001"
                          "00"
                          "01"
                          "5");

    kiosk->Send("T||");
    EXPECT_EQ(kiosk->Next(), QByteArray("t1\x10"
                                        "10\x10"
                                        "20\x10"
                                        "300\x10"
                                        "40\x10"
                                        "48006900\x10"
                                        "Arial\x10"
                                        "12\x10"
                                        "1\x10"
                                        "0\x10"
                                        "255\x10"
                                        "0\x10"
                                        "1\x10"
                                        "\x10"
                                        "1\x10"
                                        "30\x11"));

    // One series for the hall: service A is offered the hall's next number, and reserves it.
    run.GlobalTicketNo = 1;
    kiosk->Send("U01||");
    EXPECT_EQ(kiosk->Next(), "u"
                             "0001"
                             "0000"
                             "0000");
    EXPECT_TRUE(PostedWorkDone());
    EXPECT_EQ(Object(Kiosk).TDSvcIdx, seeded::A);
    EXPECT_EQ(Object(Kiosk).TDTicketNo, 1);

    kiosk->Send("V0100010||");
    EXPECT_EQ(kiosk->Next(), "v");
    const hall::QService &a = Service(seeded::A);
    ASSERT_EQ(a.NormalQ.Count, 1);
    EXPECT_EQ(hall::RingPeek(a.NormalQ).TicketNo, 1);
    EXPECT_EQ(
        Scalar(R"(SELECT COUNT(*) FROM "rData" WHERE "TicketNo" = 1 AND "ServiceId" = 1)").toInt(),
        1);

    // A service no one has: no answer, nothing reserved; a ticket for it: nothing stored.
    kiosk->Send("U77||V7700020||");
    EXPECT_TRUE(kiosk->NothingElse());
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "rData")").toInt(), 1);
}

// Whatever series a service draws on (the hall's, its own, its route target's), the
// number a kiosk is offered is the one its reservation takes, so the ticket it prints and
// reports is stored with that number and matches the reservation.
TEST_P(ClientServerDbTest, AKioskIsOfferedTheNumberItsTicketIsStoredWith)
{
    struct Case
    {
        const char *name;
        bool multiSeries;
        bool routedSeries;
        int16_t service; // q_Number; 4 (D) is routed to 1 (A)
    };
    const Case cases[] = {
        {"one series for the hall", false, false, 1},
        {"one series for the hall, a routed service", false, false, 4},
        {"a series per service", true, false, 1},
        {"a series per service, a routed service keeps its own", true, false, 4},
        {"routed series, the route target", true, true, 1},
        {"routed series, a routed service draws on its target's", true, true, 4},
    };
    run.GlobalTicketNo = 7; // apart from every service's own next number
    auto kiosk = Registered("23", "Kiosk");
    EXPECT_EQ(kiosk->Next(), "kY");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        options.MultiTicketSeries = c.multiSeries;
        options.RoutedSeries = c.routedSeries;
        const QByteArray number = QByteArray::number(c.service).rightJustified(2, '0');
        kiosk->Send("U" + number + "||");
        const QByteArray u = kiosk->Next();
        ASSERT_EQ(u.size(), 13);
        bool ok = false;
        const int offered = u.mid(1, 4).toInt(&ok, 16);
        ASSERT_TRUE(ok);
        kiosk->Send("V" + number + QByteArray::number(offered).rightJustified(4, '0') + "0||");
        EXPECT_EQ(kiosk->Next(), "v");
        EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "rData" WHERE "TicketNo" = ? AND
                                   "ServiceId" = ?)",
                         {offered, c.service})
                      .toInt(),
                  1);
        EXPECT_FALSE(LogText().contains("TD mismatch")) << LogText().constData();
    }
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "rData")").toInt(), 6);
}

// Until a start has heard its dispensers, one may hold a printed ticket of the last run
// whose number the restored series would give again: a kiosk is refused ("u" with FFFF) and
// nothing is reserved. Heard, the kiosk is offered the number and reserves it.
TEST_P(ClientServerDbTest, AKioskGetsNoNumberBeforeTheStartHeardItsUnits)
{
    run.GlobalTicketNo = 5;
    auto kiosk = Registered("23", "Kiosk");
    EXPECT_EQ(kiosk->Next(), "kY");
    run.UnitsUnheard = true;
    kiosk->Send("U01||");
    EXPECT_EQ(kiosk->Next(), "uFFFF00000000");
    EXPECT_TRUE(PostedWorkDone());
    EXPECT_EQ(Object(Kiosk).TDTicketNo, 0);
    EXPECT_EQ(run.GlobalTicketNo, 5);
    run.UnitsUnheard = false;
    kiosk->Send("U01||");
    EXPECT_EQ(kiosk->Next(), "u000500000000");
    EXPECT_TRUE(PostedWorkDone());
    EXPECT_EQ(Object(Kiosk).TDTicketNo, 5);
    EXPECT_EQ(run.GlobalTicketNo, 6);
}

// While no number is offered (issuing inhibited, the service's limit reached, no ticket
// could be kept, a close asked) a kiosk's "U" is refused and reserves nothing; a
// connection that is no known object is refused too, holding nothing to tell.
TEST_P(ClientServerDbTest, AKioskIsRefusedWhileNoNumberIsOffered)
{
    const struct
    {
        const char *name;
        bool hall::RunState::*flag;
        int32_t issued;
    } cases[] = {
        {"issuing inhibited", &hall::RunState::IssuingInhibited, 0},
        {"no ticket could be kept", &hall::RunState::TicketsNotStorable, 0},
        {"a close asked", &hall::RunState::CloseAsked, 0},
        {"the limit reached", nullptr, 9999},
    };
    run.GlobalTicketNo = 5;
    auto kiosk = Registered("23", "Kiosk");
    EXPECT_EQ(kiosk->Next(), "kY");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.flag)
            run.*c.flag = true;
        Service(seeded::A).IssuedCount = c.issued;
        kiosk->Send("U01||");
        EXPECT_EQ(kiosk->Next(), "uFFFF00000000");
        EXPECT_TRUE(PostedWorkDone());
        EXPECT_FALSE(Object(Kiosk).TDOpen);
        EXPECT_EQ(run.GlobalTicketNo, 5);
        if (c.flag)
            run.*c.flag = false;
    }
    Service(seeded::A).IssuedCount = 0;
    auto stranger = Connect();
    stranger->Send("U01||");
    EXPECT_EQ(stranger->Next(), "uFFFF00000000");
    EXPECT_TRUE(PostedWorkDone());
    EXPECT_EQ(run.GlobalTicketNo, 5);
    kiosk->Send("U01||");
    EXPECT_EQ(kiosk->Next(), "u000500000000");
}

// A kiosk's "U" is answered with a number, and the program is killed before the kiosk's
// "V" comes (what the writer did not store stays in the journal). The next start holds the
// number for the kiosk: a dispenser's ticket gets another one, and the kiosk's "V", at once
// or 10 s later, stores its ticket with the number it printed. With one series for the hall
// and with a series per service: no number twice, the kiosk's ticket stored once.
TEST_P(ClientServerDbTest, AKiosksOfferedNumberIsHeldAcrossAKill)
{
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    std::vector<std::unique_ptr<hall::Database>> &runs = m_runs;
    hall::QueueEngine *&current = m_engine;
    hall::Database *&db = m_run;
    // The program killed and started again: the connections go, the writer stops where it
    // is, and the next run takes the journal.
    const auto killAndStart = [&] { EndAndStart(false); };
    for (const bool multiTicketSeries : {false, true}) {
        // A start under the setting restores its series.
        options.MultiTicketSeries = multiTicketSeries;
        killAndStart();
        for (const std::chrono::seconds later :
             {std::chrono::seconds(0), std::chrono::seconds(10)}) {
            SCOPED_TRACE(std::string(multiTicketSeries ? "series per service" : "one series") +
                         ", the kiosk's ticket " + std::to_string(later.count()) +
                         " s after the start");
            auto kiosk = Registered("23", "Kiosk");
            EXPECT_EQ(kiosk->Next(), "kY");
            kiosk->Send("U01||");
            const QByteArray u = kiosk->Next();
            ASSERT_EQ(u.size(), 13) << u.constData();
            bool ok = false;
            const int offered = u.mid(1, 4).toInt(&ok, 16);
            ASSERT_TRUE(ok && offered > 0) << u.constData();
            ASSERT_TRUE(PostedWorkDone());
            kiosk.reset();
            killAndStart();
            if (HasFatalFailure())
                return;

            // A dispenser's ticket of service A, then the kiosk's.
            hall::HallTables &t = current->tables;
            hall::ReserveTicketNo(t, current->run, current->options, seeded::Dispenser, seeded::A);
            const int16_t dispensed = t.QObjects[seeded::Dispenser].TDTicketNo;
            EXPECT_NE(dispensed, offered);
            hall::AcceptPrinterTicket(*current, seeded::Dispenser, seeded::A, dispensed, false);
            m_clock.Advance(later);
            kiosk = Registered("23", "Kiosk");
            EXPECT_EQ(kiosk->Next(), "kY");
            kiosk->Send("V01" + QByteArray::number(offered).rightJustified(4, '0') + "0||");
            EXPECT_EQ(kiosk->Next(), "v");
            ASSERT_TRUE(AllStored(*db));
            EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "rData" WHERE "TicketNo" = ? AND
                                       "ServiceId" = 1)",
                             {offered})
                          .toInt(),
                      1);
            EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM (SELECT "TicketNo" FROM "rData" WHERE
                                       "ServiceId" = 1 GROUP BY "TicketNo" HAVING COUNT(*) > 1)
                                       AS "twice")")
                          .toInt(),
                      0);
            // The kiosk's report ended its offer: the next start holds nothing for it.
            EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "TicketOffer")").toInt(), 0);
        }
    }
    server.reset();
    for (auto &run : runs)
        run->CloseDatabase();
}

// The journal's file cannot be written (its folder is a file) while the database stores:
// a kiosk's "U" is refused as while issuing is stopped, for a number told now would be
// held by nothing that a kill leaves. Once the journal takes work again the kiosk is told
// the number it holds, and its ticket is stored with it once.
TEST_P(ClientServerDbTest, AKioskIsToldNoNumberTheJournalDoesNotKeep)
{
    const QString blocker = QDir(m_dir.Path()).filePath(QStringLiteral("nofolder"));
    m_dir.Write(QStringLiteral("nofolder"), "");
    ASSERT_TRUE(m_db.Pending().UseJournal(blocker + QStringLiteral("/") +
                                          QLatin1String(hall::kPendingJournalName)));
    run.GlobalTicketNo = 5;
    auto kiosk = Registered("23", "Kiosk");
    EXPECT_EQ(kiosk->Next(), "kY");
    kiosk->Send("U01||");
    EXPECT_EQ(kiosk->Next(), "uFFFF00000000");
    ASSERT_TRUE(PostedWorkDone());

    ASSERT_TRUE(AllStored(m_db));
    ASSERT_TRUE(QFile::remove(blocker));
    ASSERT_TRUE(QDir().mkdir(blocker));
    kiosk->Send("U01||");
    const QByteArray u = kiosk->Next();
    ASSERT_EQ(u.size(), 13) << u.constData();
    bool ok = false;
    const int offered = u.mid(1, 4).toInt(&ok, 16);
    ASSERT_TRUE(ok && offered >= 5) << u.constData();
    ASSERT_TRUE(PostedWorkDone());
    EXPECT_EQ(Object(Kiosk).TDTicketNo, offered);
    kiosk->Send("V01" + QByteArray::number(offered).rightJustified(4, '0') + "0||");
    EXPECT_EQ(kiosk->Next(), "v");
    ASSERT_TRUE(AllStored(m_db));
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "rData" WHERE "TicketNo" = ?)", {offered}).toInt(), 1);
    EXPECT_FALSE(LogText().contains("TD mismatch")) << LogText().constData();
}

// A kiosk holds the number it was told across a kill or a stop and the start, and asks
// again before its "V" (its customer walked away): it is told the number its new offer
// holds, never its earlier one while the series passes over it, and the next start holds
// the new one (each unit's last offer is kept). A dispenser's ticket meanwhile, and a
// second kiosk holding the next number, get numbers of their own: no number is stored
// twice and no report mismatches its offer, with one series and with one per service.
TEST_P(ClientServerDbTest, AKioskAskingAgainAfterAStartIsToldTheNumberItHolds)
{
    Exec(QStringLiteral(
        R"(INSERT INTO "Display" ("d_Id", "d_On", "d_Address", "d_Type", "d_name", "d_Number",
               "d_VoiceLocal", "d_HubId")
           VALUES (16, 1, 105, 7, 'Kiosk 2', 36, 1, 0))"));
    Exec(QStringLiteral(R"(INSERT INTO "Queue-Display" ("ID", "d_Id", "q_Id", "q_priority")
                           VALUES (10, 16, 1, 1))"));
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    std::vector<std::unique_ptr<hall::Database>> &runs = m_runs;
    hall::QueueEngine *&current = m_engine;
    hall::Database *&db = m_run;
    const auto endAndStart = [&](bool stop) { EndAndStart(stop); };
    const auto registered = [&](const QByteArray &hexNumber, const QByteArray &name) {
        auto kiosk = Registered(hexNumber, name);
        EXPECT_EQ(kiosk->Next(), "kY");
        return kiosk;
    };
    const auto told = [&](LinkClient &kiosk) {
        kiosk.Send("U01||");
        const QByteArray u = kiosk.Next();
        bool ok = false;
        const int offered = u.mid(1, 4).toInt(&ok, 16);
        EXPECT_TRUE(u.size() == 13 && ok && offered > 0) << u.constData();
        EXPECT_TRUE(PostedWorkDone());
        return offered;
    };
    // The number kiosk `workstation` holds in the running hall (-1: none).
    const auto held = [&](int16_t workstation) {
        const int16_t q = hall::FindQObjectByNumber(current->tables, workstation);
        if (q < 0 || !current->tables.QObjects[q].TDOpen)
            return -1;
        return int(current->tables.QObjects[q].TDTicketNo);
    };
    const struct
    {
        const char *name;
        bool multiTicketSeries;
        bool stop;
        bool twoKiosks;
    } cases[] = {
        {"one series, one kiosk, a kill", false, false, false},
        {"one series, two kiosks, a stop", false, true, true},
        {"series per service, one kiosk, a stop", true, true, false},
        {"series per service, two kiosks, a kill", true, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A start under the setting restores its series.
        options.MultiTicketSeries = c.multiTicketSeries;
        endAndStart(c.stop);
        if (HasFatalFailure())
            return;
        auto kiosk = registered("23", "Kiosk");
        std::unique_ptr<LinkClient> other;
        if (c.twoKiosks)
            other = registered("24", "Kiosk 2");
        const int first = told(*kiosk);
        const int second = c.twoKiosks ? told(*other) : -1;
        kiosk.reset();
        other.reset();
        endAndStart(c.stop);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(held(0x23), first);
        EXPECT_EQ(held(0x24), second);

        kiosk = registered("23", "Kiosk");
        const int again = told(*kiosk);
        EXPECT_EQ(held(0x23), again);
        EXPECT_NE(again, second);
        // A dispenser's ticket of service A.
        hall::HallTables &t = current->tables;
        hall::ReserveTicketNo(t, current->run, current->options, seeded::Dispenser, seeded::A);
        const int16_t dispensed = t.QObjects[seeded::Dispenser].TDTicketNo;
        EXPECT_NE(dispensed, again);
        EXPECT_NE(dispensed, second);
        hall::AcceptPrinterTicket(*current, seeded::Dispenser, seeded::A, dispensed, false);
        // The offers are stored: the next start reads each unit's last from the table.
        ASSERT_TRUE(AllStored(*db));
        kiosk.reset();
        endAndStart(c.stop);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(held(0x23), again);
        EXPECT_EQ(held(0x24), second);

        kiosk = registered("23", "Kiosk");
        kiosk->Send("V01" + QByteArray::number(again).rightJustified(4, '0') + "0||");
        EXPECT_EQ(kiosk->Next(), "v");
        if (c.twoKiosks) {
            other = registered("24", "Kiosk 2");
            other->Send("V01" + QByteArray::number(second).rightJustified(4, '0') + "0||");
            EXPECT_EQ(other->Next(), "v");
        }
        ASSERT_TRUE(AllStored(*db));
        for (const int n : {again, int(dispensed), second}) {
            if (n < 1)
                continue;
            EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "rData" WHERE "TicketNo" = ? AND
                                       "ServiceId" = 1)",
                             {n})
                          .toInt(),
                      1)
                << n;
        }
        EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM (SELECT "TicketNo" FROM "rData" WHERE
                                   "ServiceId" = 1 GROUP BY "TicketNo" HAVING COUNT(*) > 1)
                                   AS "twice")")
                      .toInt(),
                  0);
        EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "TicketOffer")").toInt(), 0);
        EXPECT_FALSE(LogText().contains("TD mismatch")) << LogText().constData();
    }
    server.reset();
    for (auto &run : runs)
        run->CloseDatabase();
}

// The close is asked as a kiosk's "V" for the number it was offered is on its way, with a
// "U" behind it: the close reads what the connection holds before the program ends, so the
// ticket is stored, and the "U" gets no number (as while issuing is inhibited).
TEST_P(ClientServerDbTest, AKiosksTicketSentBeforeTheCloseIsStoredAndNoNumberIsOfferedAfter)
{
    run.GlobalTicketNo = 80;
    auto kiosk = Registered("23", "Kiosk");
    EXPECT_EQ(kiosk->Next(), "kY");
    kiosk->Send("U01||");
    EXPECT_EQ(kiosk->Next().left(5), "u0050");
    ASSERT_TRUE(PostedWorkDone());
    // As the program's close asks it (MainProgram::RequestClose).
    run.CloseAsked = true;
    kiosk->Send("V0100800||U01||");
    // The bytes wait at the server's end, unread: the close reads them itself.
    const QList<QTcpSocket *> sockets = server->findChildren<QTcpSocket *>();
    ASSERT_EQ(sockets.size(), 1);
    pollfd arrived{static_cast<int>(sockets.front()->socketDescriptor()), POLLIN, 0};
    ASSERT_EQ(::poll(&arrived, 1, hall::test::kLinkWaitMs), 1);
    server->StopNet();
    // Done before the program's end goes on (no event loop runs after it): the ticket waits
    // in its queue, the "U" reserved nothing, no work is left.
    EXPECT_EQ(bus.PendingWork(), 0);
    const hall::QService &a = Service(seeded::A);
    ASSERT_EQ(a.NormalQ.Count, 1);
    EXPECT_EQ(hall::RingPeek(a.NormalQ).TicketNo, 80);
    EXPECT_FALSE(Object(Kiosk).TDOpen);
    EXPECT_EQ(run.GlobalTicketNo, 81);
    EXPECT_EQ(kiosk->Next(), "v");
    EXPECT_EQ(kiosk->Next().left(5), "uFFFF");
    EXPECT_EQ(
        Scalar(R"(SELECT COUNT(*) FROM "rData" WHERE "TicketNo" = 80 AND "ServiceId" = 1)").toInt(),
        1);
}

// A kiosk sends its reservation and its ticket in one write and closes at once, and a
// counter its two keys: the ticket and the second key wait behind the posted work, and
// still run once their connection has gone (nothing to reply to); a status request
// waiting with them is dropped.
TEST_P(ClientServerDbTest, WaitingKeysAndTicketsOfAClosedConnectionStillRun)
{
    Issue(seeded::A, 101, 8 * 3600.0f);
    Issue(seeded::A, 102, 8 * 3600.0f);
    auto kiosk = Registered("23", "Kiosk");
    EXPECT_EQ(kiosk->Next(), "kY");
    auto soft = Registered("0C", "Soft counter");
    EXPECT_EQ(soft->Next(), "J0002----");
    run.GlobalTicketNo = 1;
    InsideABusWait([&] {
        kiosk->Send("U01||V0100010||H||");
        ASSERT_TRUE(QTest::qWaitFor([this] { return bus.PendingWork() == 1; }, 10000));
        soft->Send("Oe||H||Oe||");
        ASSERT_TRUE(QTest::qWaitFor([this] { return bus.PendingWork() == 2; }, 10000));
        kiosk.reset();
        soft.reset();
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                return !server->IsWorkStationRegistered(0x23) &&
                       !server->IsWorkStationRegistered(0x0C);
            },
            10000));
    });
    EXPECT_TRUE(PostedWorkDone());
    EXPECT_EQ(Object(seeded::SoftCounter).CurTicket.TicketNo, 102);
    const hall::QService &a = Service(seeded::A);
    ASSERT_EQ(a.NormalQ.Count, 1);
    EXPECT_EQ(hall::RingPeek(a.NormalQ).TicketNo, 1);
    EXPECT_EQ(
        Scalar(R"(SELECT COUNT(*) FROM "rData" WHERE "TicketNo" = 1 AND "ServiceId" = 1)").toInt(),
        1);
}

// A kiosk's layout is every row with its number, in the order the rows were added, with
// another kiosk's rows between them, as the start or a reload read them: a "T" never
// waits on the database (here closed).
TEST_P(ClientServerDbTest, AKiosksLayoutIsAllItsRowsInOrder)
{
    for (const char *row : {"35, 1, 'A'", "36, 9, 'X'", "35, 2, 'B'", "36, 9, 'Y'", "35, 3, 'C'"})
        Exec(QStringLiteral(R"(INSERT INTO "Printer" ("PrinterID", "Type", "content")
                               VALUES (%1))")
                 .arg(QLatin1String(row)));
    ASSERT_TRUE(hall::ReloadQObjects(engine));
    auto kiosk = Registered("23", "Kiosk");
    EXPECT_EQ(kiosk->Next(), "kY");
    // Answered from what the reload read: the database is not asked again.
    m_db.CloseDatabase();
    kiosk->Send("T||");
    const QByteArray t = kiosk->Next();
    ASSERT_TRUE(t.startsWith('t'));
    QList<QByteArray> rows = t.mid(1).split('\x11');
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows.takeLast(), "");
    const char *expected[][2] = {{"1", "4100"}, {"2", "4200"}, {"3", "4300"}};
    for (int i = 0; i < 3; ++i) {
        const QList<QByteArray> fields = rows[i].split('\x10');
        ASSERT_EQ(fields.size(), hall::kPrinterItemColumns);
        EXPECT_EQ(fields[0], expected[i][0]);
        EXPECT_EQ(fields[hall::kPrinterItemContent], expected[i][1]);
    }
    EXPECT_FALSE(LogText().contains("SendTDTTDItems"));
}

TEST_P(ClientServerTest, TheLaterBuildsKioskGetsNamesConvertedByVNIvowelMap)
{
    // A UniVni.zdb whose two pair lists give "e\xE4" different characters.
    const QString folder = m_dir.File(QStringLiteral("later"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString connection = QStringLiteral("kiosk-univni-writer");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(folder + QStringLiteral("/UniVni.zdb"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral(
            "CREATE TABLE UniVni (UVowels TEXT, VNIvowels BLOB, VNIvowelMap BLOB)")));
        ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO UniVni VALUES (?, ?, ?)")));
        q.addBindValue(QStringLiteral(u"\u1EC7\u00EA"));
        q.addBindValue(QByteArray("caption\r\ne\xE4  001"));
        q.addBindValue(QByteArray("caption\r\ne\xE4  002"));
        ASSERT_TRUE(q.exec());
    }
    QSqlDatabase::removeDatabase(connection);
    ASSERT_TRUE(hall::LoadUniVni(folder, uni, hall::UniVniPairColumn::VNIvowelMap));
    Service(seeded::A).q_Name = "Vie\xE4t";

    auto kiosk = Registered("23", "Kiosk");
    EXPECT_EQ(kiosk->Next(), "kY");
    kiosk->Send("S||");
    const QByteArray s = kiosk->Next();
    const auto encoded = [](const QString &text) {
        return hall::HexEncodeText(hall::Utf16Field(text, int(text.size())));
    };
    EXPECT_TRUE(s.contains(encoded(QStringLiteral(u"Vi\u00EAt")))) << s.constData();
    EXPECT_FALSE(s.contains(encoded(QStringLiteral(u"Vi\u1EC7t"))));
}

TEST_P(ClientServerTest, ATicketOnAnUnregisteredConnectionIsNotStored)
{
    auto stranger = Connect();
    stranger->Send("V0100010||");
    EXPECT_TRUE(stranger->NothingElse());
    EXPECT_TRUE(PostedWorkDone());
    EXPECT_EQ(Service(seeded::A).NormalQ.Count, 0);
}

TEST_P(ClientServerTest, TheNetworkServiceSendsStatusTextsAndLeavesBusUnitsToTheScan)
{
    Issue(seeded::A, 101, 8 * 3600.0f);
    auto soft = Registered("0C", "Soft counter");
    EXPECT_EQ(soft->Next(), "J0001----");
    Object(seeded::SoftCounter).LastPoll = 0;
    Object(seeded::Counter1).LastPoll = 0;
    run.SilentSeconds = 50;
    server->QManagingN();
    EXPECT_EQ(soft->Next(), "Q0001");
    EXPECT_TRUE(Object(seeded::SoftCounter).Alive);
    EXPECT_EQ(run.SilentSeconds, 0);
    EXPECT_EQ(Object(seeded::Counter1).LastPoll, 0.0f);
    EXPECT_GT(Object(seeded::SoftCounter).LastPoll, 0.0f);
    ASSERT_TRUE(server->TimeUntilNetworkDue().has_value());

    // Not again within 15 s while the text stays the same.
    m_clock.Advance(std::chrono::milliseconds(300));
    server->QManagingN();
    EXPECT_TRUE(soft->NothingElse());
}

TEST_P(ClientServerTest, TheLaterBuildStampsOnlyNetworkObjectsAndServesANewClientInTheSpacing)
{
    engine.profile = hall::MakeProgramProfile(hall::Program::Orvinsql);
    const float now = engine.SecondsOfDay();
    for (int16_t q = 0; q < tables->QObjectCount; ++q)
        Object(q).LastPoll = now;
    Object(seeded::Counter1).LastPoll = 0;    // a bus unit the walk has not reached lately
    Object(seeded::SoftCounter).LastPoll = 0; // its client is not connected
    const int dispatches = seams.dispatches;
    server->QManagingN();
    // The bus unit costs a dispatch and keeps its stamp for the walk; the unregistered
    // counter is stamped all the same.
    EXPECT_EQ(Object(seeded::Counter1).LastPoll, 0.0f);
    EXPECT_EQ(Object(seeded::SoftCounter).LastPoll, now);
    EXPECT_EQ(seams.dispatches, dispatches + 2);
    EXPECT_FALSE(server->TimeUntilNetworkDue().has_value()); // nothing makes the loop due

    auto soft = Registered("000C", "Soft counter"); // four digits in the later build
    EXPECT_EQ(soft->Next(), "J0000----");
    const std::optional<std::chrono::milliseconds> due = server->TimeUntilNetworkDue();
    ASSERT_TRUE(due.has_value());
    EXPECT_LE(*due, std::chrono::milliseconds(210));
    m_clock.Advance(*due - std::chrono::milliseconds(1));
    server->QManagingN();
    EXPECT_TRUE(soft->NothingElse()); // not due a millisecond before
    m_clock.Advance(std::chrono::milliseconds(1));
    EXPECT_EQ(server->TimeUntilNetworkDue(), std::chrono::milliseconds(0));
    server->QManagingN();
    EXPECT_EQ(soft->Next(), "Q0000");
}

TEST_P(ClientServerTest, AfterARebuildRegisteredClientsAreServedWithoutReconnecting)
{
    auto soft = Registered("0C", "Soft counter");
    EXPECT_EQ(soft->Next(), "J0000----");
    ASSERT_TRUE(hall::InitQman(engine)); // fresh objects: no client links
    EXPECT_EQ(Object(seeded::SoftCounter).ClientIdx, 1);
    Object(seeded::SoftCounter).LastPoll = 0;
    server->QManagingN();
    EXPECT_EQ(soft->Next(), "Q0000");
    EXPECT_FALSE(LogText().contains("ERR: Client:"));
}

TEST_P(ClientServerTest, AnInconsistentSlotIsLoggedAtMostOnceAMinute)
{
    auto soft = Registered("0C", "Soft counter");
    EXPECT_EQ(soft->Next(), "J0000----");
    Object(seeded::SoftCounter).ClientIdx = -1;
    for (int i = 0; i < 3; ++i)
        server->QManagingN();
    const QByteArray line = "ERR: Client:Soft counter have no link in Counter Table";
    EXPECT_EQ(LogText().count(line), 1);
    QFile own(m_log.LogFilePath(12));
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_EQ(own.readAll().count(line), 1);
    m_clock.Advance(hall::kClientErrorLogInterval);
    server->QManagingN();
    EXPECT_EQ(LogText().count(line), 2);
}

TEST_P(ClientServerTest, TheScheduleStateReachesKiosksInAnySlot)
{
    auto first = Connect(); // slot 1, never registers
    auto soft = Registered("0C", "Soft counter");
    EXPECT_EQ(soft->Next(), "J0000----");
    auto kiosk = Registered("23", "Kiosk");
    EXPECT_EQ(kiosk->Next(), "kY");
    EXPECT_EQ(server->GetClientIdx(35), 3);
    run.IssuingInhibited = true;
    server->SendTDTXSchedulers();
    EXPECT_EQ(kiosk->Next(), "kN");
    EXPECT_TRUE(soft->NothingElse());

    EXPECT_TRUE(server->NetSendCommand(12, "I", "Back soon"));
    EXPECT_EQ(soft->Next(), "IBack soon");
    EXPECT_FALSE(server->NetSendCommand(99, "I", "nobody"));
}

TEST_P(ClientServerTest, ThirtyTwoSlotsAndWhoGivesWayToANewConnection)
{
    std::vector<std::unique_ptr<LinkClient>> clients;
    for (int i = 0; i < hall::kClientSlots - 1; ++i) {
        clients.push_back(Connect());
        clients.back()->Send("P||");
        ASSERT_EQ(clients.back()->Next(), "a");
    }
    // Slot 32 holds a connection that never registers.
    auto idle = Connect();
    EXPECT_TRUE(idle->NothingElse());
    EXPECT_TRUE(server->CtrlLoaded(32));
    // No slot is free: the unregistered connection gives way.
    auto late = Connect();
    EXPECT_TRUE(idle->WaitClosed());
    late->Send("P||");
    EXPECT_EQ(late->Next(), "a");
    EXPECT_EQ(server->Client(32).Number, 0);
    EXPECT_EQ(server->Client(32).QObjectIdx, PublicPc);
    // Every slot registered: a 33rd connection is not taken.
    auto refused = Connect();
    EXPECT_TRUE(refused->WaitClosed());
    // The lowest slot of workstation 0 is the one the engine reaches.
    EXPECT_EQ(server->GetClientIdx(0), 1);

    // A peer that goes frees its slot; the next connection takes it.
    clients[4].reset();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !server->CtrlLoaded(5); }, 10000));
    EXPECT_FALSE(server->Client(5).Registered);
    auto next = Connect();
    next->Send("P||");
    EXPECT_EQ(next->Next(), "a");
    EXPECT_TRUE(server->Client(5).Registered);
}

TEST_P(ClientServerTest, AnEndlessMessageIsCutOffAndAStrangerIsRefused)
{
    auto client = Connect();
    client->Send(QByteArray(hall::kMaxClientPending + 1, 'x'));
    EXPECT_TRUE(client->WaitClosed());
    EXPECT_TRUE(LogText().contains("Winsock Data Err, unfinished message over 65536 bytes, "
                                   "connection closed: index:1,Address:127.0.0.1"));

    hall::PeerAllowList others;
    others.FromInterfaces = false;
    others.Subnets.append({QHostAddress(QStringLiteral("10.0.0.0")), 8});
    hall::ClientServer strict(engine, uni, others, 0);
    ASSERT_TRUE(strict.NetInit());
    LinkClient stranger(strict.ServerPort());
    EXPECT_TRUE(stranger.WaitClosed());
    EXPECT_TRUE(LogText().contains("Client refused, address not allowed: 127.0.0.1"));
}

INSTANTIATE_TEST_SUITE_P(Sqlite, ClientServerTest, testing::Values(Engine::Sqlite),
                         hall::test::EngineName);
INSTANTIATE_TEST_SUITE_P(Engines, ClientServerDbTest,
                         testing::Values(Engine::Sqlite, Engine::Postgresql),
                         hall::test::EngineName);
