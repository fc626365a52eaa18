// The printing schedule on the fake clock: the windows of each weekday from Corsys.ini,
// issuing opened and closed by the check, and what the kiosks are told.
#include "engine/qman/schedule.h"

#include "engine/queue/runstate.h"
#include "engine/shared/inifile.h"
#include "tests/engine/qman/enginefixture.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace {

// The digit that ends a weekday key in the cases below maps 1 to Monday and 3 to Wednesday. Sunday
// keeps the default windows.
const QDate kSunday(2026, 4, 5);
const QDate kMonday(2026, 4, 6);
const QDate kWednesday(2026, 4, 8);

class Schedule : public hall::test::EngineFixture
{
protected:
    // Each call writes into the same Corsys.ini and then reloads it. Keys from earlier calls
    // therefore stay in force: a later Set of PrintAfterMorning keeps UseScheduler on. A failed
    // write returns from Set before the reload.
    void Set(std::initializer_list<std::pair<const char *, const char *>> keys)
    {
        for (const auto &[key, value] : keys)
            ASSERT_TRUE(corsys.WriteIni("SCHEDULE", key, value));
        hall::LoadSchedule(engine, corsys);
    }
    // Checks at `time` of `date`; what the kiosks were sent by this check.
    QByteArray CheckAt(QTime time, QDate date = kMonday)
    {
        m_clock.SetNow(QDateTime(date, time));
        const qsizetype before = seams.net.size();
        hall::CheckSchedule(engine);
        QByteArray sent;
        for (qsizetype i = before; i < seams.net.size(); ++i)
            sent += seams.net.at(i).message;
        return sent;
    }

    // The fixture's folder holds this file for the whole test, so its keys pile up across Set
    // calls.
    hall::IniFile corsys{m_dir.File(QStringLiteral("Corsys.ini"))};
};

// One check of a table. The two flags are the run state expected after the check.
struct Step
{
    QTime time;
    bool inhibited;
    bool afterMorning;
    const char *sent; // to every kiosk
};

} // namespace

// The default windows are 08:00–10:30 and 13:30–15:30, and each window's end second still counts
// as open. The kiosks hear only of changes: at 12:00 issuing is already closed, so nothing is
// sent.
TEST_P(Schedule, DefaultDaysOpenTwiceAndTellTheKiosksOfEachChange)
{
    Set({{"UseScheduler", "yes"}});
    const Step plain[] = {
        {QTime(7, 59, 59), true, false, "kN"}, {QTime(8, 0), false, false, "kY"},
        {QTime(10, 30), false, false, ""},     {QTime(10, 30, 1), true, false, "kN"},
        {QTime(12, 0), true, false, ""},       {QTime(13, 30), false, false, "kY"},
        {QTime(15, 30), false, false, ""},     {QTime(15, 30, 1), true, false, "kN"},
    };
    for (const Step &s : plain) {
        SCOPED_TRACE(s.time.toString().toStdString());
        EXPECT_EQ(CheckAt(s.time), s.sent);
        EXPECT_EQ(run.IssuingInhibited, s.inhibited);
        EXPECT_EQ(run.AfterMorningMark, s.afterMorning);
    }

    // Between the windows tickets stay available with the after-morning mark.
    Set({{"PrintAfterMorning", "Yes"}});
    // The table ends closed at 15:30:01. This morning check starts the next table with issuing
    // open.
    CheckAt(QTime(9, 0));
    // With the after-morning mark, 10:30:01 and 12:00 stay open and set the mark. At 13:30 the
    // afternoon window clears the mark. At 16:00 issuing closes and the kiosks get "kN".
    const Step afterMorning[] = {
        {QTime(10, 30, 1), false, true, ""},
        {QTime(12, 0), false, true, ""},
        {QTime(13, 30), false, false, ""},
        {QTime(16, 0), true, false, "kN"},
    };
    for (const Step &s : afterMorning) {
        SCOPED_TRACE(s.time.toString().toStdString());
        EXPECT_EQ(CheckAt(s.time), s.sent);
        EXPECT_EQ(run.IssuingInhibited, s.inhibited);
        EXPECT_EQ(run.AfterMorningMark, s.afterMorning);
    }
}

