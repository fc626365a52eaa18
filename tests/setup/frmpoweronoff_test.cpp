// The daily scheduler window driven offscreen on the running engine: what it opens with,
// the pickers following their boxes, "Set" writing the section and the engine acting on
// it at once (a dispenser polled on the fake clock), the later build's daily power-off,
// and a Corsys.ini that cannot be written.
#include "setup/ui/frmpoweronoff.h"

#include "engine/qman/devicepolls.h"
#include "engine/qman/schedule.h"
#include "engine/shared/inifile.h"
#include "tests/engine/qman/enginefixture.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/printers.h"
#include "tests/support/screenshot.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <memory>

using hall::test::BoxAnswerer;
using hall::test::UnitKind;
namespace seeded = hall::test::seeded;

namespace {

// A fixed week on the fake clock: the Sunday, the Monday after it and that week's Saturday, so
// PollAt reaches day rows 0, 1 and 6 of the grid.
const QDate kSunday(2026, 4, 5);
const QDate kMonday(2026, 4, 6);
const QDate kSaturday(2026, 4, 11);
// Column prefixes of the picker names, in the order morning start, morning end, afternoon start,
// afternoon end. A picker is named prefix, "_", day index; for example "dpStart2_1" is Monday's
// afternoon start.
const char *const kColumns[4] = {"dpStart1", "dpEnd1", "dpStart2", "dpEnd2"};

// Looks the widget up by object name anywhere under the window. A missing one adds a non-fatal
// failure that carries the name, and the helper returns null.
template <typename T> T *Child(QWidget *window, const QString &name)
{
    T *child = window->findChild<T *>(name);
    EXPECT_NE(child, nullptr) << name.toStdString();
    return child;
}
// Lets call sites pass plain string literals, which are read as Latin-1.
template <typename T> T *Child(QWidget *window, const char *name)
{
    return Child<T>(window, QString::fromLatin1(name));
}

// A click on the box's indicator: a wide box takes no click beside its text.
void ClickBox(QCheckBox *box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
}

// Each test builds a frmPoweronoff over the fixture's engine and an IniFile for Corsys.ini in the
// fixture's folder. Tests then read back both the file text and the engine's run state after
// "Set".
class ScheduleWindow : public hall::test::EngineFixture
{
protected:
    // The window was built on `engine`, so it is destroyed before the engine fixture tears down.
    void TearDown() override
    {
        m_window.reset();
        EngineFixture::TearDown();
    }

    // Calling this again replaces any earlier window, and the reset destroys the old one, so a
    // test can reopen and see the state read afresh. The wait for activation matters because
    // ClickBox sends real mouse clicks.
    void Open()
    {
        m_window = std::make_unique<hall::frmPoweronoff>(engine, m_corsys);
        m_window->show();
        m_window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    }

    QWidget *W() { return m_window.get(); }
    // `day` runs 0 for Sunday to 6 for Saturday. `column` indexes kColumns.
    QTimeEdit *Picker(int day, int column)
    {
        return Child<QTimeEdit>(
            W(), QStringLiteral("%1_%2").arg(QLatin1String(kColumns[column])).arg(day));
    }
    QCheckBox *Box(const char *name) { return Child<QCheckBox>(W(), name); }

    // Clicks "&Set"; the boxes shown.
    QList<BoxAnswerer::Box> Set()
    {
        // The answerer exists before the click, so every message box shown during the click is
        // recorded in order. "cmdSeting" is the button's object name as it stands.
        BoxAnswerer boxes;
        Child<QPushButton>(W(), "cmdSeting")->click();
        return boxes.Boxes();
    }

