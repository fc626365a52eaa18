// The allow-list of the TCP servers: the setting's forms, and the default of the machine
// and its own subnets.
#include "engine/shared/peerallowlist.h"

#include "engine/shared/inifile.h"
#include "tests/support/fakeclock.h"
#include "tests/support/logcapture.h"
#include "tests/support/printers.h"
#include "tests/support/testdir.h"

#include <QNetworkInterface>

#include <gtest/gtest.h>

using hall::IsPeerAllowed;
using hall::PeerAllowList;

namespace {

// Writes a Corsys.ini holding only [Network] AllowedClients with the given value, and loads the
// list while the temporary directory still exists; an empty value leaves the key with nothing
// after it.
PeerAllowList Load(const QByteArray &value)
{
    hall::test::TestDir dir;
    return hall::LoadPeerAllowList(hall::IniFile(
        dir.Write(QStringLiteral("Corsys.ini"), "[Network]\nAllowedClients=" + value + "\n")));
}

QHostAddress Address(const char *text)
{
    return QHostAddress(QString::fromLatin1(text));
}

} // namespace

TEST(PeerAllowList, AddressesAndSubnetsOfTheSetting)
{
    hall::test::FakeClock clock;
    // Captures log lines stamped from the fake clock, so the lines for the two rejected entries
    // can be compared exactly.
    hall::test::LogCapture log(clock);
    // Entries are split by comma, semicolon or space, and a subnet may be written with a prefix
    // length or a dotted mask; "bogus" and the /99 prefix are each logged and skipped, and the
    // other entries still apply.
    const PeerAllowList list = Load(
        "192.168.1.0/24, 10.0.0.7;127.0.0.1 fe80::/10 172.16.0.0/255.255.0.0 bogus 10.0.0.0/99");
    const struct
    {
        const char *peer;
        bool allowed;
    } cases[] = {
        {"192.168.1.200", true},    {"192.168.2.1", false}, {"10.0.0.7", true},
        {"10.0.0.8", false},        {"127.0.0.1", true},    {"::ffff:192.168.1.5", true},
        {"::ffff:10.0.0.8", false}, {"fe80::1", true},      {"2001:db8::1", false},
        {"172.16.44.1", true},      {"172.17.0.1", false},  {"::1", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.peer);
        EXPECT_EQ(IsPeerAllowed(list, Address(c.peer)), c.allowed);
    }
    EXPECT_EQ(
        log.Lines(),
        (QList<QByteArray>{"Invalid value in Corsys.ini: [Network] AllowedClients bogus",
                           "Invalid value in Corsys.ini: [Network] AllowedClients 10.0.0.0/99"}));
}

TEST(PeerAllowList, ASettingThatNamesNothingUsableAllowsNobody)
{
    hall::test::FakeClock clock;
    hall::test::LogCapture log(clock);
    // A value with no usable entry gives an empty list, which refuses even loopback instead of
    // falling back to the machine's own addresses.
    const PeerAllowList list = Load("nothing");
    EXPECT_FALSE(IsPeerAllowed(list, Address("127.0.0.1")));
}

TEST(PeerAllowList, WithoutTheSettingTheMachineAndItsSubnetsAreAllowed)
{
    // An empty value sets FromInterfaces, so loopback in IPv4, IPv6 and mapped form is allowed.
    const PeerAllowList list = Load("");
    EXPECT_TRUE(list.FromInterfaces);
    EXPECT_TRUE(IsPeerAllowed(list, Address("127.0.0.1")));
    EXPECT_TRUE(IsPeerAllowed(list, Address("::1")));
    EXPECT_TRUE(IsPeerAllowed(list, Address("::ffff:127.0.0.1")));
    // A documentation address lies in no subnet of a real machine.
    EXPECT_FALSE(IsPeerAllowed(list, Address("203.0.113.9")));
    // A null address, as a peer gone before it was read would give, is refused.
    EXPECT_FALSE(IsPeerAllowed(list, QHostAddress()));
    // Each own address, and its neighbour in the same subnet.
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        if (!(iface.flags() & QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol || entry.prefixLength() > 30)
                continue;
            SCOPED_TRACE(entry.ip().toString().toStdString());
            EXPECT_TRUE(IsPeerAllowed(list, entry.ip()));
            EXPECT_TRUE(IsPeerAllowed(list, QHostAddress(entry.ip().toIPv4Address() ^ 1)));
        }
    }
}