TEST_P(Schedule, EachWeekdayHasItsOwnKeysAndAnUnreadableTimeKeepsItsDefault)
{
    Set({{"UseScheduler", "yes"},
         {"AMstart1", "09:00:00 AM"},
         {"PMstart1", "13:00:00 PM"}, // an hour above 12 is that hour, PM or not
         {"AMend2", "half past ten"},
         {"AMstart3", "00:00:00"},
         {"AMend3", "00:00:00"},
         {"PMstart3", "00:00:00"},
         {"PMEnd3", "00:00:00"}});
    // The unreadable value is reported by its section and key, and its slot keeps the default.
    EXPECT_TRUE(LogText().contains("Invalid value in Corsys.ini: [SCHEDULE] AMend2"));
    const auto times = run.Schedule.ScheduleTimes;
    // Times are seconds of the day, indexed by weekday and slot: 10:30 is 10 * 3600 + 30 * 60 =
    // 37800.
    EXPECT_EQ(times[2][hall::kAMend], 10 * 3600 + 30 * 60);
    // The power window defaults to 07:00–23:00 when no key sets it.
    EXPECT_EQ(run.Schedule.PowerStart, 7 * 3600);
    EXPECT_EQ(run.Schedule.PowerEnd, 23 * 3600);

    struct Case
    {
        QDate date;
        QTime time;
        bool inhibited;
    };
    // Wednesday's windows all start and end at 00:00:00. So only that second is open, and 00:00:01
    // is already closed.
    const Case cases[] = {
        {kSunday, QTime(8, 30), false},   {kMonday, QTime(8, 30), true},
        {kMonday, QTime(9, 0), false},    {kMonday, QTime(13, 0), false},
        {kWednesday, QTime(0, 0), false}, {kWednesday, QTime(0, 0, 1), true},
        {kWednesday, QTime(9, 0), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QDateTime(c.date, c.time).toString().toStdString());
        CheckAt(c.time, c.date);
        EXPECT_EQ(run.IssuingInhibited, c.inhibited);
    }
}

TEST_P(Schedule, TurningTheSchedulerOffOpensIssuingAndTellsTheKiosksAtOnce)
{
    // A reload that writes no key leaves the scheduler off. Issuing stays open and a check sends
    // nothing.
    Set({});
    EXPECT_EQ(CheckAt(QTime(20, 0)), "");
    EXPECT_FALSE(run.IssuingInhibited);

    Set({{"UseScheduler", "yes"}});
    EXPECT_EQ(CheckAt(QTime(20, 0)), "kN");
    ASSERT_TRUE(run.IssuingInhibited);
    const qsizetype before = seams.net.size();
    // Turning the scheduler off tells the kiosks at the reload itself, not at the next check.
    Set({{"UseScheduler", "no"}});
    EXPECT_FALSE(run.IssuingInhibited);
    ASSERT_EQ(seams.net.size(), before + 1);
    EXPECT_EQ(seams.net.last().message, "kY");
    EXPECT_EQ(CheckAt(QTime(21, 0)), "");

    // A reload with the scheduler still on opens issuing until the next check, which
    // closes it again without telling the kiosks what they know.
    Set({{"UseScheduler", "yes"}});
    EXPECT_EQ(CheckAt(QTime(21, 0)), "kN");
    // This reload still has the scheduler on, since UseScheduler=yes stays in the file.
    Set({{"PrintAfterMorning", "no"}});
    EXPECT_FALSE(run.IssuingInhibited);
    EXPECT_EQ(CheckAt(QTime(21, 1)), "");
    EXPECT_TRUE(run.IssuingInhibited);
}

// The daily power-off of the later build: the checks the main loop makes, each a time of
// day (on `kMonday`, or `kTuesday` when marked), and the time of the check that fired it.
struct ShutdownCase
{
    // The label SCOPED_TRACE shows for a failing case.
    const char *name;
    std::initializer_list<std::pair<const char *, const char *>> keys;
    std::initializer_list<std::pair<QTime, bool>> checks; // the time, and whether next day
    QTime firedAt;                                        // invalid: never
};