    // The engine's check at `time` of `date`, then one poll of the dispenser: whether it
    // was offered a number, and the mark its number data ends with.
    std::pair<bool, char> PollAt(QDate date, QTime time)
    {
        // Moves the fake clock first, so the schedule check and the poll both see the new time.
        // CheckSchedule applies the schedule to the engine, and the poll then sends the dispenser
        // its reply. The reply's first two bytes set to 0xFF mean no number was offered.
        m_clock.SetNow(QDateTime(date, time));
        hall::CheckSchedule(engine);
        EXPECT_TRUE(hall::PollPrinter(engine, seeded::Dispenser));
        // The newest message sent to unit 32 with command 'Q' is the reply to this poll.
        const QByteArray data = Received(32, 'Q').last().data;
        return {data.left(2) != QByteArray(2, '\xFF'), data.back()};
    }

    // Corsys.ini sits in the fixture's temporary folder, so each test starts with no file unless
    // it writes one.
    hall::IniFile m_corsys{m_dir.File(QStringLiteral("Corsys.ini"))};
    std::unique_ptr<hall::frmPoweronoff> m_window;
};

} // namespace

// The 34 keys are 7 days × 4 times, plus UseScheduler, PrintAfterMorning, PrintDisableOnPaused,
// AutoPower, PowerStart and PowerEnd: 28 + 6 = 34.
TEST_P(ScheduleWindow, WithoutASectionEveryDayShowsTheDefaultsAndSetWritesThirtyFourKeys)
{
    Open();
    hall::test::SaveScreenshot(W(), QStringLiteral("frmPoweronoff"));
    EXPECT_EQ(W()->windowTitle(), QStringLiteral("Daily Scheduler"));
    EXPECT_EQ(Child<QGroupBox>(W(), "Frame1")->title(),
              QStringLiteral("Ticket Dispense Scheduler"));
    EXPECT_EQ(Child<QGroupBox>(W(), "Frame2")->title(), QStringLiteral("System Power Schedule"));
    // Frame3 holds the daily power-off, and it appears only when engine.profile.dailyShutdown is
    // set, as in the later test.
    EXPECT_FALSE(Child<QGroupBox>(W(), "Frame3")->isVisible()) << "the later build's alone";
    const char *days[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                          "Thursday", "Friday", "Saturday"};
    const QTime defaults[] = {QTime(8, 0), QTime(10, 30), QTime(13, 30), QTime(15, 30)};
    for (int d = 0; d < 7; ++d) {
        SCOPED_TRACE(d);
        EXPECT_EQ(Child<QLabel>(W(), QStringLiteral("Label3_%1").arg(d))->text(),
                  QLatin1String(days[d]));
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(Picker(d, c)->time(), defaults[c]);
            EXPECT_FALSE(Picker(d, c)->isEnabled()) << "the scheduler is off";
        }
    }
    // Times are shown in 12-hour form with seconds, the same form "Set" writes to the file.
    EXPECT_EQ(Picker(1, 2)->text(), QStringLiteral("01:30:00 PM"));
    for (const char *box : {"chkUseSched", "chkXTime", "chkPrnPaused", "chkAutoPower"})
        EXPECT_FALSE(Box(box)->isChecked()) << box;
    EXPECT_EQ(Child<QTimeEdit>(W(), "dpStart")->time(), QTime(7, 0));
    EXPECT_EQ(Child<QTimeEdit>(W(), "dpEnd")->time(), QTime(23, 0));
    // The filling greys no power picker when AutoPower is off.
    EXPECT_TRUE(Child<QTimeEdit>(W(), "dpStart")->isEnabled());
    // Opening the window alone creates no file.
    EXPECT_FALSE(QFileInfo::exists(m_corsys.Path()));

    const QList<BoxAnswerer::Box> boxes = Set();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Done."));
    EXPECT_EQ(boxes[0].icon, QMessageBox::Information);
    EXPECT_TRUE(W()->isVisible()) << "the window stays open";
    const QByteArray file = m_dir.Read(QStringLiteral("Corsys.ini"));
    EXPECT_EQ(file.count('='), 34);
    // Lines end in CRLF. Each day writes AMstart, AMend, PMstart and then PMEnd, with PMEnd
    // spelled with a capital E.
    EXPECT_TRUE(file.startsWith("[SCHEDULE]\r\nAMstart0=08:00:00 AM\r\nAMend0=10:30:00 AM\r\n"
                                "PMstart0=01:30:00 PM\r\nPMEnd0=03:30:00 PM\r\nAMstart1="));
    EXPECT_TRUE(file.endsWith("PMEnd6=03:30:00 PM\r\nUseScheduler=no\r\nPrintAfterMorning=no\r\n"
                              "PrintDisableOnPaused=no\r\nAutoPower=no\r\n"
                              "PowerStart=07:00:00 AM\r\nPowerEnd=11:00:00 PM\r\n"));
}

