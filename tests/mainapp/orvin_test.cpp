// The real Orvin program on a small hall of its own: the start up to "End initialize.",
// tickets from the emulated dispenser, a software counter over TCP, a second start, the
// close; and a kill in the middle of the day, after which every ticket is back; a refused
// transfer with the counter registering again inside its wait; a refused peer flooding
// both servers, which leaves the day's log whole; a server port in use, logged with its
// box; SIGTERM while the start shows the port box of a machine without its port. Orvinsql
// on the same hall: its version line, its kiosk program started from its program folder,
// SIGTERM, and the main display's table in the style of [System] MainStyle, before and
// after a restart. The data disk turned unwritable under the running program: no printed
// ticket lost, no number given twice. The database, the journal and the Log folder (or the
// whole data folder) refusing the work at once: it goes where it can and comes back once.
// An outside reader deleting the write-ahead log while a stray open in the program had
// ended its locks: the lock net saves what the deleted log held.
#include "engine/bus/busframe.h"
#include "engine/db/livefiles.h"
#include "engine/journal/pendingwork.h"
#include "engine/shared/clock.h"
#include "engine/shared/logwriter.h"
#include "engine/voice/voiceserver.h"
#include "tests/mainapp/linkclient.h"
#include "tests/mainapp/orvinprocess.h"
#include "tests/support/printers.h"
#include "tests/support/programfolder.h"
#include "tests/support/smallfilesystem.h"
#include "tests/support/testdir.h"
#include "tests/support/testpaths.h"
#include "tests/support/unwritabledisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <string>
#include <utility>

using hall::test::Answer;
using hall::test::kOrvinWaitMs;
using hall::test::LinkClient;
using hall::test::OrvinHall;
using hall::test::UnitKind;

namespace {

// The milestones of the start, in order.
const QList<QByteArray> kMilestones = {
    "---System Startup---", "before splash",         "---System Initialize..",
    "before DBOpen..",      "before Load frmMain..", "before Execute autoDelete..",
    "before Check Renew..", "before Init Qman..",    "before NetInit..",
    "Graphic Setup..",      "before frmmain.Show..", "Initialize system..",
    "End initialize.",
};

// Every milestone, once each, in order, in the log lines from `from` on.
bool MilestonesInOrder(const QList<QByteArray> &log, qsizetype from = 0)
{
    qsizetype at = from;
    for (const QByteArray &milestone : kMilestones) {
        at = log.indexOf(milestone, at);
        if (at < 0) {
            ADD_FAILURE() << "missing or out of order: " << milestone.constData();
            return false;
        }
    }
    return true;
}

// The dispenser reports `count` tickets printed, numbered from `first`, each after its key;
// returns when it has reported them all (the poll after the last one came).
void IssueTickets(OrvinHall &hall, int count, int first = 1)
{
    hall::test::EmulatedUnit &dispenser = hall.Dispenser();
    const auto polls = [&dispenser] {
        qsizetype n = 0;
        for (const hall::test::ReceivedCommand &c : dispenser.Received())
            n += c.letter == 'Q';
        return n;
    };
    const qsizetype before = polls();
    for (int n = first; n < first + count; ++n) {
        dispenser.QueueAnswer(Answer::Reply("1001000000")); // Savings' key
        dispenser.QueueAnswer(
            Answer::Reply("10030" + QByteArray::number(n, 16).rightJustified(4, '0').toUpper()));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return polls() >= before + 2 * count + 1; }, kOrvinWaitMs));
}

std::unique_ptr<LinkClient> CounterTwelve(const OrvinHall &hall, const QByteArray &state)
{
    auto client = std::make_unique<LinkClient>(hall.ClientPort());
    client->SetAside('Q');
    client->Send("A0CSoftware counter||");
    EXPECT_EQ(client->Next(), "aCounter 12");
    EXPECT_EQ(client->Next(), "J" + state);
    return client;
}

} // namespace

TEST(Orvin, BothEditionsAnswerTheirVersion)
{
    const std::pair<const char *, QByteArray> editions[] = {{HALL_ORVIN, HALL_ORVIN_VERSION},
                                                            {HALL_ORVINSQL, "6.10.8"}};
    for (const auto &[program, version] : editions) {
        SCOPED_TRACE(program);
        QProcess process;
        process.start(hall::test::BuildPath(program), {QStringLiteral("--version")});
        ASSERT_TRUE(process.waitForFinished(kOrvinWaitMs));
        EXPECT_EQ(process.exitCode(), 0);
        EXPECT_EQ(process.readAllStandardOutput().trimmed(), version);
    }
}

