// The real Orvin program on a small hall of its own: the start up to "End initialize.",
// tickets from the emulated dispenser, a software counter over TCP, a second start, the
// close; and a kill in the middle of the day, after which every ticket is back.
#include "tests/mainapp/linkclient.h"
#include "tests/mainapp/orvinprocess.h"
#include "tests/support/printers.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

using hall::test::Answer;
using hall::test::kOrvinWaitMs;
using hall::test::LinkClient;
using hall::test::OrvinHall;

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

// The dispenser reports `count` tickets printed, numbered from 1, each after its key;
// returns when it has reported them all (the poll after the last one came).
void IssueTickets(OrvinHall &hall, int count)
{
    hall::test::EmulatedUnit &dispenser = hall.Dispenser();
    const auto polls = [&dispenser] {
        qsizetype n = 0;
        for (const hall::test::ReceivedCommand &c : dispenser.Received())
            n += c.letter == 'Q';
        return n;
    };
    const qsizetype before = polls();
    for (int n = 1; n <= count; ++n) {
        dispenser.QueueAnswer(Answer::Reply("1001000000")); // Savings' key
        dispenser.QueueAnswer(
            Answer::Reply("10030" + QByteArray::number(n, 16).rightJustified(4, '0').toUpper()));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return polls() >= before + 2 * count + 1; }, kOrvinWaitMs));
}

std::unique_ptr<LinkClient> CounterTwelve(const OrvinHall &hall, const QByteArray &state)
{
    auto client = std::make_unique<LinkClient>(hall.ClientPort());
    client->Send("A0CSoftware counter||");
    EXPECT_EQ(client->Next(), "aCounter 12");
    EXPECT_EQ(client->Next(), "J" + state);
    return client;
}

} // namespace

TEST(Orvin, AnswersItsVersion)
{
    QProcess process;
    process.start(QStringLiteral(HALL_ORVIN), {QStringLiteral("--version")});
    ASSERT_TRUE(process.waitForFinished(kOrvinWaitMs));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(process.readAllStandardOutput().trimmed(), HALL_ORVIN_VERSION);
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

    ASSERT_TRUE(hall.Close());
    ASSERT_TRUE(again.waitForFinished(kOrvinWaitMs));
    EXPECT_EQ(again.exitCode(), 0);
    EXPECT_TRUE(hall.AnnouncerGone());
}
