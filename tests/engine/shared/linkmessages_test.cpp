// Cutting "||"-ended messages off what arrives, wherever an arrival ends.
#include "engine/shared/linkmessages.h"

#include "tests/support/printers.h"

#include <gtest/gtest.h>

using hall::SplitLinkMessages;

// Every cut from 0 to the full length is tried, including cuts inside a "||" and at both ends; the
// two pieces go through one pending buffer, and each cut must give the same two messages with
// nothing left over.
TEST(LinkMessages, EveryWayOfSplittingTwoMessagesGivesTheSameMessages)
{
    const QByteArray wire = "b000C0003N||b001A0002P||";
    const QList<QByteArray> expected = {"b000C0003N", "b001A0002P"};
    for (qsizetype cut = 0; cut <= wire.size(); ++cut) {
        SCOPED_TRACE(cut);
        QByteArray pending;
        QList<QByteArray> got = SplitLinkMessages(pending, wire.left(cut));
        got += SplitLinkMessages(pending, wire.mid(cut));
        EXPECT_EQ(got, expected);
        EXPECT_EQ(pending, "");
    }
}

TEST(LinkMessages, TheUnfinishedTailWaitsAndEmptyPiecesAreKept)
{
    // A piece without "||" is held whole in pending until a later piece ends it.
    QByteArray pending;
    EXPECT_EQ(SplitLinkMessages(pending, "A00lo"), QList<QByteArray>{});
    EXPECT_EQ(pending, "A00lo");
    EXPECT_EQ(SplitLinkMessages(pending, "cal||||z||b0"), (QList<QByteArray>{"A00local", "", "z"}));
    EXPECT_EQ(pending, "b0");
    // A lone "|" is no end; "|||" ends one message and leaves a "|".
    EXPECT_EQ(SplitLinkMessages(pending, "|x|||"), (QList<QByteArray>{"b0|x"}));
    EXPECT_EQ(pending, "|");
    EXPECT_EQ(hall::LinkMessage("z"), "z||");
}
