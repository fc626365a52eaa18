// The door of the link servers and its refusal lines: the first refusal of an address at
// once, then one line an interval with the count; a flood of refused connections over real
// sockets from another loopback address; a peer reset before it was taken; and a
// connection unloaded from inside its own handler, which lives until that handler returns.
#include "engine/shared/peergate.h"

#include "engine/shared/inifile.h"
#include "engine/shared/linkconnections.h"
#include "engine/shared/refusallog.h"
#include "engine/shared/wait.h"
#include "tests/support/fakeclock.h"
#include "tests/support/logcapture.h"
#include "tests/support/printers.h"
#include "tests/support/testdir.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

using hall::PeerGate;
using hall::RefusalLog;
using hall::test::FakeClock;
using hall::test::LogCapture;
using namespace std::chrono_literals;

namespace {

constexpr int kWaitMs = 30000;

// A listener on 127.0.0.1 whose connections go through `gate`; counts what it refused.
struct GatedListener
{
    explicit GatedListener(PeerGate &gate)
    {
        EXPECT_TRUE(listener.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        QObject::connect(&listener, &QTcpServer::newConnection, [this, &gate] {
            while (QTcpSocket *socket = listener.nextPendingConnection()) {
                ++seen;
                if (gate.Refuse(socket))
                    ++refused;
                else
                    socket->deleteLater();
            }
        });
    }
    QTcpServer listener;
    int seen = 0;
    int refused = 0;
};

PeerGate AllowingOnly(const char *allowed, const hall::Clock &clock, hall::test::TestDir &dir)
{
    const hall::IniFile corsys(dir.Write(QStringLiteral("Corsys.ini"),
                                         QByteArray("[Network]\nAllowedClients=") + allowed));
    return PeerGate(hall::LoadPeerAllowList(corsys), "Client refused", clock);
}

} // namespace

TEST(RefusalLog, FirstRefusalAtOnceThenOneLineAMinuteWithTheCount)
{
    FakeClock clock;
    LogCapture log(clock);
    RefusalLog refusals("Client refused", clock, 60s);
    EXPECT_FALSE(refusals.UntilNextFlush().has_value());
    EXPECT_TRUE(refusals.Add("10.0.0.5"));
    for (int i = 0; i < 500; ++i)
        EXPECT_FALSE(refusals.Add("10.0.0.5"));
    // Another address has a first refusal of its own.
    EXPECT_TRUE(refusals.Add("10.0.0.6"));
    clock.Advance(20s);
    EXPECT_EQ(refusals.UntilNextFlush(), 40s);
    refusals.Flush(); // not yet
    EXPECT_EQ(log.Lines(), (QList<QByteArray>{"Client refused, address not allowed: 10.0.0.5",
                                              "Client refused, address not allowed: 10.0.0.6"}));
    // A minute on, the next refusal is written with the count, this one included.
    clock.Advance(40s);
    EXPECT_TRUE(refusals.Add("10.0.0.5"));
    EXPECT_EQ(log.Lines().last(),
              "Client refused, address not allowed: 10.0.0.5, refusals since the last line: 501");
    EXPECT_FALSE(refusals.Add("10.0.0.5"));
    // The flush tells a count the peer left behind, and forgets an address gone quiet.
    clock.Advance(60s);
    refusals.Flush();
    EXPECT_EQ(log.Lines().last(),
              "Client refused, address not allowed: 10.0.0.5, refusals since the last line: 1");
    EXPECT_EQ(refusals.AddressCount(), 1);
    EXPECT_FALSE(refusals.UntilNextFlush().has_value());
    clock.Advance(60s);
    refusals.Flush();
    EXPECT_EQ(refusals.AddressCount(), 0);
    EXPECT_EQ(log.Lines().size(), 4);
}

TEST(RefusalLog, AddressesPastTheCapShareOneCount)
{
    FakeClock clock;
    LogCapture log(clock);
    RefusalLog refusals("Voice client refused", clock, 60s);
    for (int i = 0; i < hall::kMaxRefusedAddresses + 50; ++i)
        refusals.Add("10.1." + QByteArray::number(i / 256) + "." + QByteArray::number(i % 256));
    EXPECT_EQ(refusals.AddressCount(), hall::kMaxRefusedAddresses + 1);
    EXPECT_EQ(log.Lines().size(), hall::kMaxRefusedAddresses + 1);
    EXPECT_EQ(log.Lines().last(), QByteArray("Voice client refused, address not allowed: ") +
                                      hall::kOtherRefusedAddresses);
}

// A refused peer that keeps connecting (from 127.0.0.2, with only 127.0.0.1 allowed): one
// line, however many connections; before, every one was a line, and the day's file was
// emptied once they passed its size.
TEST(PeerGate, AFloodOfRefusedConnectionsIsOneLine)
{
    FakeClock clock;
    LogCapture log(clock);
    hall::test::TestDir dir;
    PeerGate gate = AllowingOnly("127.0.0.1", clock, dir);
    GatedListener server(gate);
    constexpr int kFlood = 300;
    for (int i = 0; i < kFlood; ++i) {
        QTcpSocket peer;
        ASSERT_TRUE(peer.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
        peer.connectToHost(QStringLiteral("127.0.0.1"), server.listener.serverPort());
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.seen == i + 1; }, kWaitMs));
    }
    EXPECT_EQ(server.refused, kFlood);
    EXPECT_EQ(log.Lines(), (QList<QByteArray>{"Client refused, address not allowed: 127.0.0.2"}));

    // The allowed address is taken and not logged; a minute on, the count is written.
    QTcpSocket allowed;
    allowed.connectToHost(QStringLiteral("127.0.0.1"), server.listener.serverPort());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.seen == kFlood + 1; }, kWaitMs));
    EXPECT_EQ(server.refused, kFlood);
    clock.Advance(60s);
    QTcpSocket again;
    ASSERT_TRUE(again.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    again.connectToHost(QStringLiteral("127.0.0.1"), server.listener.serverPort());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.seen == kFlood + 2; }, kWaitMs));
    EXPECT_EQ(log.Lines().size(), 2);
    EXPECT_EQ(log.Lines().last(), "Client refused, address not allowed: 127.0.0.2, refusals "
                                  "since the last line: 300");
}

