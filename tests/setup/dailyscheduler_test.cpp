// The daily scheduler window's rules without the window: what it opens with, and the 34
// keys its "Set" writes, read back as the engine reads them.
#include "setup/dailyscheduler.h"

#include "engine/qman/schedule.h"
#include "engine/shared/inifile.h"
#include "tests/setup/corsysfixture.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

using hall::IniFile;
using hall::PrintSchedule;

namespace {

// Returns seconds since midnight, the form in which times are stored; for example, H(13, 30) =
// 13*3600 + 30*60 = 48600.
constexpr int32_t H(int hours, int minutes = 0, int seconds = 0)
{
    return hours * 3600 + minutes * 60 + seconds;
}

using DailyScheduler = hall::test::CorsysFixture;

} // namespace

TEST_F(DailyScheduler, OpensWithTheFileTimesAndTheSwitchesInMemory)
{
    // The file gives a 24-hour time without seconds, a PM time already past noon, an unreadable
    // time and 12-hour power times. Its switches all say yes.
    m_dir.Write(QStringLiteral("Corsys.ini"),
                "[SCHEDULE]\nAMstart1=9:15\nPMEnd6=17:00:00 PM\nAMend2=half past ten\n"
                "UseScheduler=yes\nPrintAfterMorning=yes\nPowerEnd=10:00 PM\n");
    PrintSchedule inMemory;
    inMemory.PrintDisableOnPaused = true;
    inMemory.AutoPower = true;
    const PrintSchedule v = hall::ScheduleFormValues(m_corsys, inMemory);

    for (int d = 0; d < hall::kScheduleDays; ++d) {
        SCOPED_TRACE(d);
        const auto &day = v.ScheduleTimes[static_cast<std::size_t>(d)];
        // Only day 1 has an AMstart key, so every other day shows the 8:00 default.
        EXPECT_EQ(day[hall::kAMstart], d == 1 ? H(9, 15) : H(8));
        EXPECT_EQ(day[hall::kAMend], H(10, 30)); // an unreadable time shows its default
        EXPECT_EQ(day[hall::kPMstart], H(13, 30));
        EXPECT_EQ(day[hall::kPMEnd], d == 6 ? H(17) : H(15, 30));
    }
    EXPECT_EQ(v.PowerStart, H(7));
    // "10:00 PM" reads as 22*3600 = 79200; PowerStart above has no key and gets 7:00.
    EXPECT_EQ(v.PowerEnd, H(22));
    // The switches come from memory, not from the file.
    EXPECT_FALSE(v.UseScheduler);
    EXPECT_FALSE(v.PrintAfterMorning);
    EXPECT_TRUE(v.PrintDisableOnPaused);
    EXPECT_TRUE(v.AutoPower);
}

TEST_F(DailyScheduler, SaveWritesTheThirtyFourKeysInOneFixedTimeForm)
{
    PrintSchedule v;
    for (auto &day : v.ScheduleTimes)
        day = {H(8), H(10, 30), H(13, 30), H(15, 30)};
    // Day 0 holds the edge times of the 12-hour form: midnight is written "12:00:00 AM", noon
    // "12:00:00 PM" and 23:59:59 "11:59:59 PM".
    v.ScheduleTimes[0] = {H(0), H(12), H(12, 0, 1), H(23, 59, 59)};
    v.UseScheduler = true;
    v.PrintDisableOnPaused = true;
    v.PowerStart = H(7);
    v.PowerEnd = H(23);
    QByteArray failed;
    ASSERT_TRUE(hall::SaveScheduleValue(m_corsys, v, failed));

    // The keys come in a fixed order, days 0 to 6 with four times each, separated by CRLF, with
    // every hour written as two digits.
    QByteArray expected = "[SCHEDULE]\r\n"
                          "AMstart0=12:00:00 AM\r\nAMend0=12:00:00 PM\r\n"
                          "PMstart0=12:00:01 PM\r\nPMEnd0=11:59:59 PM\r\n";
    for (char d = '1'; d <= '6'; ++d)
        expected += QByteArray("AMstart") + d + "=08:00:00 AM\r\nAMend" + d +
                    "=10:30:00 AM\r\nPMstart" + d + "=01:30:00 PM\r\nPMEnd" + d +
                    "=03:30:00 PM\r\n";
    // Switches left false are still written, as "no", so the key count does not depend on the
    // values.
    expected += "UseScheduler=yes\r\nPrintAfterMorning=no\r\nPrintDisableOnPaused=yes\r\n"
                "AutoPower=no\r\nPowerStart=07:00:00 AM\r\nPowerEnd=11:00:00 PM\r\n";
    const QByteArray file = m_dir.Read(QStringLiteral("Corsys.ini"));
    EXPECT_EQ(file, expected);
    // 7 days * 4 times + 4 switches + 2 power times = 34 keys.
    EXPECT_EQ(file.count('='), 34);

    // The engine reads back every value written.
    const PrintSchedule back = hall::ReadSchedule(m_corsys);
    EXPECT_EQ(back.ScheduleTimes, v.ScheduleTimes);
    EXPECT_EQ(back.UseScheduler, v.UseScheduler);
    EXPECT_EQ(back.PrintDisableOnPaused, v.PrintDisableOnPaused);
    EXPECT_EQ(back.PowerStart, v.PowerStart);
    EXPECT_EQ(back.PowerEnd, v.PowerEnd);
}

TEST_F(DailyScheduler, AFileThatCannotBeWrittenNamesTheFirstKey)
{
    // Writing a file inside "Corsys.ini" turns that path into a folder, so no write to the ini
    // file can succeed.
    m_dir.Write(QStringLiteral("Corsys.ini/x"), "a folder in its place");
    QByteArray failed;
    EXPECT_FALSE(hall::SaveScheduleValue(m_corsys, PrintSchedule(), failed));
    // The save stops at its first key, AMstart0, and names it together with its section.
    EXPECT_EQ(failed, "[SCHEDULE] AMstart0");
}
