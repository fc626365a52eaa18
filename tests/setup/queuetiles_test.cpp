// The queue tiles' rules without the window: the layout in twips, what a tile shows, and
// whether a dropped tile moves the tickets.
#include "setup/queuetiles.h"

#include "engine/queue/halltables.h"
#include "engine/vni/univni.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Enqueues `count` tickets numbered from `firstNumber` upward. An ASSERT failure inside this void
// helper ends only the helper, so the calling test carries on with a short ring and fails on its
// own checks.
void Fill(hall::TicketRing &ring, int count, int16_t firstNumber = 1)
{
    for (int i = 0; i < count; ++i) {
        hall::TicketItem t;
        t.TicketNo = static_cast<int16_t>(firstNumber + i);
        // A false return counts as a failure. The 512-ticket fill further down passes, so a ring
        // holds at least 512 tickets.
        ASSERT_TRUE(hall::RingEnqueue(t, ring));
    }
}

} // namespace

TEST(QueueTiles, SevenTilesFillARowOfSixAndStartASecond)
{
    // Positions go row by row: tile i sits at column i % 6 and row i / 6, each one pitch apart.
    // The column count uses the rounded pitch of 1372, but the positions use the exact 1372.5.
    const hall::TileLayout layout = hall::LayoutTiles(7);
    // 8310 / round(1.5 * 915 = 1372.5 -> 1372, halves to even) = 6.06: six columns.
    EXPECT_EQ(layout.columns, 6);
    // 7 tiles over 6 columns round up to 2 rows.
    EXPECT_EQ(layout.rows, 2);
    EXPECT_DOUBLE_EQ(layout.radius, 427.5); // 915 / 2 - 30
    EXPECT_DOUBLE_EQ(layout.pitch, 1372.5);
    ASSERT_EQ(layout.positions.size(), 7u);
    EXPECT_EQ(layout.positions[0], QPointF(0, 0));
    EXPECT_EQ(layout.positions[5], QPointF(5 * 1372.5, 0));
    // Tile 6 wraps to column 0 of the second row: y = 1 * 1372.5.
    EXPECT_EQ(layout.positions[6], QPointF(0, 1372.5));
}

TEST(QueueTiles, RowsGoOnBelowTheAreaAndANarrowAreaHoldsNoColumn)
{
    // 31 tiles take ceil(31 / 6) = 6 rows. Tile 30 is in row 30 / 6 = 5, so y = 5 * 1372.5 =
    // 6862.5. Rows are not clipped to the area's height.
    const hall::TileLayout many = hall::LayoutTiles(31);
    EXPECT_EQ(many.rows, 6);
    EXPECT_EQ(many.positions[30], QPointF(0, 6862.5)); // below the 6750-twip area
    EXPECT_GT(many.positions[30].y(), hall::kTileAreaHeight);

    // With no tiles the columns are still worked out from the width, and there are no rows.
    const hall::TileLayout none = hall::LayoutTiles(0);
    EXPECT_EQ(none.columns, 6);
    EXPECT_EQ(none.rows, 0);
    EXPECT_TRUE(none.positions.empty());

    // An area narrower than one pitch (1372 twips) holds no column and lays out nothing.
    const hall::TileLayout narrow = hall::LayoutTiles(3, hall::kTemplateTileWidth, 1371);
    EXPECT_EQ(narrow.columns, 0);
    EXPECT_TRUE(narrow.positions.empty());
    EXPECT_EQ(hall::LayoutTiles(3, hall::kTemplateTileWidth, 1372).columns, 1);
}

// A tile's waiting count is the normal ring plus the emergency ring. Here 2 + 1 = 3 is shown
// green, an empty tile is grey, and a service with issuing off shows as refusing.
TEST(QueueTiles, ATileCountsBothRingsAndShowsARefusingService)
{
    auto tables = std::make_unique<hall::HallTables>();
    tables->ServiceCount = 2;
    hall::QService &a = tables->QServices[0];
    a.q_Number = 7;
    a.q_Name = "Ch\xF4"; // "Chơ": ơ is one VNI byte
    a.IssueEnabled = true;
    Fill(a.NormalQ, 2);
    Fill(a.EmergencyQ, 1);
    hall::QService &b = tables->QServices[1];
    b.IssueEnabled = false;

    // Empty sources are enough here: only the number, count, colour and refusal are checked.
    hall::UniVniTable uniVni = hall::ParseUniVni(QString(), QByteArray());
    const hall::TileLook waiting = hall::LookOfService(*tables, uniVni, 0);
    EXPECT_EQ(waiting.number, QStringLiteral("7"));
    EXPECT_EQ(waiting.waiting, 3);
    EXPECT_EQ(waiting.fill, QColor(0, 255, 0));
    EXPECT_FALSE(waiting.refusing);
    const hall::TileLook empty = hall::LookOfService(*tables, uniVni, 1);
    EXPECT_EQ(empty.waiting, 0);
    EXPECT_EQ(empty.fill, QColor(192, 192, 192));
    EXPECT_TRUE(empty.refusing);
}

// Ring sizes here are service 0: 300 normal, 1 emergency; service 1: 212 normal; service 2: 213
// normal, 512 emergency.
TEST(QueueTiles, ADropMovesOnlyBetweenTwoLoadedServicesWhoseMergeFits)
{
    auto tables = std::make_unique<hall::HallTables>();
    tables->ServiceCount = 3;
    Fill(tables->QServices[0].NormalQ, 300);
    Fill(tables->QServices[1].NormalQ, 212);
    Fill(tables->QServices[2].NormalQ, 213);
    Fill(tables->QServices[2].EmergencyQ, 512);
    Fill(tables->QServices[0].EmergencyQ, 1);

    // Moving 0 onto 1 merges 300 + 212 = 512 normal tickets and 1 emergency, which is allowed.
    // Moving 0 onto 2 gives 513 normal. Moving 2 onto 0 gives 512 + 1 = 513 emergency (and 513
    // normal). Index 3 is past ServiceCount 3.
    const struct
    {
        const char *name;
        int from;
        int onto;
        hall::TileMove expected;
    } cases[] = {
        {"normal rings merge to exactly 512", 0, 1, hall::TileMove::Move},
        {"normal rings would hold 513", 0, 2, hall::TileMove::TooMany},
        {"emergency rings would hold 513", 2, 0, hall::TileMove::TooMany},
        {"a tile on itself", 1, 1, hall::TileMove::Ignore},
        {"no such service", 0, 3, hall::TileMove::Ignore},
        {"the pseudo-service", 63, 0, hall::TileMove::Ignore},
        {"a negative index", -1, 0, hall::TileMove::Ignore},
    };
    for (const auto &c : cases) {
        // Labels any failure with the case's name so the failing row can be found.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hall::CheckTileMove(*tables, c.from, c.onto), c.expected);
    }
}

TEST(QueueTiles, TheQuestionAndTheRefusalNameBothServices)
{
    // The question's wording is checked word for word. The refusal is checked only for both quoted
    // names and the 512 limit.
    EXPECT_EQ(
        hall::MoveQuestion(QStringLiteral("Savings"), QStringLiteral("Loans")),
        QStringLiteral("Are you sure you want to move all ticket from 'Savings' to 'Loans' ?"));
    const QString refusal =
        hall::MoveTooManyText(QStringLiteral("Savings"), QStringLiteral("Loans"));
    EXPECT_TRUE(refusal.contains(QStringLiteral("'Savings'")));
    EXPECT_TRUE(refusal.contains(QStringLiteral("'Loans'")));
    EXPECT_TRUE(refusal.contains(QStringLiteral("512")));
}