// A check before the shutdown time arms the power-off. A check at or after that time, while armed,
// fires it.
TEST_P(Schedule, TheDailyPowerOffFiresOnlyOnceArmedByAnEarlierTime)
{
    // Checks marked as next day run on this date, so a case can cross midnight.
    const QDate kTuesday = kMonday.addDays(1);
    engine.profile.dailyShutdown = true;
    QList<QDateTime> fired;
    // The seam records the clock's time of the call instead of powering off.
    engine.seams.shutdownPC = [&] { fired.append(m_clock.Now()); };
    // With no ShutDownTime the time is 18:00. "18:00:00 PM" reads as 18:00 and "07:30:00 PM" as
    // 19:30. Starting at 18:30 never arms the power-off that day. A time of 00:00:00 has no
    // earlier time of day, so it never fires.
    const ShutdownCase cases[] = {
        {"started 08:00, the first check at 18:00 fires",
         {{"AutoShutDown", "yes"}},
         {{QTime(8, 0), false}, {QTime(17, 59, 59), false}, {QTime(18, 0), false}},
         QTime(18, 0)},
        {"started 19:00: midnight arms it for the next day",
         {{"AutoShutDown", "YES"}},
         {{QTime(19, 0), false},
          {QTime(23, 59, 59), false},
          {QTime(0, 0), true},
          {QTime(17, 59, 59), true},
          {QTime(18, 0, 0), true}},
         QTime(18, 0)},
        {"started 17:59, checked from 18:30 on (the queue stopped until then)",
         {{"AutoShutDown", "yes"}},
         {{QTime(18, 30), false}, {QTime(23, 0), false}},
         QTime()},
        {"with the printing scheduler on as well",
         {{"AutoShutDown", "yes"}, {"UseScheduler", "yes"}, {"ShutDownTime", "18:00:00 PM"}},
         {{QTime(12, 0), false}, {QTime(18, 0, 1), false}},
         QTime(18, 0, 1)},
        {"a time in the base's form",
         {{"AutoShutDown", "yes"}, {"ShutDownTime", "07:30:00 PM"}},
         {{QTime(19, 0), false}, {QTime(19, 30), false}},
         QTime(19, 30)},
        {"off", {{"AutoShutDown", "no"}}, {{QTime(8, 0), false}, {QTime(18, 0), false}}, QTime()},
        {"midnight never comes after a time of day",
         {{"AutoShutDown", "yes"}, {"ShutDownTime", "00:00:00"}},
         {{QTime(23, 59, 59), false}, {QTime(0, 0), true}, {QTime(0, 0, 1), true}},
         QTime()},
    };
    // Each case gets its own ini file, so keys never leak from one case into the next, unlike Set.
    int file = 0;
    for (const ShutdownCase &c : cases) {
        SCOPED_TRACE(c.name);
        fired.clear();
        // The armed flag survives reloads, so each case starts from disarmed.
        run.ShutdownArmed = false;
        const hall::IniFile ini(m_dir.File(QStringLiteral("Schedule%1.ini").arg(++file)));
        for (const auto &[key, value] : c.keys)
            ASSERT_TRUE(ini.WriteIni("SCHEDULE", key, value));
        // This loads the case's file directly instead of Corsys.ini.
        hall::LoadSchedule(engine, ini);
        for (const auto &[time, nextDay] : c.checks) {
            m_clock.SetNow(QDateTime(nextDay ? kTuesday : kMonday, time));
            hall::CheckSchedule(engine);
            if (!fired.isEmpty())
                break; // the program ends with it
        }
        // An invalid firedAt means no call at all. Otherwise exactly one call is expected, at that
        // time.
        if (c.firedAt.isValid()) {
            ASSERT_EQ(fired.size(), 1);
            EXPECT_EQ(fired.first().time(), c.firedAt);
        } else {
            EXPECT_TRUE(fired.isEmpty());
        }
    }
}

TEST_P(Schedule, ATimeMovedIntoThePastWhileArmedFiresAtTheNextCheck)
{
    engine.profile.dailyShutdown = true;
    int fired = 0;
    engine.seams.shutdownPC = [&] { ++fired; };
    // 17:00 is before 18:00, so this check arms the power-off.
    Set({{"AutoShutDown", "yes"}, {"ShutDownTime", "18:00:00"}});
    EXPECT_EQ(CheckAt(QTime(17, 0)), "");
    EXPECT_TRUE(run.ShutdownArmed);
    // Moving the time to 16:00 fires nothing at the reload. The next check, past the new time and
    // still armed, fires it.
    Set({{"ShutDownTime", "04:00:00 PM"}});
    EXPECT_EQ(fired, 0);
    CheckAt(QTime(17, 0, 1));
    EXPECT_EQ(fired, 1);

    // The main program has no daily power-off, whatever Corsys.ini says.
    engine.profile.dailyShutdown = false;
    run.ShutdownArmed = false;
    // With the profile off, even a check earlier than the time leaves the power-off unarmed.
    CheckAt(QTime(15, 0));
    CheckAt(QTime(17, 0));
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(run.ShutdownArmed);
}

// This suite runs on the SQLite engine only.
INSTANTIATE_TEST_SUITE_P(Engines, Schedule, ::testing::Values(hall::test::Engine::Sqlite),
                         hall::test::EngineName);