TEST(Orvin, StartsServesTheHallAndTheClientsAndEndsOnItsClose)
{
    OrvinHall hall;
    QProcess &orvin = hall.Start();
    ASSERT_TRUE(hall.WaitLogged("End initialize."));
    EXPECT_TRUE(MilestonesInOrder(hall.Log()));
    // The announcer it started has registered with the voice server.
    ASSERT_TRUE(hall.WaitLogged("Voice client registered: Index=1,Name=local,Address=127.0.0.1"));

    IssueTickets(hall, 3);
    auto counter = CounterTwelve(hall, "0003----");
    counter->Send("Oe||");
    EXPECT_EQ(counter->Next(), "H0001");

    // A second start brings the first forward and ends.
    QProcess &second = hall.Start();
    ASSERT_TRUE(second.waitForFinished(kOrvinWaitMs));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(hall.WaitLogged("Brought to the front by a second start"));
    EXPECT_EQ(hall.Log().count("---System Startup---"), 2);
    EXPECT_EQ(orvin.state(), QProcess::Running);
    EXPECT_TRUE(counter->NothingElse());
    // The waiting counts the counter was sent, if the engine's passes came in time: three
    // before the call, two after.
    for (const QByteArray &status : counter->SetAsideMessages())
        EXPECT_TRUE(status == "Q0003" || status == "Q0002") << status.constData();

    ASSERT_TRUE(hall.Close());
    ASSERT_TRUE(orvin.waitForFinished(kOrvinWaitMs));
    EXPECT_EQ(orvin.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(orvin.exitCode(), 0);
    EXPECT_EQ(hall.Log().last(), "---System Terminate---");
    // Told that the program closes, the announcer ends too.
    EXPECT_TRUE(hall.AnnouncerGone());
}

TEST(Orvin, KilledMidDayItStartsAgainWithEveryTicketBack)
{
    OrvinHall hall;
    QProcess &orvin = hall.Start();
    ASSERT_TRUE(hall.WaitLogged("End initialize."));
    IssueTickets(hall, 4);
    auto counter = CounterTwelve(hall, "0004----");
    counter->Send("Oe||");
    EXPECT_EQ(counter->Next(), "H0001");
    counter->Send("Om||"); // ticket 1 passed: 2 3 4 1
    EXPECT_EQ(counter->Next(), "H----");
    counter->Send("Oe||");
    EXPECT_EQ(counter->Next(), "H0002");

    orvin.kill();
    ASSERT_TRUE(orvin.waitForFinished(kOrvinWaitMs));
    counter.reset();

    QProcess &again = hall.Start();
    ASSERT_TRUE(hall.WaitLogged("End initialize.", 2));
    const QList<QByteArray> log = hall.Log();
    EXPECT_TRUE(MilestonesInOrder(log, log.lastIndexOf("---System Startup---")));
    // Three waiting, ticket 2 at the counter; the passed one behind the others.
    auto back = CounterTwelve(hall, "00030002");
    back->Send("R||");
    EXPECT_EQ(back->Next(), "rS001;000300040001\r\n");
    EXPECT_EQ(back->Next().left(5), "rC004");

    // The start after the kill ended the announcer left running and started its own, which
    // is told of the close only once it has registered (its window comes up before that).
    ASSERT_TRUE(hall.AnnouncerUp());
    ASSERT_TRUE(
        hall.WaitLogged("Voice client registered: Index=1,Name=local,Address=127.0.0.1", 2));
    ASSERT_TRUE(hall.Close());
    ASSERT_TRUE(again.waitForFinished(kOrvinWaitMs));
    EXPECT_EQ(again.exitCode(), 0);
    EXPECT_TRUE(hall.AnnouncerGone());
}

namespace {

// A program folder of the test's own for Orvinsql: the build's VNI tables (no announcer)
// and a kiosk program under `kioskName` that appends its argument count to a marker file.
class KioskFolder
{
public:
    explicit KioskFolder(const QString &kioskName)
    {
        EXPECT_TRUE(QDir().mkpath(Path()));
        EXPECT_TRUE(hall::test::CopyVniTables(Path()));
        m_dir.Write(QStringLiteral("program/") + kioskName,
                    "#!/bin/sh\necho \"$#\" >> '" + QFile::encodeName(Marker()) + "'\n");
        QFile::setPermissions(m_dir.File(QStringLiteral("program/") + kioskName),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString Path() const { return m_dir.File(QStringLiteral("program")); }
    QString Marker() const { return m_dir.File(QStringLiteral("kiosk-started")); }
    QByteArray Started() const { return m_dir.Read(QStringLiteral("kiosk-started")); }

private:
    hall::test::TestDir m_dir;
};

} // namespace

// A software counter's transfer to a service that does not exist makes the program wait on
// the bus for the counter's address; the same counter registering on a new connection
// inside that wait closes the old one. The program crashed there every time.
TEST(Orvin, ARefusedTransferAndARegistrationInItsWaitLeaveItRunning)
{
    OrvinHall hall;
    QProcess &orvin = hall.Start();
    ASSERT_TRUE(hall.WaitLogged("End initialize."));
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        auto old = CounterTwelve(hall, "0000----");
        old->Send("Op99||");
        auto fresh = CounterTwelve(hall, "0000----");
        EXPECT_TRUE(old->WaitClosed());
        EXPECT_TRUE(fresh->NothingElse());
        ASSERT_EQ(orvin.state(), QProcess::Running);
    }
    ASSERT_TRUE(hall.Close());
    ASSERT_TRUE(orvin.waitForFinished(kOrvinWaitMs));
    EXPECT_EQ(orvin.exitCode(), 0);
    EXPECT_TRUE(hall.AnnouncerGone());
}

// A peer outside [Network] AllowedClients (127.0.0.2, with only 127.0.0.1 allowed) keeps
// connecting to both servers while the day's log is nearly full. Each refusal was a line,
// and the file was emptied once they passed its size, start-up lines and all.
TEST(Orvin, ARefusedPeerFloodingBothServersLeavesTheDaysLogWhole)
{
    OrvinHall hall;
    hall.Setting("Network", "AllowedClients", "127.0.0.1");
    const hall::LogWriter days(hall.DataPath(), hall::DefaultClock());
    const QString logFile = days.LogFilePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(logFile).absolutePath()));
    {
        // Earlier lines of the day, up to 16 KB short of the size where the file restarts.
        QFile earlier(logFile);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        const QByteArray line = QByteArray(98, 'x') + "\r\n";
        for (qint64 n = 0; n + line.size() <= hall::kLogRestartSize - 16'000; n += line.size())
            earlier.write(line);
    }
    QProcess &orvin = hall.Start();
    ASSERT_TRUE(hall.WaitLogged("End initialize."));
    ASSERT_TRUE(hall.WaitLogged("Voice client registered: Index=1,Name=local,Address=127.0.0.1"));

    constexpr int kRounds = 200; // 400 connections; their lines would take about 30 KB
    for (int i = 0; i < kRounds; ++i) {
        for (const quint16 port : {hall.ClientPort(), hall.VoicePort()}) {
            QTcpSocket peer;
            ASSERT_TRUE(peer.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
            peer.connectToHost(QStringLiteral("127.0.0.1"), port);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return peer.state() == QAbstractSocket::UnconnectedState; }, kOrvinWaitMs));
        }
    }
    // The allowed address is still served.
    auto counter = CounterTwelve(hall, "0000----");
    EXPECT_TRUE(counter->NothingElse());
    EXPECT_EQ(orvin.state(), QProcess::Running);

    const QList<QByteArray> log = hall.Log();
    EXPECT_TRUE(MilestonesInOrder(log));
    qsizetype refusals = 0;
    for (const QByteArray &line : log)
        refusals += line.contains("address not allowed");
    EXPECT_EQ(refusals, 2);
    EXPECT_TRUE(log.contains("Client refused, address not allowed: 127.0.0.2"));
    EXPECT_TRUE(log.contains("Voice client refused, address not allowed: 127.0.0.2"));
    EXPECT_FALSE(QFile::exists(hall::KeptLogFilePath(logFile)));

    ASSERT_TRUE(hall.Close());
    ASSERT_TRUE(orvin.waitForFinished(kOrvinWaitMs));
    EXPECT_EQ(orvin.exitCode(), 0);
}

