// The ALSA mixer device: which control device a playback device has, and a machine without
// a sound card.
#include "announcer/alsamixer.h"

#include "tests/support/printers.h"

#include <QFileInfo>

#include <gtest/gtest.h>

TEST(AlsaMixer, APlaybackDeviceNamesItsCardsControls)
{
    // The hw and plughw devices lose the part after the comma, and a CARD= form drops its DEV=
    // part. Names without a device part stay as they are.
    const struct
    {
        QByteArray pcm;
        QByteArray mixer;
    } cases[] = {
        {"default", "default"}, {"hw:1,0", "hw:1"}, {"plughw:0,3", "hw:0"},
        {"hw:2", "hw:2"},       {"pulse", "pulse"}, {"hw:CARD=PCH,DEV=0", "hw:CARD=PCH"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hall::MixerNameForPcm(c.pcm), c.mixer) << c.pcm.constData();
}

TEST(AlsaMixer, WithoutASoundCardNothingOpensAndNothingIsSaid)
{
    // stderr is captured so that any message from the mixer calls fails the test.
    testing::internal::CaptureStderr();
    bool opened = true;
    hall::MixerLevels levels;
    {
        hall::AlsaMixerDevice device;
        hall::Mixer mixer(device);
        opened = mixer.OpenMixer(0);
        levels = hall::GetVolumeInfo(mixer);
        mixer.SetVolume(hall::kMasterVolumeSlot, 50);
        mixer.SetMute(hall::kWaveMuteSlot, true);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    if (QFileInfo::exists(QStringLiteral("/dev/snd")))
        GTEST_SKIP() << "this machine has a sound card";
    EXPECT_FALSE(opened);
    EXPECT_EQ(levels.MasterVolume, 0);
    EXPECT_TRUE(hall::SoundOffWarning(levels));
}