TEST_P(ScheduleWindow, OpensWithTheSwitchesInMemoryAndThePickersFollowTheirBoxes)
{
    // The section holds only some keys, in mixed forms: "9:00", the unreadable "never", 24-hour
    // "14:00:00", and "6:30 AM". It also has UseScheduler=no, which memory overrides below.
    m_dir.Write(QStringLiteral("Corsys.ini"),
                "[SCHEDULE]\r\nAMstart0=9:00\r\nAMend0=never\r\nPMstart0=14:00:00\r\n"
                "UseScheduler=no\r\nPowerStart=6:30 AM\r\n");
    run.Schedule.UseScheduler = true; // the switches come from memory
    run.Schedule.AutoPower = true;
    run.Schedule.PrintAfterMorning = true;
    Open();
    EXPECT_TRUE(Box("chkUseSched")->isChecked());
    EXPECT_TRUE(Box("chkXTime")->isChecked());
    // PrintDisableOnPaused is not set in memory, so its box stays clear whatever the file says.
    EXPECT_FALSE(Box("chkPrnPaused")->isChecked());
    EXPECT_TRUE(Box("chkAutoPower")->isChecked());
    // A time that cannot be read shows its default, and the filling goes on.
    EXPECT_EQ(Picker(0, 0)->time(), QTime(9, 0));
    EXPECT_EQ(Picker(0, 1)->time(), QTime(10, 30));
    EXPECT_EQ(Picker(0, 2)->time(), QTime(14, 0));
    EXPECT_EQ(Child<QTimeEdit>(W(), "dpStart")->time(), QTime(6, 30));
    // With UseScheduler ticked from memory, every day picker is enabled, the last one included.
    EXPECT_TRUE(Picker(6, 3)->isEnabled());

    // Unticking the scheduler greys all 28 day pickers at once.
    ClickBox(Box("chkUseSched"));
    for (int d = 0; d < 7; ++d)
        for (int c = 0; c < 4; ++c)
            EXPECT_FALSE(Picker(d, c)->isEnabled()) << d << c;
    // AutoPower drives only dpStart and dpEnd. A second click turns them back on.
    ClickBox(Box("chkAutoPower"));
    EXPECT_FALSE(Child<QTimeEdit>(W(), "dpStart")->isEnabled());
    EXPECT_FALSE(Child<QTimeEdit>(W(), "dpEnd")->isEnabled());
    ClickBox(Box("chkAutoPower"));
    EXPECT_TRUE(Child<QTimeEdit>(W(), "dpEnd")->isEnabled());

    // Unticked, the times are still written; issuing then runs all day.
    Picker(3, 0)->setTime(QTime(7, 15));
    EXPECT_EQ(Set().value(0).text, QStringLiteral("Done."));
    EXPECT_TRUE(m_dir.Read(QStringLiteral("Corsys.ini")).contains("\r\nAMstart3=07:15:00 AM\r\n"));
    // "Set" reloads the running schedule from the file just written, so the unticked box now turns
    // the scheduler off in memory.
    EXPECT_FALSE(run.Schedule.UseScheduler);
    // 22:00 on Monday falls after every default window, which end at 15:30, yet issuing is not
    // inhibited while the scheduler is off.
    m_clock.SetNow(QDateTime(kMonday, QTime(22, 0)));
    hall::CheckSchedule(engine);
    EXPECT_FALSE(run.IssuingInhibited);
}