// A server port that another program holds stops the start on the "port in use" box. The
// log says which server and names the box, so the wait for the start fails at once with the
// reason instead of running out its time; the voice server's refusal reached no log at all.
TEST(Orvin, AServerPortInUseIsLoggedWithTheBoxItShows)
{
    const struct
    {
        const char *name;
        bool voice;
        QByteArray reason;
    } cases[] = {
        {"client port", false, "Client server cannot listen: "},
        {"voice port", true, "Voice server cannot listen: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        OrvinHall hall;
        QTcpServer holder;
        ASSERT_TRUE(
            holder.listen(QHostAddress::Any, c.voice ? hall.VoicePort() : hall.ClientPort()));
        hall.Start();
        const ::testing::AssertionResult started = hall.WaitLogged("End initialize.");
        ASSERT_FALSE(started);
        EXPECT_NE(std::string(started.message()).find("the program shows a box"), std::string::npos)
            << started.message();
        const QList<QByteArray> log = hall.Log();
        const auto reason = std::find_if(log.cbegin(), log.cend(), [&](const QByteArray &line) {
            return line.startsWith(c.reason);
        });
        ASSERT_NE(reason, log.cend());
        ASSERT_NE(reason + 1, log.cend());
        EXPECT_TRUE((reason + 1)->startsWith("Box shown: "));
        EXPECT_TRUE((reason + 1)->endsWith(hall::kServerBusyText)) << (reason + 1)->constData();
    }
}

// On a machine without its serial port the start shows "COM port used by another program!"
// and waits for its OK. SIGTERM then ends the program through the close's end, once; the
// program stayed in the box before, having logged its end.
TEST(Orvin, ASigtermWhileTheStartShowsThePortBoxEndsIt)
{
    OrvinHall hall;
    hall.Setting("Comm", "Device", QFile::encodeName(hall.DataPath()) + "/no-such-port");
    QProcess &orvin = hall.Start();
    const QByteArray box = "Box shown: Orvin: COM port used by another program!";
    ASSERT_TRUE(QTest::qWaitFor([&] { return hall.Log().contains(box); }, kOrvinWaitMs))
        << hall.WaitLogged(box, 1, 0).message();

    orvin.terminate();
    ASSERT_TRUE(orvin.waitForFinished(kOrvinWaitMs));
    EXPECT_EQ(orvin.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(orvin.exitCode(), 0);
    const QList<QByteArray> log = hall.Log();
    const qsizetype asked = log.indexOf("Asked to end by the system (SIGTERM)");
    EXPECT_GT(asked, log.indexOf(box));
    EXPECT_EQ(log.count("---System Terminate---"), 1);
    EXPECT_EQ(log.last(), "---System Terminate---");
    // The start went no further than its box: no client server, no announcer.
    EXPECT_FALSE(log.contains("before NetInit.."));
    EXPECT_TRUE(hall.AnnouncerGone(0));
}

TEST(Orvin, TheLaterBuildStartsItsKioskOnceAndEndsOnSigterm)
{
    KioskFolder folder(QStringLiteral("Tapkio"));
    OrvinHall hall(hall::test::BuildPath(HALL_ORVINSQL));
    hall.SetProgramFolder(folder.Path());
    QProcess &orvinsql = hall.Start({QStringLiteral("/MinImize")});
    ASSERT_TRUE(hall.WaitLogged("End initialize."));
    // Started by its path alone: no argument.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !folder.Started().isEmpty(); }, kOrvinWaitMs));
    const QList<QByteArray> log = hall.Log();
    EXPECT_FALSE(log.contains("before splash"));
    const qsizetype options = log.indexOf("**** Options ****");
    ASSERT_GT(options, 0);
    EXPECT_EQ(log.at(options - 1), "Orvin=6.10.8-build6");

    // The system's request to end is the window's close.
    orvinsql.terminate();
    ASSERT_TRUE(orvinsql.waitForFinished(kOrvinWaitMs));
    EXPECT_EQ(orvinsql.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(orvinsql.exitCode(), 0);
    EXPECT_EQ(hall.Log().last(), "---System Terminate---");
    EXPECT_EQ(folder.Started(), "0\n") << "started once";
}

TEST(Orvin, TheLaterBuildsKioskIsNamedInItsCaseAndItsDelayWordToo)
{
    KioskFolder folder(QStringLiteral("tapkio"));
    OrvinHall hall(hall::test::BuildPath(HALL_ORVINSQL));
    hall.SetProgramFolder(folder.Path());
    QProcess &orvinsql = hall.Start({QStringLiteral("/Delay=60")});
    // The delay is "delay=" alone: no delay, no port probe.
    ASSERT_TRUE(hall.WaitLogged("End initialize."));
    EXPECT_FALSE(hall.Log().contains("Startup opening COM.."));
    ASSERT_TRUE(hall.Close());
    ASSERT_TRUE(orvinsql.waitForFinished(kOrvinWaitMs));
    EXPECT_EQ(orvinsql.exitCode(), 0);
    EXPECT_TRUE(folder.Started().isEmpty());
}

namespace {

// Orvin or Orvinsql on the small hall with two more keypads (counters 2 and 3) that the
// main display shows, with a [System] MainStyle, and the display text four calls give.
struct EditionCase
{
    const char *name;
    const char *program;
    QByteArray mainStyle; // empty: no key
    QByteArray shown;     // after counters 1, 2, 3 and 2 again call tickets 1 to 4
};

void PrintTo(const EditionCase &c, std::ostream *out)
{
    *out << c.name;
}

class Editions : public ::testing::TestWithParam<EditionCase>
{
protected:
    void SetUp() override
    {
        hall.Setting("System", "InfoNumLine", "3");
        if (!GetParam().mainStyle.isEmpty())
            hall.Setting("System", "MainStyle", GetParam().mainStyle);
        hall.Seed({R"(INSERT INTO "Display" ("d_Id", "d_On", "d_Address", "d_Type", "d_name",
                           "d_Number", "d_VoiceLocal", "d_HubId")
                       VALUES (5, 1, 2, 0, 'Counter 2', 2, 1, 0),
                              (6, 1, 3, 0, 'Counter 3', 3, 1, 0))",
                   R"(INSERT INTO "Queue-Display" ("ID", "d_Id", "q_Id", "q_priority")
                       VALUES (3, 5, 1, 1), (4, 6, 1, 1))",
                   R"(INSERT INTO "ScanPlan" ("d_Id", "d_HubId", "Order")
                       VALUES (5, 0, 4), (6, 0, 5))",
                   R"(INSERT INTO "Info-Direction" ("inf_Id", "d_Id", "Dir_Id")
                       VALUES (3, 5, 1), (3, 6, 3))"});
        hall.Emulator().AddUnit(2, UnitKind::CounterKeypad);
        hall.Emulator().AddUnit(3, UnitKind::CounterKeypad);
    }

    // What unit `address` was sent with "H".
    QList<QByteArray> Shows(int address)
    {
        QList<QByteArray> data;
        for (const hall::test::ReceivedCommand &c : hall.Emulator().Received(address, 'H'))
            data.append(c.data);
        return data;
    }
    // The keypad of counter `counter` (at that address) presses Next; returns once the
    // counter showed the call.
    void Next(int counter)
    {
        const qsizetype before = Shows(counter).size();
        hall.Emulator().Unit(counter)->QueueAnswer(Answer::Reply("0e0000"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Shows(counter).size() > before; }, kOrvinWaitMs));
    }
    QList<QByteArray> DisplayFrames() { return Shows(40); }

    OrvinHall hall{hall::test::BuildPath(GetParam().program)};
};

} // namespace

