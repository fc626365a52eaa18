// The circular call queue: order, the full queue, and moves across the wrap.
#include "announcer/callqueue.h"

#include "tests/support/printers.h"

#include <QList>

#include <gtest/gtest.h>

using hall::clsQElem;
using hall::clsQueue;

namespace {

// An element whose Data2 is the text of n; the other three fields stay 0.
clsQElem Call(int n)
{
    return {0, 0, 0, QByteArray::number(n)};
}

// Data2 of every element from oldest to youngest, walked with EnumFirst and EnumNext.
QList<QByteArray> Contents(clsQueue &q)
{
    QList<QByteArray> out;
    for (auto e = q.EnumFirst(); e; e = q.EnumNext())
        out.append(e->Data2);
    return out;
}

} // namespace

TEST(CallQueue, AFullQueueDropsTheNextCallAndKeepsTheOrder)
{
    clsQueue q;
    // Every slot can be filled: the queue holds kCallQueueSize elements and keeps no slot free.
    for (int i = 0; i < hall::kCallQueueSize; ++i)
        ASSERT_TRUE(q.Enqueue(Call(i)));
    EXPECT_TRUE(q.IsFull());
    EXPECT_FALSE(q.Enqueue(Call(9999)));
    // FrontEnqueue fails on a full queue just as Enqueue does, and neither changes the count.
    EXPECT_FALSE(q.FrontEnqueue(Call(9999)));
    EXPECT_EQ(q.Count(), hall::kCallQueueSize);
    for (int i = 0; i < hall::kCallQueueSize; ++i)
        ASSERT_EQ(q.FrontAndDequeue()->Data2, QByteArray::number(i));
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_FALSE(q.FrontAndDequeue().has_value());
    EXPECT_FALSE(q.Front().has_value());
}

TEST(CallQueue, WrapsAroundItsSlots)
{
    clsQueue q;
    // Walk the front round the ring several times with three elements in it.
    for (int i = 0; i < 3 * hall::kCallQueueSize; ++i) {
        ASSERT_TRUE(q.Enqueue(Call(i)));
        if (q.Count() > 3) {
            ASSERT_EQ(q.FrontAndDequeue()->Data2, QByteArray::number(i - 3));
        }
    }
    // The loop enqueues 3 * kCallQueueSize calls and dequeues whenever more than three are held,
    // so the last three of 3072 calls remain.
    EXPECT_EQ(Contents(q), (QList<QByteArray>{"3069", "3070", "3071"}));
}

TEST(CallQueue, FrontEnqueueMakesTheElementOldest)
{
    clsQueue q;
    q.Enqueue(Call(1));
    q.Enqueue(Call(2));
    ASSERT_TRUE(q.FrontEnqueue(Call(0)));
    EXPECT_EQ(Contents(q), (QList<QByteArray>{"0", "1", "2"}));
    q.Dequeue();
    EXPECT_EQ(q.Front()->Data2, "1");
}

TEST(CallQueue, MovesSwapNeighboursAndNothingAtTheEnds)
{
    clsQueue q;
    for (int i = 0; i < 3; ++i)
        q.Enqueue(Call(i));
    // Positions count from the front at 0. Moving the front up, the last element down or a
    // position past the end returns nothing and changes nothing.
    EXPECT_FALSE(q.MoveUp(0).has_value());
    EXPECT_FALSE(q.MoveDown(2).has_value());
    EXPECT_FALSE(q.MoveUp(3).has_value());
    EXPECT_EQ(Contents(q), (QList<QByteArray>{"0", "1", "2"}));
    // MoveUp(2) swaps position 2 with position 1 and returns the neighbour it displaced, here "1";
    // MoveDown(0) likewise returns "2".
    EXPECT_EQ(q.MoveUp(2)->Data2, "1");
    EXPECT_EQ(Contents(q), (QList<QByteArray>{"0", "2", "1"}));
    EXPECT_EQ(q.MoveDown(0)->Data2, "2");
    EXPECT_EQ(Contents(q), (QList<QByteArray>{"2", "0", "1"}));
}

TEST(CallQueue, MoveDownAcrossTheLastSlot)
{
    // With the oldest element in slot 1023, its younger neighbour is in slot 0.
    clsQueue q;
    // Each enqueue and dequeue pair leaves the queue empty but advances its slots, so the next two
    // calls straddle the end of the ring.
    for (int i = 0; i < hall::kCallQueueSize - 2; ++i) {
        q.Enqueue(Call(i));
        q.Dequeue();
    }
    q.Enqueue(Call(100)); // slot 1023
    q.Enqueue(Call(101)); // slot 0
    EXPECT_EQ(q.MoveDown(0)->Data2, "101");
    EXPECT_EQ(Contents(q), (QList<QByteArray>{"101", "100"}));
}
