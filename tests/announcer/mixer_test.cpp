// The mixer's control table and scaling, over a mixer device in memory.
#include "announcer/mixer.h"

#include "tests/announcer/fakemixer.h"

#include <gtest/gtest.h>

using hall::Mixer;
using hall::MixerControl;
using hall::MixerControlType;
using hall::MixerLine;
using hall::test::FakeMixerDevice;

namespace {

// The ControlID is fixed at 1, so the control counts as filled. Only the range and type vary
// between cases.
MixerControl Control(long minimum, long maximum, MixerControlType type = MixerControlType::Volume)
{
    return {1, type, minimum, maximum};
}

} // namespace

TEST(Mixer, LevelsScaleOntoEachKindOfControlAndBack)
{
    struct Case
    {
        const char *name;
        MixerControl control;
        long level;   // written
        long raw;     // the control's value
        int readBack; // the level read from that value
    };
    // Each row is checked both ways: level to raw value, then raw value back to level.
    const Case cases[] = {
        {"classic 0..65535 at 50", Control(0, 65535), 50, 32750, 50},
        {"classic 0..65535 at 100", Control(0, 65535), 100, 65500, 100},
        {"classic 0..65535 above 100 is held at the top", Control(0, 65535), 150, 65535, 100},
        {"mute on", Control(0, 1, MixerControlType::Mute), 1, 1, 1},
        {"mute off", Control(0, 1, MixerControlType::Mute), 0, 0, 0},
        {"ALSA 0..87 at 100", Control(0, 87), 100, 87, 100},
        {"ALSA 0..87 at 0", Control(0, 87), 0, 0, 0},
        // 43.5 and 50.57 round to 44 and 51.
        {"ALSA 0..87 at 50", Control(0, 87), 50, 44, 51},
        // Not full volume, as the classic rule would make it.
        {"ALSA 0..31 at 50 (15.5, halves to even)", Control(0, 31), 50, 16, 52},
        {"ALSA 0..31 at 1", Control(0, 31), 1, 0, 0},
        {"a range above zero", Control(10, 60), 50, 35, 50},
        {"an empty control", MixerControl{}, 50, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hall::ControlValueFromLevel(c.control, c.level), c.raw);
        EXPECT_EQ(hall::LevelFromControlValue(c.control, c.raw), c.readBack);
    }
}