TEST_P(Editions, TheMainDisplayShowsTheCallsInTheStyleOfTheEdition)
{
    QProcess &program = hall.Start();
    ASSERT_TRUE(hall.WaitLogged("End initialize."));
    IssueTickets(hall, 4);
    for (int counter : {1, 2, 3, 2})
        Next(counter);
    const QByteArray shown = GetParam().shown;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !DisplayFrames().isEmpty() && DisplayFrames().last().mid(4) == shown; },
        kOrvinWaitMs))
        << DisplayFrames().last().constData();

    // Started again, the display gets its empty first contents, then from the first
    // refresh the same text, with no line marked new.
    ASSERT_TRUE(hall.Close());
    ASSERT_TRUE(program.waitForFinished(kOrvinWaitMs));
    const qsizetype before = DisplayFrames().size();
    QProcess &again = hall.Start();
    ASSERT_TRUE(hall.WaitLogged("End initialize.", 2));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return DisplayFrames().size() >= before + 2; }, kOrvinWaitMs));
    EXPECT_EQ(DisplayFrames().at(before), "0000;<<<;<;;<<<;<;;<<<;<;");
    EXPECT_EQ(DisplayFrames().at(before + 1), "0000" + shown);

    ASSERT_TRUE(hall.Close());
    ASSERT_TRUE(again.waitForFinished(kOrvinWaitMs));
    EXPECT_EQ(again.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Editions, Editions,
                         ::testing::Values(
                             // The recent-call style keeps counter 1's call in view.
                             EditionCase{"OrvinsqlStyle2", HALL_ORVINSQL, "2",
                                         "0001012"
                                         "0003033"
                                         "0004021"},
                             EditionCase{"OrvinsqlWithoutStyle",
                                         HALL_ORVINSQL,
                                         {},
                                         "0002021"
                                         "0003033"
                                         "0004021"},
                             // Orvin reads no style.
                             EditionCase{"OrvinStyle2", HALL_ORVIN, "2",
                                         "0002021"
                                         "0003033"
                                         "0004021"}),
                         [](const ::testing::TestParamInfo<EditionCase> &info) {
                             return info.param.name;
                         });