TEST_P(ScheduleWindow, TheEngineIssuesByTheScheduleSetWithoutARestart)
{
    // The dispenser at address 32 is the only unit kept, so PollPrinter and Received(32, …) refer
    // to it.
    AddUnit(32, UnitKind::TicketDispenser);
    KeepOnly({seeded::Dispenser});
    Open();
    ClickBox(Box("chkUseSched"));
    // Sunday alone opens at noon.
    Picker(0, 0)->setTime(QTime(12, 0));
    Picker(0, 1)->setTime(QTime(12, 30));
    ASSERT_EQ(Set().value(0).text, QStringLiteral("Done."));
    EXPECT_TRUE(run.Schedule.UseScheduler);

    struct Case
    {
        QDate date;
        QTime time;
        bool offered;
    };
    // Windows include both ends. Monday 10:30 is inside and 10:30:01 is out; 13:29:59 is out and
    // 13:30 is in; 15:30:01 is past the afternoon. Sunday 8:30 is out because its morning now
    // starts at noon. Saturday keeps 8:00–10:30, so 8:30 is in and 12:45 falls between windows.
    const Case plain[] = {
        {kMonday, QTime(10, 30), true},      {kMonday, QTime(10, 30, 1), false},
        {kMonday, QTime(13, 29, 59), false}, {kMonday, QTime(13, 30), true},
        {kMonday, QTime(15, 30, 1), false},  {kSunday, QTime(8, 30), false},
        {kSunday, QTime(12, 15), true},      {kSaturday, QTime(8, 30), true},
        {kSaturday, QTime(12, 45), false},
    };
    for (const Case &c : plain) {
        SCOPED_TRACE(QDateTime(c.date, c.time).toString().toStdString());
        const auto [offered, mark] = PollAt(c.date, c.time);
        EXPECT_EQ(offered, c.offered);
        // Without PrintAfterMorning, every reply ends in '0', whether a number was offered or not.
        EXPECT_EQ(mark, '0');
    }

    // Between the windows numbers are offered, marked "!".
    ClickBox(Box("chkXTime"));
    ASSERT_EQ(Set().value(0).text, QStringLiteral("Done."));
    // 10:30:01 and 12:00 lie between the morning end and the afternoon start, so both are now
    // offered and marked '!'. 13:30 is back inside a window, marked '0'. 15:30:01, after the
    // afternoon, is still refused.
    const std::pair<bool, char> between = PollAt(kMonday, QTime(10, 30, 1));
    EXPECT_EQ(between, std::make_pair(true, '!'));
    EXPECT_EQ(PollAt(kMonday, QTime(12, 0)), std::make_pair(true, '!'));
    EXPECT_EQ(PollAt(kMonday, QTime(13, 30)), std::make_pair(true, '0'));
    EXPECT_EQ(PollAt(kMonday, QTime(15, 30, 1)).first, false);
}

