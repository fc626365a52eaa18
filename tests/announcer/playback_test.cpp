// Playing a list of steps: built-in clips, files found in any case, what is skipped, and
// the two players (the recorder, and ALSA on its null device and without a device).
#include "announcer/playback.h"

#include "announcer/alsaplayer.h"
#include "announcer/recordingplayer.h"
#include "tests/support/printers.h"
#include "tests/support/testdir.h"

#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>

using hall::PlaybackRunner;
using hall::PlayList;
using hall::PlayStep;
using hall::RecordingPlayer;
using hall::test::TestDir;
using namespace std::chrono_literals;

namespace {

// This is an upper bound for each wait on Done, not the time a run is expected to take.
constexpr int kWaitMs = 10000;

// A short file of `frames` silent frames, 16-bit mono at 22050 Hz.
QByteArray SilentWave(int frames)
{
    // Each 16-bit mono frame is 2 bytes of zero samples.
    return hall::WaveFileBytes({{1, 22050, 16}, QByteArray(frames * 2, '\0')});
}

QList<QByteArray> PlayAll(PlaybackRunner &runner, RecordingPlayer &player, PlayList steps)
{
    QSignalSpy done(&runner, &PlaybackRunner::Done);
    runner.Play(std::move(steps));
    EXPECT_TRUE(runner.Busy());
    EXPECT_TRUE(done.wait(kWaitMs));
    EXPECT_FALSE(runner.Busy());
    return player.Steps();
}

} // namespace

TEST(Playback, EveryBuiltInClipIsAShortMonoSound)
{
    // Groups 0-2: digits, counter phrases (33, 31, 30 of them), the phrase before the
    // ticket; English: digits, 98, 99; the two chimes.
    QList<int> ids;
    // Group g has 10 digits, phrases[g] phrases and one clip 99. That gives 44 + 42 + 41 = 127
    // ids, plus 12 English clips and 2 chimes, for 141 in total.
    const int phrases[] = {33, 31, 30};
    for (int g = 0; g < 3; ++g) {
        for (int n = 0; n < 10 + phrases[g]; ++n)
            ids.append(hall::ClipId(g, n));
        ids.append(hall::ClipId(g, 99));
    }
    for (int n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 98, 99})
        ids.append(hall::ClipId(3, n));
    ids.append({501, 502});
    ASSERT_EQ(ids.size(), 141);
    for (int id : ids) {
        SCOPED_TRACE(id);
        hall::WaveData wave;
        ASSERT_TRUE(hall::ParseWave(hall::BuiltInClip(id), wave));
        EXPECT_EQ(wave.format, (hall::WaveFormat{1, 22050, 16}));
        EXPECT_GT(wave.Duration(), 100ms);
        EXPECT_LT(wave.Duration(), 4000ms);
    }
    // Ids outside the built-in list return empty bytes rather than a clip.
    EXPECT_TRUE(hall::BuiltInClip(143).isEmpty());
    EXPECT_TRUE(hall::BuiltInClip(503).isEmpty());
}

TEST(Playback, MissingClipsAndFilesAreSkipped)
{
    TestDir dir;
    dir.Write(QStringLiteral("bad.wav"), "not a wave");
    const QString folder = dir.File(QStringLiteral("folder.wav"));
    QDir().mkpath(folder);
    const QString fifo = dir.File(QStringLiteral("fifo.wav"));
    // This is a named pipe. Opening it for reading would block until a writer appears, so the Done
    // wait would time out if the runner tried to read it.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    RecordingPlayer player;
    PlaybackRunner runner(player);
    testing::internal::CaptureStderr();
    // Every step between the first chime and the pause is skipped: an unknown clip, a missing
    // file, a garbled file, a folder, a pipe and an empty path. Only three steps reach the player.
    const QList<QByteArray> steps =
        PlayAll(runner, player,
                {PlayStep::Clip(501), PlayStep::Clip(143),
                 PlayStep::File(dir.File(QStringLiteral("none.wav"))),
                 PlayStep::File(dir.File(QStringLiteral("bad.wav"))), PlayStep::File(folder),
                 PlayStep::File(fifo), PlayStep::File(QString()), PlayStep::Pause(300ms),
                 PlayStep::Clip(502)});
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(steps, (QList<QByteArray>{"501", "pause 0.3", "502"}));
    // The garbled file is reported, by name and reason; the missing ones are not.
    EXPECT_NE(errors.find("bad.wav is not a sound it can play (not a RIFF WAVE file)"),
              std::string::npos)
        << errors;
    EXPECT_EQ(errors.find("none.wav"), std::string::npos) << errors;
}

