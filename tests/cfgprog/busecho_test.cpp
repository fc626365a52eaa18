// The echo of the bus's receive side: what a unit answers reaches the log box as readable
// text until the echo is taken away, and the box empties once past its limit.
#include "cfgprog/busecho.h"

#include "tests/cfgprog/cfgunitsfixture.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

namespace {

using BusEcho = hall::test::CfgUnitsFixture;

TEST_F(BusEcho, EveryReceivedChunkReachesTheSinkUntilItIsTakenAway)
{
    emulator.AddUnit(7, hall::test::UnitKind::Hub);
    QString box;
    hall::EchoBusTraffic(bus, [&](const QString &text) { box += text; });
    ASSERT_TRUE(hubs.SendHubOption(7, "3"));
    // The answer's frame, its STX and ETX as codes, the address character as itself.
    EXPECT_TRUE(box.startsWith(QStringLiteral("<2>"))) << box.toStdString();
    EXPECT_TRUE(box.contains(QStringLiteral("<3>"))) << box.toStdString();

    const QString before = box;
    hall::EchoBusTraffic(bus, {});
    ASSERT_TRUE(hubs.SendHubOption(7, "3"));
    EXPECT_EQ(box, before);
}

TEST(TrafficLog, TheBoxEmptiesOnlyOncePastItsLimit)
{
    const QString full(hall::kTrafficLogLimit, QLatin1Char('x'));
    const struct
    {
        QString box;
        QString expected;
    } cases[] = {
        {QString(), QStringLiteral("ab")},
        {full, full + QStringLiteral("ab")},
        {full + QLatin1Char('x'), QStringLiteral("ab")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hall::AppendTrafficLog(c.box, QStringLiteral("ab")), c.expected) << c.box.size();
}

} // namespace
