// The one-second scheduler: calls spoken in order through the recording player, batches
// of the Custom voice, the notice windows on a fake clock, and the quit request.
#include "announcer/callscheduler.h"

#include "announcer/playback.h"
#include "announcer/recordingplayer.h"
#include "tests/support/fakeclock.h"
#include "tests/support/printers.h"
#include "tests/support/testdir.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using hall::CallScheduler;
using hall::RecordingPlayer;
using hall::VoiceSettings;
using hall::test::FakeClock;
using namespace std::chrono_literals;

namespace {

// Upper bound for each wait, which ends as soon as its condition holds.
constexpr int kWaitMs = 10000;

class SchedulerTest : public testing::Test
{
protected:
    // The enqueue is asserted, so a full queue fails the test at once.
    void Queue(const QByteArray &code) { ASSERT_TRUE(m_queue.Enqueue({0, 0, 0, code})); }

    // One tick, and everything it started played to the end.
    QList<QByteArray> TickAndPlay()
    {
        // Clearing first means the returned steps are only those of this tick.
        m_player.ClearSteps();
        m_scheduler.Tick();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !m_scheduler.PlayBusy(); }, kWaitMs));
        return m_player.Steps();
    }

    // "501, 299, pause 0.3": the steps as the recording player writes them.
    static QList<QByteArray> Words(const char *text)
    {
        QList<QByteArray> words = QByteArray(text).split(',');
        for (QByteArray &w : words)
            w = w.trimmed();
        return words;
    }

    VoiceSettings m_settings;
    hall::clsQueue m_queue;
    FakeClock m_clock;
    RecordingPlayer m_player;
    hall::PlaybackRunner m_runner{m_player};
    // Members are built in declaration order. The runner wraps the player, and the scheduler
    // refers to the settings, queue, runner and clock, so those must stay declared above it. Tests
    // change m_settings after construction and rely on the scheduler seeing the change.
    CallScheduler m_scheduler{m_settings, m_queue, m_runner, m_clock};
};

} // namespace

TEST_F(SchedulerTest, ACallInVietnameseAndEnglishIsSpokenClipByClip)
{
    m_settings.VoiceType = 1;
    m_settings.First = "Vietnamese";
    m_settings.Second = "English";
    m_settings.Third = "None";
    m_settings.LeadingZero = true;
    m_settings.NumDigits = 4;
    Queue("00390003"); // ticket 57 at counter 3
    // Voice type 1 gives 2xx clips and leading zeros pad 57 to 0057. English follows after the 0.3
    // s pause.
    EXPECT_EQ(TickAndPlay(), Words("501, 299, 200, 200, 205, 207, 212, pause 0.3, "
                                   "499, 400, 400, 405, 407, 498, 403, pause 0.3"));
    EXPECT_TRUE(m_queue.IsEmpty());
}

TEST_F(SchedulerTest, BuiltInVoicesSpeakEveryQueuedCallInOneRun)
{
    m_settings.VoiceType = 0;
    m_settings.First = "Vietnamese";
    m_settings.Second = "None";
    Queue("00010001");
    Queue("00020002");
    Queue("00030003");
    // Each call gets its own chime.
    EXPECT_EQ(TickAndPlay(), Words("501, 199, 101, 110, pause 0.3, 501, 199, 102, 111, pause 0.3, "
                                   "501, 199, 103, 112, pause 0.3"));
}

TEST_F(SchedulerTest, CustomVoiceSpeaksBatchesOfFiveWithShortvoice)
{
    hall::test::TestDir dir;
    // A short wave file of twenty zero data bytes, built in memory.
    const QByteArray silence = hall::WaveFileBytes({{1, 22050, 16}, QByteArray(20, '\0')});
    dir.Write(QStringLiteral("English/number.wav"), silence);
    m_settings.VoiceType = hall::kCustomVoice;
    m_settings.Dir = dir.Path();
    m_settings.First = "English";
    m_settings.Shortvoice = true;
    // Seven calls, "00010001" to "00070001": tickets 1 to 7, all at counter 1.
    for (int i = 1; i <= 7; ++i)
        Queue("000" + QByteArray::number(i) + "0001");
    // One chime, then the language says the five tickets (only number.wav exists).
    const QByteArray number = QFile::encodeName(dir.File(QStringLiteral("English/number.wav")));
    // The first tick takes five calls: one chime, number.wav for each ticket with 0.7 s between
    // them, and 0.3 s at the end.
    QList<QByteArray> five = {"501"};
    for (int i = 0; i < 5; ++i) {
        if (i > 0)
            five.append("pause 0.7");
        five.append(number);
    }
    five.append("pause 0.3");
    EXPECT_EQ(TickAndPlay(), five);
    // The two calls left form the next tick's batch.
    EXPECT_EQ(m_queue.Count(), 2);
    EXPECT_EQ(TickAndPlay(), (QList<QByteArray>{"501", number, "pause 0.7", number, "pause 0.3"}));

    // Without Shortvoice a tick takes only one call, leaving the second queued.
    m_settings.Shortvoice = false;
    Queue("00010001");
    Queue("00020001");
    EXPECT_EQ(TickAndPlay(), (QList<QByteArray>{"501", number, "pause 0.3"}));
    EXPECT_EQ(m_queue.Count(), 1);
}