// A peer that resets its connection before the server takes it leaves no address: it is
// closed without a line (it was logged as "address not allowed: " with nothing after).
TEST(PeerGate, APeerResetBeforeItIsTakenIsDroppedSilently)
{
    FakeClock clock;
    LogCapture log(clock);
    hall::test::TestDir dir;
    PeerGate gate = AllowingOnly("127.0.0.1", clock, dir);
    GatedListener server(gate);
    constexpr int kResets = 20;
    for (int i = 0; i < kResets; ++i) {
        // Connected and reset (linger 0) while the server's loop has not run.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(server.listener.serverPort());
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to), 0);
        const linger reset{1, 0};
        ASSERT_EQ(::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
        ::close(fd);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.seen == kResets; }, kWaitMs));
    EXPECT_EQ(server.refused, kResets);
    EXPECT_EQ(log.Lines(), QList<QByteArray>{});
}

// A handler that waits, while another connection's handler inside that wait unloads this
// connection: the socket must outlive the handler, since Qt's socket code that called it
// goes on using it.
TEST(LinkConnections, AConnectionUnloadedInsideItsOwnHandlerLivesUntilTheHandlerReturns)
{
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    hall::LinkConnections links;
    QTcpSocket peer;
    peer.connectToHost(QStringLiteral("127.0.0.1"), listener.serverPort());
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.hasPendingConnections(); }, kWaitMs));
    QPointer<QTcpSocket> taken = listener.nextPendingConnection();
    links.Take(1, taken);

    bool aliveAfterWait = false;
    bool ran = false;
    QObject::connect(&links, &hall::LinkConnections::Arrived, [&](int slot) {
        ran = true;
        // The wait a bus exchange makes. Inside it a timer's handler (standing for another
        // connection's registration) unloads this connection, then a second turn of the
        // timer shows that everything posted before it (the deferred delete) has had its
        // turn.
        QTimer step;
        step.setSingleShot(true);
        int steps = 0;
        QObject::connect(&step, &QTimer::timeout, [&] {
            if (++steps == 1) {
                links.Unload(slot);
                step.start(0);
            }
        });
        step.start(0);
        EXPECT_TRUE(hall::WaitUntil([&] { return steps == 2; }, QDeadlineTimer(kWaitMs), &step,
                                    &QTimer::timeout));
        aliveAfterWait = !taken.isNull();
    });
    peer.write("A00x||");
    peer.flush();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran; }, kWaitMs));
    EXPECT_TRUE(aliveAfterWait);
    EXPECT_FALSE(links.Loaded(1));
    // Gone once the handler has returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return taken.isNull(); }, kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return peer.state() == QAbstractSocket::UnconnectedState; },
                                kWaitMs));
}
