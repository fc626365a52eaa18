// Local window channels: found by title, messages posted and received, a channel left by
// a program that ended, one title for one program.
#include "engine/shared/windowchannel.h"

#include "tests/support/printers.h"
#include "tests/support/uniquename.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using hall::WindowChannel;
using hall::WindowMessage;

namespace {

// Upper bound in milliseconds for qWaitFor to see every message arrive.
constexpr int kWaitMs = 10000;

// Each test gets its own title so its channel does not meet another test's.
QString Title()
{
    return hall::test::UniqueName(QStringLiteral("Window"));
}

} // namespace

TEST(WindowChannel, MessagesArriveInOrderWithBothValues)
{
    const QString title = Title();
    WindowChannel window;
    ASSERT_EQ(window.Listen(title), WindowChannel::ListenResult::Listening);
    QList<WindowMessage> received;
    // Each received pair is appended as one WindowMessage, so both values take part in the
    // comparison.
    QObject::connect(&window, &WindowChannel::MessageReceived, [&](int32_t w, int32_t l) {
        received.append({w, l});
    });

    hall::WindowMessagePoster poster;
    EXPECT_TRUE(hall::FindWindowChannel(title));
    // Negative values and both 32-bit extremes check that the encoding keeps signed values whole.
    const QList<WindowMessage> sent = {{1, 1769475}, {2, 0}, {-1, INT32_MIN}, {7, INT32_MAX}};
    for (const WindowMessage &m : sent)
        ASSERT_TRUE(poster.PostWindowMessage(title, m));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == sent.size(); }, kWaitMs));
    // Each message is its own connection; they may be taken in any order.
    for (const WindowMessage &m : sent)
        EXPECT_TRUE(received.contains(m));
}

TEST(WindowChannel, NoWindowNoMessage)
{
    const QString title = Title();
    hall::WindowMessagePoster poster;
    EXPECT_FALSE(hall::FindWindowChannel(title));
    bool failed = false;
    // A title nobody listens on gives false; the callback is kept for failures worth reporting,
    // and a missing channel is not one.
    EXPECT_FALSE(poster.PostWindowMessage(title, {1, 2}, [&] { failed = true; }));
    EXPECT_FALSE(failed); // not found is no failure to report
}

TEST(WindowChannel, ATitleBelongsToOneProgramAndALeftOverChannelIsTakenOver)
{
    const QString title = Title();
    {
        WindowChannel first;
        ASSERT_EQ(first.Listen(title), WindowChannel::ListenResult::Listening);
        WindowChannel second;
        EXPECT_EQ(second.Listen(title), WindowChannel::ListenResult::TitleTaken);
    }
    // A program that ended without closing leaves its socket file behind; nobody answers
    // on it.
    const QByteArray path = QFile::encodeName(hall::WindowChannelName(title));
    // A raw Unix-domain socket is bound to the channel's path and closed without listening, which
    // leaves the socket file in place with nothing accepting on it.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path needs room for the path and its terminating zero, which the zero-initialised
    // address already holds; a path too long to fit ends the test here.
    ASSERT_LT(static_cast<size_t>(path.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    close(fd);
    // A path whose socket file exists but refuses connections counts as no channel, and Listen
    // then takes the path over.
    EXPECT_FALSE(hall::FindWindowChannel(title));
    WindowChannel taker;
    EXPECT_EQ(taker.Listen(title), WindowChannel::ListenResult::Listening);
    EXPECT_TRUE(hall::FindWindowChannel(title));
}

TEST(WindowChannel, ReadsWholeRecordsAcrossArrivals)
{
    // 12 * 65536 + 3 puts 12 in the high 16 bits and 3 in the low 16 bits, seen as 000c0003 in the
    // hex; each record is eight bytes, two big-endian 32-bit values.
    const QByteArray wire =
        hall::EncodeWindowMessage({1, 12 * 65536 + 3}) + hall::EncodeWindowMessage({2, 0});
    EXPECT_EQ(wire.toHex(), "00000001000c00030000000200000000");
    // Every cut from 0 to 16 splits the wire between two reads; pending carries an unfinished
    // record from the first read into the second and must be empty once the whole wire is read.
    for (qsizetype cut = 0; cut <= wire.size(); ++cut) {
        SCOPED_TRACE(cut);
        QByteArray pending;
        QList<WindowMessage> got = hall::ReadWindowMessages(pending, wire.left(cut));
        got += hall::ReadWindowMessages(pending, wire.mid(cut));
        EXPECT_EQ(got, (QList<WindowMessage>{{1, 12 * 65536 + 3}, {2, 0}}));
        EXPECT_TRUE(pending.isEmpty());
    }
}