namespace {

// The number the program offers the dispenser for Savings in its last poll (the poll's first
// word, low byte first, as it is sent escaped); -1 when it offers none, -2 before a poll.
int OfferedNumber(OrvinHall &hall)
{
    const QList<hall::test::ReceivedCommand> received = hall.Dispenser().Received();
    for (auto it = received.crbegin(); it != received.crend(); ++it) {
        if (it->letter != 'Q')
            continue;
        QByteArray word;
        for (qsizetype i = 0; i < it->data.size() && word.size() < 2; ++i) {
            const char c = it->data.at(i);
            if (c == hall::kEscape && i + 1 < it->data.size())
                word +=
                    static_cast<char>(static_cast<uint8_t>(it->data.at(++i)) - hall::kEscapeOffset);
            else
                word += c;
        }
        if (word.size() < 2)
            continue;
        return static_cast<int16_t>(static_cast<uint8_t>(word.at(0)) |
                                    (static_cast<uint8_t>(word.at(1)) << 8));
    }
    return -2;
}

// Starts the program on `hall` again (its `starts`th start), sees counter 12's state
// `state`, Savings' waiting tickets `waiting` and the number `next` offered to the
// dispenser, and closes it.
void StartAgainAndLook(OrvinHall &hall, int starts, const QByteArray &state,
                       const QByteArray &waiting, int next)
{
    QProcess &again = hall.Start();
    ASSERT_TRUE(hall.WaitLogged("End initialize.", starts));
    auto counter = CounterTwelve(hall, state);
    counter->Send("R||");
    EXPECT_EQ(counter->Next(), "rS001;" + waiting + "\r\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return OfferedNumber(hall) == next; }, kOrvinWaitMs))
        << OfferedNumber(hall);
    counter.reset();
    ASSERT_TRUE(hall.Close());
    ASSERT_TRUE(again.waitForFinished(kOrvinWaitMs));
    EXPECT_EQ(again.exitCode(), 0);
}

// A hall whose folders (its data folder among them) are on a disk of the test's own that
// turns unwritable on demand, and a program folder off that disk: where the work the data
// folder refuses goes. Made() is false when the disk is not mounted or the hall is not on it.
struct HallOnDisk
{
    HallOnDisk()
    {
        if (!disk.Mounted() || !hall::test::CopyVniTables(program.Path()))
            return;
        const QByteArray oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(disk.Path()));
        hall = std::make_unique<OrvinHall>();
        if (oldTemp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTemp);
        hall->SetProgramFolder(program.Path());
    }
    // The hall's folders go with the disk writable again, whatever the test left.
    ~HallOnDisk()
    {
        disk.Allow();
        hall.reset();
    }
    HallOnDisk(const HallOnDisk &) = delete;
    HallOnDisk &operator=(const HallOnDisk &) = delete;

    bool Made() const { return hall && hall->DataPath().startsWith(disk.Path()); }

    hall::test::UnwritableDisk disk;
    hall::test::TestDir program;
    std::unique_ptr<OrvinHall> hall;
};

} // namespace

