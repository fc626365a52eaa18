// The new day's rows a start builds while a renew still waits for the database: the stored
// rows of the day with the waiting events on top.
#include "engine/journal/pendingview.h"
#include "engine/journal/workjournal.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Kind = hall::TicketEvent::Kind;

// A renew and then a System Reset both wait: the reset's clear deletes the stored row of the
// new day and the ticket issued before it; only the ticket issued after it stays (before,
// the start served all three again).
TEST(FoldDayRows, AWaitingResetLeavesOnlyWhatFollowsIt)
{
    const QDateTime dayStart(QDate(2026, 12, 15), QTime(0, 0));
    hall::RDataRow stored;
    stored.ID = 41;
    stored.TicketNo = 1;
    stored.DateTime = dayStart.addSecs(60);
    std::vector<hall::RDataRow> rows{stored};
    const auto add = [&dayStart](int32_t placeholder, int16_t number, int seconds) {
        hall::TicketEvent e;
        e.kind = Kind::AddTicket;
        e.ticket = placeholder;
        e.ticketNo = number;
        e.serviceId = 1;
        e.when = dayStart.addSecs(seconds);
        return e;
    };
    hall::TicketEvent clear;
    clear.kind = Kind::ClearTickets;
    clear.when = dayStart.addSecs(300);
    const std::vector<hall::TicketEvent> events{add(-1, 2, 120), clear, add(-2, 1, 360)};
    hall::FoldDayRows(
        events, [](int32_t ticket) { return ticket; }, dayStart, rows);
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].ID, -2);
    EXPECT_EQ(rows[0].TicketNo, 1);
}

} // namespace