TEST(Playback, FilesAreFoundWhateverTheCaseOfFolderAndName)
{
    TestDir dir;
    const QString onDisk =
        dir.Write(QStringLiteral("Sounds/VIETNAMESE/NumberL.Wav"), SilentWave(10));
    dir.Write(QStringLiteral("Sounds/English/0.wav"), SilentWave(10));
    const QString sounds = dir.File(QStringLiteral("Sounds"));

    RecordingPlayer player;
    PlaybackRunner runner(player);
    const QList<QByteArray> steps =
        PlayAll(runner, player,
                {PlayStep::File(sounds + QStringLiteral("/vietnamese/numberl.wav")),
                 PlayStep::File(sounds + QStringLiteral("/english/0.wav"))});
    // Paths asked for in lower case resolve to the names as they are on disk. The player receives
    // the on-disk spelling, such as VIETNAMESE/NumberL.Wav.
    EXPECT_EQ(steps,
              (QList<QByteArray>{QFile::encodeName(onDisk),
                                 QFile::encodeName(sounds + QStringLiteral("/English/0.wav"))}));
}

TEST(Playback, TheRecordingHoldsEverySoundAndPause)
{
    TestDir dir;
    const QString wavePath = dir.File(QStringLiteral("call.wav"));
    const QString sequencePath = dir.File(QStringLiteral("call.txt"));
    dir.Write(QStringLiteral("stereo.wav"),
              hall::WaveFileBytes({{2, 44100, 16}, QByteArray(4 * 4410, '\0')})); // 0.1 s
    RecordingPlayer player;
    ASSERT_TRUE(player.SetWaveFile(wavePath));
    ASSERT_TRUE(player.SetSequenceFile(sequencePath));
    PlaybackRunner runner(player);
    PlayAll(runner, player,
            {PlayStep::Clip(501), PlayStep::Pause(700ms),
             PlayStep::File(dir.File(QStringLiteral("stereo.wav")))});

    hall::WaveData chime;
    ASSERT_TRUE(hall::ParseWave(hall::BuiltInClip(501), chime));
    hall::WaveData recorded;
    ASSERT_TRUE(hall::ParseWave(dir.Read(QStringLiteral("call.wav")), recorded));
    EXPECT_EQ(recorded.format, (hall::WaveFormat{1, 22050, 16}));
    // The chime's frames, 0.7 s of silence, 0.1 s converted to the recording's rate.
    EXPECT_EQ(recorded.Frames(), chime.Frames() + 15435 + 2205);
    // The chime is copied into the recording unchanged, at its start.
    EXPECT_EQ(recorded.pcm.left(chime.pcm.size()), chime.pcm);
    // The sequence file lists one line per step: clip ids, pauses with seconds, and file paths.
    EXPECT_EQ(dir.Read(QStringLiteral("call.txt")),
              "501\npause 0.7\n" + QFile::encodeName(dir.File(QStringLiteral("stereo.wav"))) +
                  "\n");
}

TEST(Playback, AlsaNullDevicePlaysEveryStep)
{
    hall::AlsaPlayer player("null");
    PlaybackRunner runner(player);
    QSignalSpy done(&runner, &PlaybackRunner::Done);
    testing::internal::CaptureStderr();
    runner.Play({PlayStep::Clip(501), PlayStep::Pause(10ms), PlayStep::Clip(400)});
    EXPECT_TRUE(done.wait(kWaitMs));
    // On ALSA's null device, every step plays without a single line on stderr.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Playback, WithoutASoundDeviceCallsGoOnAndOneLineIsWritten)
{
    hall::AlsaPlayer player("no-such-device");
    PlaybackRunner runner(player);
    QSignalSpy done(&runner, &PlaybackRunner::Done);
    testing::internal::CaptureStderr();
    runner.Play({PlayStep::Clip(501), PlayStep::Clip(400), PlayStep::Clip(401)});
    EXPECT_TRUE(done.wait(kWaitMs));
    // A second run on the same player must also end with Done. The count below shows the open
    // failure is reported once over both runs, not once for each clip.
    runner.Play({PlayStep::Clip(502)});
    EXPECT_TRUE(done.wait(kWaitMs));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_NE(errors.find("cannot open sound device no-such-device"), std::string::npos) << errors;
}

TEST(Playback, StopEndsTheRunWithoutDone)
{
    // RealTime pacing makes the 200 ms pause really take time, so Stop lands while the run is
    // still busy.
    RecordingPlayer player(RecordingPlayer::Pace::RealTime);
    PlaybackRunner runner(player);
    QSignalSpy done(&runner, &PlaybackRunner::Done);
    runner.Play({PlayStep::Pause(200ms), PlayStep::Clip(501)});
    // The wait ends as soon as the pause is recorded, before the chime can start.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !player.Steps().isEmpty(); }, kWaitMs));
    runner.Stop();
    EXPECT_FALSE(runner.Busy());
    // After Stop, Done stays silent for 400 ms, and the chime never reaches the player.
    EXPECT_FALSE(done.wait(400));
    EXPECT_EQ(player.Steps(), (QList<QByteArray>{"pause 0.2"}));
}