TEST_P(ScheduleWindow, TheLaterBuildSetsTheDailyPowerOffForTheRunningEngine)
{
    // The profile flag shows Frame3 and adds the AutoShutDown and ShutDownTime keys to what "Set"
    // writes.
    engine.profile.dailyShutdown = true;
    int fired = 0;
    // The seam counts each shutdown request, so none reaches the PC.
    engine.seams.shutdownPC = [&] { ++fired; };
    Open();
    hall::test::SaveScreenshot(W(), QStringLiteral("frmPoweronoff-later"));
    EXPECT_EQ(Child<QGroupBox>(W(), "Frame3")->title(), QStringLiteral("Windows "));
    EXPECT_EQ(Child<QLabel>(W(), "Label6")->text(), QStringLiteral("Auto shutdown Windows at:"));
    QCheckBox *box = Box("chkAutoShutdown");
    auto *picker = Child<QTimeEdit>(W(), "dtShutDown");
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(picker->time(), QTime(18, 0)) << "no ShutDownTime";
    EXPECT_FALSE(picker->isEnabled()) << "the picker follows the box from the start";
    ClickBox(box);
    EXPECT_TRUE(picker->isEnabled());
    ClickBox(box);
    EXPECT_FALSE(picker->isEnabled());
    // After three clicks the box is ticked, so "Set" writes AutoShutDown=yes.
    ClickBox(box);

    EXPECT_EQ(Set().value(0).text, QStringLiteral("Done."));
    const QByteArray file = m_dir.Read(QStringLiteral("Corsys.ini"));
    // The 34 scheduler keys plus the two shutdown keys make 36.
    EXPECT_EQ(file.count('='), 36);
    EXPECT_TRUE(file.endsWith("PowerEnd=11:00:00 PM\r\nAutoShutDown=yes\r\n"
                              "ShutDownTime=06:00:00 PM\r\n"))
        << file.constData();
    EXPECT_TRUE(run.Schedule.AutoShutDown);
    // The running time is held as seconds since midnight: 18 × 3600 = 64800.
    EXPECT_EQ(run.Schedule.ShutDownTime, 18 * 3600);

    // Armed at 17:00; the time moved into the past and Set: the next check fires.
    m_clock.SetNow(QDateTime(kMonday, QTime(17, 0)));
    // At 17:00 an 18:00 shutdown has not yet come, so nothing fires.
    hall::CheckSchedule(engine);
    EXPECT_EQ(fired, 0);
    picker->setTime(QTime(16, 0));
    Set();
    EXPECT_TRUE(
        m_dir.Read(QStringLiteral("Corsys.ini")).contains("\r\nShutDownTime=04:00:00 PM\r\n"));
    // After the time moves to 16:00 and "Set" runs, the first check past it fires exactly once,
    // even though 16:00 was never crossed while armed.
    m_clock.SetNow(QDateTime(kMonday, QTime(17, 0, 1)));
    hall::CheckSchedule(engine);
    EXPECT_EQ(fired, 1);

    // The box shows the running program's switch, the picker the file's time.
    ASSERT_TRUE(m_corsys.WriteIni("SCHEDULE", "AutoShutDown", "no"));
    // "19:15:00 PM" keeps its hour of 19 when read, so the picker shows 19:15.
    ASSERT_TRUE(m_corsys.WriteIni("SCHEDULE", "ShutDownTime", "19:15:00 PM"));
    // The engine's AutoShutDown is still on from the earlier "Set", so the box is ticked even
    // though the file now says no, and the picker is enabled with it.
    Open();
    EXPECT_TRUE(Box("chkAutoShutdown")->isChecked());
    EXPECT_EQ(Child<QTimeEdit>(W(), "dtShutDown")->time(), QTime(19, 15));
    EXPECT_TRUE(Child<QTimeEdit>(W(), "dtShutDown")->isEnabled());
}

TEST_P(ScheduleWindow, ACorsysIniThatCannotBeWrittenIsReportedInsteadOfDone)
{
    // Writing a file under "Corsys.ini/" makes Corsys.ini a folder, so every write to that path
    // fails.
    m_dir.Write(QStringLiteral("Corsys.ini/x"), "a folder in its place");
    Open();
    ClickBox(Box("chkUseSched"));
    const QList<BoxAnswerer::Box> boxes = Set();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    // The failure is reported at AMstart0, the first key written, with the file's full path.
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("Could not write [SCHEDULE] AMstart0 to %1.").arg(m_corsys.Path()));
    // The engine reloaded all the same, from what the file holds.
    EXPECT_FALSE(run.Schedule.UseScheduler);
}

// Only the SQLite engine drives this suite.
INSTANTIATE_TEST_SUITE_P(Engines, ScheduleWindow, ::testing::Values(hall::test::Engine::Sqlite),
                         hall::test::EngineName);