// The data disk turns unwritable in place under the running program (a disk remounted
// read-only after an error; here every file of its data folder made immutable, the
// database's mapped index and the log among them): the program stays up, the dispenser is
// offered no number from then on, and the ticket it printed with the number offered before
// is kept: at the end beside the program, off the refusing disk. A start with the disk
// writable again takes it back, has every printed ticket waiting, each once, and offers the
// next number.
TEST(Orvin, ADataDiskTurnedUnwritableLosesNoPrintedTicket)
{
    HallOnDisk on;
    if (!on.disk.Mounted())
        GTEST_SKIP() << on.disk.Why().constData();
    ASSERT_TRUE(on.Made());
    hall::test::UnwritableDisk &disk = on.disk;
    const hall::test::TestDir &program = on.program;
    std::unique_ptr<OrvinHall> &hall = on.hall;

    QProcess &orvin = hall->Start();
    ASSERT_TRUE(hall->WaitLogged("End initialize."));
    IssueTickets(*hall, 3);
    EXPECT_EQ(OfferedNumber(*hall), 4);

    ASSERT_TRUE(disk.Refuse());
    IssueTickets(*hall, 1, 4); // printed with the number offered before
    EXPECT_TRUE(QTest::qWaitFor([&] { return OfferedNumber(*hall) == -1; }, kOrvinWaitMs))
        << OfferedNumber(*hall);
    // A while of polls on the refusing disk: the program stays up.
    const qsizetype polls = hall->Dispenser().Received().size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hall->Dispenser().Received().size() >= polls + 50; },
                                kOrvinWaitMs));
    EXPECT_EQ(orvin.state(), QProcess::Running);
    EXPECT_EQ(OfferedNumber(*hall), -1);

    // The system's end (a user's close would ask about the work kept aside first): the
    // ticket only memory held goes to the first place off the refusing disk, the program's
    // folder.
    orvin.terminate();
    ASSERT_TRUE(orvin.waitForFinished(kOrvinWaitMs));
    EXPECT_EQ(orvin.exitStatus(), QProcess::NormalExit);
    const QStringList kept = [&program] {
        QStringList files;
        for (const QString &folder : QDir(program.Path())
                                         .entryList(QStringList{QStringLiteral("PendingWork-*")},
                                                    QDir::Dirs | QDir::NoDotAndDotDot))
            for (const QString &file : QDir(program.File(folder)).entryList(QDir::Files))
                files << folder + QLatin1Char('/') + file;
        return files;
    }();
    ASSERT_EQ(kept.size(), 1) << kept.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(kept.constFirst().endsWith(QStringLiteral(".jnl")))
        << kept.constFirst().toStdString();
    ASSERT_TRUE(disk.Allow());

    StartAgainAndLook(*hall, 2, "0004----", "0001000200030004", 5);
    // The work kept aside was taken back, stored, and its file marked done.
    EXPECT_TRUE(QFileInfo::exists(program.File(kept.constFirst() + QStringLiteral(".done"))));
    EXPECT_FALSE(QFileInfo::exists(program.File(kept.constFirst())));
}

namespace {

// The hall's SQLite file.
QString DatabaseFile(const OrvinHall &hall)
{
    const QStringList files =
        QDir(hall.DataPath()).entryList({QStringLiteral("*.sqlite")}, QDir::Files);
    return files.size() == 1 ? QDir(hall.DataPath()).filePath(files.constFirst()) : QString();
}

// What the sqlite3 shell prints for `sql` on `file`, trimmed; "failed: ..." when it failed.
QByteArray Shell(const QString &file, const QByteArray &sql)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {file, QString::fromUtf8(sql)});
    if (!shell.waitForFinished(kOrvinWaitMs) || shell.exitCode() != 0)
        return "failed: " + shell.readAllStandardError();
    return shell.readAllStandardOutput().trimmed();
}

// Each ticket number of the day's rows with how many rows it has and how many of them were
// called, a line each: "1|1|1".
QByteArray TicketRows(const QString &file)
{
    return Shell(file, R"(SELECT "TicketNo", count(*), count("DateTimeServ") FROM "rData"
                          GROUP BY "TicketNo" ORDER BY 1;)");
}

// Whether a line of the log starts with `start`.
bool LoggedStarting(const OrvinHall &hall, const QByteArray &start)
{
    const QList<QByteArray> log = hall.Log();
    return std::any_of(log.cbegin(), log.cend(),
                       [&](const QByteArray &line) { return line.startsWith(start); });
}