TEST(Mixer, OpenFillsTheSlotsOfTheLinesTheDeviceHas)
{
    FakeMixerDevice device;
    device.AddLine(MixerLine::Speakers, 0, 65535, 32750);
    device.AddLine(MixerLine::WaveOut, 0, 87, 87, true);
    device.AddLine(MixerLine::Microphone, 0, 31, 0);
    // The microphone line keeps its volume control but loses its mute. Its volume still takes one
    // slot, while slot 9 stays empty.
    device.RemoveControl(MixerLine::Microphone, MixerControlType::Mute);
    Mixer mixer(device);
    ASSERT_TRUE(mixer.OpenMixer(0));

    const auto &controls = mixer.MixerControls();
    for (int slot = 0; slot < hall::kMixerSlotCount; ++slot) {
        SCOPED_TRACE(slot);
        // Five slots are expected to be filled: 0, 2, 5, 7 and 12. Every other slot must have
        // ControlID 0.
        const bool filled = slot == 0 || slot == 5 || slot == 7 || slot == 12 || slot == 2;
        EXPECT_EQ(controls[static_cast<size_t>(slot)].ControlID != 0, filled);
    }
    EXPECT_EQ(controls[5].Maximum, 87);
    EXPECT_EQ(controls[12].Type, MixerControlType::Mute);

    // The stored 32750 divided by 655 reads as 50. The wave line's 87 out of 87 reads as 100, and
    // that line was added muted.
    EXPECT_EQ(mixer.GetVolume(hall::kMasterVolumeSlot), 50);
    EXPECT_EQ(mixer.GetVolume(hall::kWaveVolumeSlot), 100);
    EXPECT_FALSE(mixer.GetMute(hall::kMasterMuteSlot));
    EXPECT_TRUE(mixer.GetMute(hall::kWaveMuteSlot));

    EXPECT_TRUE(mixer.SetVolume(hall::kMasterVolumeSlot, 20));
    // Setting 20 stores 20 × 655 = 13100 on the device.
    EXPECT_EQ(device.Value(MixerLine::Speakers, MixerControlType::Volume), 20 * 655);
    EXPECT_TRUE(mixer.SetMute(hall::kWaveMuteSlot, false));
    EXPECT_EQ(device.Value(MixerLine::WaveOut, MixerControlType::Mute), 0);
    // The microphone has no mute, and slot 20 is never filled: reads 0, writes fail.
    EXPECT_FALSE(mixer.SetMute(9, true));
    EXPECT_FALSE(mixer.GetMute(9));
    EXPECT_FALSE(mixer.SetVolume(20, 50));
    EXPECT_EQ(mixer.GetVolume(20), 0);
    // kMixerSlotCount itself is one past the last slot, so the write is refused.
    EXPECT_FALSE(mixer.SetVolume(hall::kMixerSlotCount, 50)) << "past the table";

    // Closing clears the whole table. Afterwards every read returns 0, as for a slot that was
    // never filled.
    mixer.CloseMixer();
    EXPECT_FALSE(device.isOpen);
    EXPECT_EQ(mixer.MixerControls()[0].ControlID, 0u);
    EXPECT_EQ(mixer.GetVolume(hall::kMasterVolumeSlot), 0);
}

TEST(Mixer, NoMixerReadsZeroAndTheWarningShows)
{
    FakeMixerDevice device;
    device.AddLine(MixerLine::Speakers, 0, 65535, 65535);
    Mixer mixer(device);
    // Index -1 and index 1 are both out of range for a device with one mixer. With opens cleared,
    // even index 0 fails.
    EXPECT_FALSE(mixer.OpenMixer(-1));
    EXPECT_FALSE(mixer.OpenMixer(1)) << "the device has one mixer";
    device.opens = false;
    EXPECT_FALSE(mixer.OpenMixer(0));
    EXPECT_FALSE(mixer.SetVolume(hall::kMasterVolumeSlot, 50));

    // Levels read from an unopened mixer are all zero or false. A master volume of 0 alone is
    // enough to raise the sound-off warning.
    const hall::MixerLevels levels = hall::GetVolumeInfo(mixer);
    EXPECT_EQ(levels.MasterVolume, 0);
    EXPECT_EQ(levels.WaveVolume, 0);
    EXPECT_FALSE(levels.MasterMute || levels.WaveMute || levels.WaveMissing);
    EXPECT_TRUE(hall::SoundOffWarning(levels));
}

TEST(Mixer, WithoutAWaveControlOnlyTheMasterWarns)
{
    // PulseAudio and PipeWire offer "Master" alone.
    FakeMixerDevice device;
    device.AddLine(MixerLine::Speakers, 0, 65535, 32750);
    Mixer mixer(device);
    ASSERT_TRUE(mixer.OpenMixer(0));
    // With no wave control, WaveMissing is set and WaveVolume reads as 100. A missing wave line
    // therefore never triggers the warning by itself.
    hall::MixerLevels levels = hall::GetVolumeInfo(mixer);
    EXPECT_TRUE(levels.WaveMissing);
    EXPECT_EQ(levels.WaveVolume, 100);
    EXPECT_FALSE(hall::SoundOffWarning(levels));

    // Adding Speakers again with the last flag set mutes the master. The same open mixer then
    // reports that mute, and the warning shows.
    device.AddLine(MixerLine::Speakers, 0, 65535, 32750, true);
    levels = hall::GetVolumeInfo(mixer);
    EXPECT_TRUE(hall::SoundOffWarning(levels)) << "the master is muted";
}
