// The audio mixer as the announcer reads it at start: master and wave volume (0..100) and
// their mute switches, and the rule that shows the main window when the sound is off.
// StandInMixer is a mixer that cannot be opened, which reads as volume 0 and no mute.
#pragma once

namespace hall {

// The slots of the mixer's control table that the announcer uses.
inline constexpr int kMasterVolumeSlot = 0;
inline constexpr int kWaveVolumeSlot = 5;
inline constexpr int kMasterMuteSlot = 7;
inline constexpr int kWaveMuteSlot = 12;

class Mixer
{
public:
    virtual ~Mixer() = default;
    // Opens mixer device `device` and finds its controls; false when it cannot.
    virtual bool OpenMixer(int device) = 0;
    virtual void CloseMixer() = 0;
    // 0..100; 0 for a control the mixer lacks.
    virtual int GetVolume(int slot) const = 0;
    virtual bool GetMute(int slot) const = 0;
};

class StandInMixer final : public Mixer
{
public:
    bool OpenMixer(int) override { return false; }
    void CloseMixer() override {}
    int GetVolume(int) const override { return 0; }
    bool GetMute(int) const override { return false; }
};

struct MixerLevels
{
    int MasterVolume = 0;
    int WaveVolume = 0;
    bool MasterMute = false;
    bool WaveMute = false;
};

MixerLevels GetVolumeInfo(const Mixer &mixer);

// A mute is on, or a volume is below 1.
bool SoundOffWarning(const MixerLevels &levels);

// The main window shows at start when the sound is off, or when the desktop has no
// notification area for the announcer's icon (it would have no way to be reached).
bool ShowMainWindowAtStart(const MixerLevels &levels, bool trayAvailable);

} // namespace hall