// The sqlite3 shell in a write transaction on `file`: the program's ticket writes wait for
// it and fail.
class WriteLockHolder
{
public:
    explicit WriteLockHolder(const QString &file)
    {
        m_shell.start(QStringLiteral("sqlite3"), {file});
        if (!m_shell.waitForStarted(kOrvinWaitMs))
            return;
        m_shell.write("BEGIN IMMEDIATE;\nSELECT 'held';\n");
        m_held = QTest::qWaitFor(
                     [this] {
                         m_said += m_shell.readAllStandardOutput();
                         return m_said.contains("held") || m_shell.state() == QProcess::NotRunning;
                     },
                     kOrvinWaitMs) &&
                 m_said.contains("held");
    }
    ~WriteLockHolder() { Release(); }
    bool Held() const { return m_held; }
    bool Release()
    {
        if (m_shell.state() == QProcess::NotRunning)
            return m_released;
        m_shell.write("ROLLBACK;\n.quit\n");
        m_shell.closeWriteChannel();
        m_released = m_shell.waitForFinished(kOrvinWaitMs) && m_shell.exitCode() == 0;
        return m_released;
    }

private:
    QProcess m_shell;
    QByteArray m_said;
    bool m_held = false;
    bool m_released = false;
};

} // namespace

// The database refuses the ticket writes (another program holds its write lock), then the
// journal refuses too and so does the Log folder, beside which the work that neither keeps
// goes first (unwritable, or on a disk of its own that is full); in the last case the
// whole data folder refuses, as a disk that failed. The
// program stays up and refuses the dispenser new numbers, calls on; at the system's end the
// work only memory held goes to the first place that takes it (beside the journal, or the
// program's folder), and the start with everything writable again reads it from there:
// each printed ticket once, no number given twice, each call once.
TEST(Orvin, WorkNeitherStoreKeepsGoesWhereItCanAndComesBackOnce)
{
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        GTEST_SKIP() << "no sqlite3 shell";
    enum class Refusing { JournalAndLog, JournalAndFullLogDisk, WholeDisk };
    const struct
    {
        const char *name;
        Refusing refusing;
    } cases[] = {{"journal and Log folder", Refusing::JournalAndLog},
                 {"journal, and the Log folder's disk full", Refusing::JournalAndFullLogDisk},
                 {"whole data folder", Refusing::WholeDisk}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HallOnDisk on;
        if (!on.disk.Mounted())
            GTEST_SKIP() << on.disk.Why().constData();
        ASSERT_TRUE(on.Made());
        hall::test::UnwritableDisk &disk = on.disk;
        const hall::test::TestDir &program = on.program;
        std::unique_ptr<OrvinHall> &hall = on.hall;
        const QString file = DatabaseFile(*hall);
        ASSERT_FALSE(file.isEmpty());
        const QDir data(hall->DataPath());
        const QString logFolder = data.filePath(QStringLiteral("Log"));
        // The Log folder on a small disk of its own, to be filled.
        std::optional<hall::test::SmallFileSystem> logDisk;
        if (c.refusing == Refusing::JournalAndFullLogDisk) {
            logDisk.emplace(1024 * 1024);
            if (!logDisk->Mounted())
                GTEST_SKIP() << logDisk->Why().constData();
            ASSERT_TRUE(!QFileInfo::exists(logFolder) || QDir().rmdir(logFolder));
            ASSERT_TRUE(QFile::link(logDisk->Path(), logFolder));
        }

        QProcess &orvin = hall->Start();
        ASSERT_TRUE(hall->WaitLogged("End initialize."));
        IssueTickets(*hall, 3);
        auto counter = CounterTwelve(*hall, "0003----");

        // The database refuses: ticket 4 and the call of ticket 1 wait in the journal.
        WriteLockHolder lock(file);
        ASSERT_TRUE(lock.Held());
        IssueTickets(*hall, 1, 4);
        counter->Send("Oe||");
        EXPECT_EQ(counter->Next(), "H0001");
        ASSERT_TRUE(QTest::qWaitFor([&] { return LoggedStarting(*hall, "Database not storing: "); },
                                    kOrvinWaitMs))
            << "the database was to refuse";
        // Then the journal and the Log folder, or the whole data folder.
        const QString journal = data.filePath(QLatin1String(hall::kPendingJournalName));
        ASSERT_TRUE(QFileInfo::exists(journal));
        switch (c.refusing) {
        case Refusing::JournalAndLog:
            ASSERT_TRUE(disk.Refuse({journal, logFolder}));
            break;
        case Refusing::JournalAndFullLogDisk:
            ASSERT_TRUE(disk.Refuse({journal}));
            ASSERT_TRUE(logDisk->Fill());
            break;
        case Refusing::WholeDisk:
            ASSERT_TRUE(disk.Refuse());
            break;
        }
        IssueTickets(*hall, 1, 5); // printed with the number offered before
        EXPECT_TRUE(QTest::qWaitFor([&] { return OfferedNumber(*hall) == -1; }, kOrvinWaitMs))
            << OfferedNumber(*hall);
        counter->Send("Oe||"); // calls go on: ticket 2 to counter 12
        EXPECT_EQ(counter->Next(), "H0002");
        counter.reset();
        EXPECT_EQ(orvin.state(), QProcess::Running);

        orvin.terminate();
        ASSERT_TRUE(orvin.waitForFinished(kOrvinWaitMs));
        EXPECT_EQ(orvin.exitStatus(), QProcess::NormalExit);
        // Where the work went: beside the journal, or the program's folder off the disk.
        const QDir place = [&] {
            if (c.refusing != Refusing::WholeDisk)
                return data;
            const QStringList own = QDir(program.Path())
                                        .entryList({QStringLiteral("PendingWork-*")},
                                                   QDir::Dirs | QDir::NoDotAndDotDot);
            return QDir(program.File(own.value(0, QStringLiteral("none"))));
        }();
        const QStringList kept =
            place.entryList({QStringLiteral("PendingWork-*.jnl")}, QDir::Files);
        EXPECT_EQ(kept.size(), 1) << place.path().toStdString();
        // The Log folder holds none of the work: a full disk took a file's name at most.
        for (const QFileInfo &f :
             QDir(logFolder).entryInfoList({QStringLiteral("PendingWork-*")}, QDir::Files))
            EXPECT_EQ(f.size(), 0) << f.fileName().toStdString();

        ASSERT_TRUE(disk.Allow());
        if (logDisk)
            logDisk->Free();
        ASSERT_TRUE(lock.Release());
        StartAgainAndLook(*hall, 2, "00030002", "000300040005", 6);
        EXPECT_EQ(TicketRows(file), "1|1|1\n2|1|1\n3|1|0\n4|1|0\n5|1|0");
        EXPECT_TRUE(QDir(logFolder)
                        .entryList({QStringLiteral("PendingWork-*.jnl")}, QDir::Files)
                        .isEmpty());
        EXPECT_TRUE(QFileInfo::exists(
            place.filePath(kept.value(0, QStringLiteral("none")) + QStringLiteral(".done"))));
    }
}

