// Reading the mixer's levels and the warning rule.
#include "announcer/mixer.h"

namespace hall {

MixerLevels GetVolumeInfo(const Mixer &mixer)
{
    MixerLevels levels;
    levels.MasterMute = mixer.GetMute(kMasterMuteSlot);
    levels.WaveMute = mixer.GetMute(kWaveMuteSlot);
    levels.MasterVolume = mixer.GetVolume(kMasterVolumeSlot);
    levels.WaveVolume = mixer.GetVolume(kWaveVolumeSlot);
    return levels;
}

bool SoundOffWarning(const MixerLevels &levels)
{
    return levels.MasterMute || levels.WaveMute || levels.MasterVolume < 1 || levels.WaveVolume < 1;
}

bool ShowMainWindowAtStart(const MixerLevels &levels, bool trayAvailable)
{
    return SoundOffWarning(levels) || !trayAvailable;
}

} // namespace hall