TEST_F(SchedulerTest, NoticesPlayInsideTheWindowsEveryExSoundTimePlusOneFreeTicks)
{
    hall::test::TestDir dir;
    m_settings.NoteFile2 = dir.Write(QStringLiteral("note.wav"),
                                     hall::WaveFileBytes({{1, 22050, 16}, QByteArray(20, '\0')}));
    const QByteArray note = QFile::encodeName(m_settings.NoteFile2);
    m_settings.First = "English";
    // With ExSoundTime 3 the ticks count up to 3 and the fourth tick checks the windows. PMend in
    // its 12-hour form reads as 17:00.
    m_settings.ExSoundTime = 3;
    m_settings.AMstart = "08:00";
    m_settings.AMend = "11:30";
    m_settings.PMstart = "13:00";
    m_settings.PMend = "05:00:00 PM";
    m_scheduler.Start();

    struct Case
    {
        const char *name;
        QTime time;
        bool plays;
    };
    // Both ends of a window are excluded, so 08:00:00 and 11:30:00 play nothing, while 16:59:59,
    // just before the 17:00 end, still plays.
    const Case cases[] = {
        {"inside the morning", QTime(9, 0), true},
        {"at the very start", QTime(8, 0, 0), false},
        {"at the very end", QTime(11, 30, 0), false},
        {"between the windows", QTime(12, 0), false},
        {"inside the afternoon", QTime(16, 59, 59), true},
        {"after the afternoon", QTime(17, 0, 1), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_clock.SetNow(QDateTime(m_clock.Today(), c.time));
        // Three ticks only count; the fourth checks.
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(TickAndPlay().isEmpty());
        EXPECT_EQ(TickAndPlay(), c.plays ? QList<QByteArray>{note} : QList<QByteArray>{});
        // The counter restarts after every check, whether the notice played or not.
        EXPECT_EQ(m_scheduler.NoticeCounter(), 0);
    }
}

TEST_F(SchedulerTest, NoNoticeWithoutExSoundTimeOrWithTheDefaultWindows)
{
    hall::test::TestDir dir;
    m_settings.NoteFile1 = dir.Write(QStringLiteral("note.wav"),
                                     hall::WaveFileBytes({{1, 22050, 16}, QByteArray(20, '\0')}));
    m_settings.First = "Vietnamese";
    m_clock.SetNow(QDateTime(m_clock.Today(), QTime(0, 0, 30)));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(TickAndPlay().isEmpty()); // ExSoundTime 0: never
    // ExSoundTime 1 now, but the windows are still at their defaults.
    m_settings.ExSoundTime = 1;
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(TickAndPlay().isEmpty()); // 00:00 to 00:00 holds no time
    // An end that does not parse gives no window, even with a start of 00:00.
    m_settings.AMend = "not a time";
    m_settings.AMstart = "00:00";
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(TickAndPlay().isEmpty());
}

TEST_F(SchedulerTest, ANoticeDueDuringACallWaitsForTheFirstFreeTick)
{
    hall::test::TestDir dir;
    m_settings.NoteFile1 = dir.Write(QStringLiteral("note.wav"),
                                     hall::WaveFileBytes({{1, 22050, 16}, QByteArray(20, '\0')}));
    m_settings.First = "Vietnamese";
    m_settings.ExSoundTime = 1;
    // The notice can play only inside this window, so this test relies on the fake clock's
    // starting time lying between 08:00 and 10:00.
    m_settings.AMstart = "08:00";
    m_settings.AMend = "10:00";
    Queue("00010001");
    // The first tick starts the call; the notice check finds it playing and only counts.
    m_scheduler.Tick();
    // The call is still playing, so the second tick counts the notice up to 2, past the check at
    // ExSoundTime + 1, instead of playing it.
    EXPECT_TRUE(m_scheduler.PlayBusy());
    m_scheduler.Tick();
    EXPECT_EQ(m_scheduler.NoticeCounter(), 2);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_scheduler.PlayBusy(); }, kWaitMs));
    // The first free tick plays the waiting notice.
    EXPECT_EQ(TickAndPlay(), (QList<QByteArray>{QFile::encodeName(m_settings.NoteFile1)}));
}

TEST_F(SchedulerTest, AQuitEndsTheProgramAtTheNextTickEvenDuringACall)
{
    // A real-time player keeps the call playing across the following ticks.
    RecordingPlayer slow(RecordingPlayer::Pace::RealTime);
    hall::PlaybackRunner runner(slow);
    CallScheduler scheduler(m_settings, m_queue, runner, m_clock);
    QSignalSpy exit(&scheduler, &CallScheduler::ExitRequested);
    m_settings.First = "Vietnamese";
    m_settings.Second = "English";
    Queue("00390003");
    scheduler.Tick();
    // Two recorded steps show that the call is under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return slow.Steps().size() >= 2; }, kWaitMs));
    scheduler.RequestExit();
    // The request alone emits nothing; ExitRequested waits for a tick.
    EXPECT_EQ(exit.count(), 0);
    scheduler.Tick(); // the next tick, still in the middle of the call
    EXPECT_TRUE(scheduler.PlayBusy());
    EXPECT_EQ(exit.count(), 1);
}