namespace {

// Whether process `pid` is stopped (SIGSTOP).
bool Stopped(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype after = line.lastIndexOf(')');
    return after >= 0 && line.mid(after + 1).trimmed().startsWith('T');
}

} // namespace

// Something inside the program opens and closes its database file (a desktop's file dialog,
// a library telling a file's type), which ends SQLite's locks on it for the whole process,
// and while they are gone an outside reader (the sqlite3 shell) opens the database, finds
// no one else on it, folds the write-ahead log into the file and deletes it and its index.
// The program writes on into the deleted log until the lock net's look finds that its
// files are no longer the folder's, says so and saves what only the deleted log holds.
// Killed then, it starts again with every printed ticket, each once.
TEST(Orvin, AnOutsideReaderDeletingTheLogWhileTheLocksWereGoneLosesNoTicket)
{
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        GTEST_SKIP() << "no sqlite3 shell";
    OrvinHall hall;
    const QString file = DatabaseFile(hall);
    ASSERT_FALSE(file.isEmpty());
    // The stray open and close comes from a library loaded into the program, on a signal.
    hall.SetEnvironment(QStringLiteral("LD_PRELOAD"), hall::test::BuildPath(HALL_STRAY_OPEN_LIB));
    hall.SetEnvironment(QStringLiteral("HALL_STRAY_OPEN"), file);
    QProcess &orvin = hall.Start();
    ASSERT_TRUE(hall.WaitLogged("End initialize."));
    IssueTickets(hall, 3);
    const auto pid = static_cast<pid_t>(orvin.processId());
    ASSERT_GT(hall::ListedPosixLocks(pid, file), 0);

    // The open and close, the program stopped right after it, so that the outside reader
    // comes before the net's look; again in the rare case that the look came between.
    bool stripped = false;
    for (int attempt = 0; attempt < 5 && !stripped; ++attempt) {
        ASSERT_EQ(::kill(pid, SIGUSR2), 0);
        ASSERT_TRUE(QTest::qWaitFor([pid] { return Stopped(pid); }, kOrvinWaitMs));
        stripped = hall::ListedPosixLocks(pid, file) == 0;
        if (!stripped) {
            ASSERT_EQ(::kill(pid, SIGCONT), 0);
            ASSERT_TRUE(QTest::qWaitFor([pid] { return !Stopped(pid); }, kOrvinWaitMs));
        }
    }
    ASSERT_TRUE(stripped);
    EXPECT_EQ(Shell(file, R"(SELECT count(*) FROM "rData";)"), "3");
    ASSERT_FALSE(QFileInfo::exists(file + QStringLiteral("-wal")));
    ASSERT_FALSE(QFileInfo::exists(file + QStringLiteral("-shm")));

    // Tickets printed into the deleted log, most before the net's next look; the look
    // mends; more tickets; a crash.
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    IssueTickets(hall, 3, 4);
    ASSERT_TRUE(hall.WaitLogged("Database: what the deleted write-ahead log held is in the "
                                "database file, and the connections use the folder's files "
                                "again"));
    const QList<QByteArray> log = hall.Log();
    EXPECT_EQ(std::count_if(log.cbegin(), log.cend(),
                            [](const QByteArray &line) {
                                return line.contains("are no longer the folder's");
                            }),
              1);
    IssueTickets(hall, 3, 7);
    EXPECT_EQ(orvin.state(), QProcess::Running);
    orvin.kill();
    ASSERT_TRUE(orvin.waitForFinished(kOrvinWaitMs));

    StartAgainAndLook(hall, 2, "0009----", "000100020003000400050006000700080009", 10);
    EXPECT_EQ(TicketRows(file), "1|1|0\n2|1|0\n3|1|0\n4|1|0\n5|1|0\n6|1|0\n7|1|0\n8|1|0\n9|1|0");
}
