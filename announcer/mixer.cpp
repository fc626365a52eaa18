// The mixer's control table, its scaling rules and the warning rule.
#include "announcer/mixer.h"

#include "engine/shared/convert.h"

namespace hall {
namespace {

// The classic mixer's volume range is 0..65535; a range this small or smaller is a
// percentage in all but name and is scaled linearly.
constexpr long kLevelMax = 100;

// One row of the table that OpenMixer walks: the slot to fill and the line and control type looked
// up for it.
struct SlotLine
{
    int slot;
    MixerLine line;
    MixerControlType type;
};

// The 14 slots OpenMixer fills; 14..20 stay empty.
constexpr SlotLine kSlotLines[] = {
    {0, MixerLine::Speakers, MixerControlType::Volume},
    {1, MixerLine::Line, MixerControlType::Volume},
    {2, MixerLine::Microphone, MixerControlType::Volume},
    {3, MixerLine::Synthesizer, MixerControlType::Volume},
    {4, MixerLine::CompactDisc, MixerControlType::Volume},
    {5, MixerLine::WaveOut, MixerControlType::Volume},
    {6, MixerLine::Auxiliary, MixerControlType::Volume},
    {7, MixerLine::Speakers, MixerControlType::Mute},
    {8, MixerLine::Line, MixerControlType::Mute},
    {9, MixerLine::Microphone, MixerControlType::Mute},
    {10, MixerLine::Synthesizer, MixerControlType::Mute},
    {11, MixerLine::CompactDisc, MixerControlType::Mute},
    {12, MixerLine::WaveOut, MixerControlType::Mute},
    {13, MixerLine::Auxiliary, MixerControlType::Mute},
};

// Gives 0 when RoundToInt32 reports that it could not round the value.
int RoundHalfEven(double value)
{
    int32_t rounded = 0;
    return RoundToInt32(value, rounded) ? rounded : 0;
}

// Only a volume with a real range of at most 100 counts here. Mute controls and empty slots, whose
// maximum is not above their minimum, fall outside.
bool LinearVolume(const MixerControl &c)
{
    return c.Type == MixerControlType::Volume && c.Maximum <= kLevelMax && c.Maximum > c.Minimum;
}

const MixerControl kEmptyControl{};

} // namespace

// On 0..65535, level 100 becomes 100 × 655 = 65500. On 0..31, level 50 becomes 15.5, which rounds
// half to even to 16.
long ControlValueFromLevel(const MixerControl &c, long value)
{
    if (c.Maximum > kLevelMax)
        value *= c.Maximum / kLevelMax;
    else if (LinearVolume(c))
        value = c.Minimum + RoundHalfEven(static_cast<double>(value) *
                                          static_cast<double>(c.Maximum - c.Minimum) / kLevelMax);
    // The clamp holds even a wide-range result inside the control, such as a level above 100.
    if (value > c.Maximum)
        value = c.Maximum;
    if (value < c.Minimum)
        value = c.Minimum;
    return value;
}

// On 0..31, raw 16 gives 51.6, which becomes 52. On 0..65535, raw 65500 gives 99.95, which becomes
// 100.
int LevelFromControlValue(const MixerControl &c, long raw)
{
    if (c.Maximum > kLevelMax)
        return RoundHalfEven(static_cast<double>(raw) * kLevelMax / static_cast<double>(c.Maximum) -
                             static_cast<double>(c.Minimum));
    if (LinearVolume(c))
        return RoundHalfEven(static_cast<double>(raw - c.Minimum) * kLevelMax /
                             static_cast<double>(c.Maximum - c.Minimum));
    // A mute or an empty control returns the raw value unchanged.
    return static_cast<int>(raw);
}

bool Mixer::OpenMixer(int device)
{
    // Closing first empties every slot, so slots whose control is not found stay zero.
    CloseMixer();
    if (device < 0 || device >= m_device.DeviceCount())
        return false;
    if (!m_device.Open(device))
        return false;
    m_open = true;
    // This still returns true when no control is found at all.
    for (const SlotLine &row : kSlotLines)
        GetMixerControl(row.line, row.type, row.slot);
    return true;
}

void Mixer::CloseMixer()
{
    if (m_open)
        m_device.Close();
    m_open = false;
    m_controls.fill(MixerControl{});
}

bool Mixer::HasControl(int slot) const
{
    return m_open && Slot(slot).ControlID != 0;
}

bool Mixer::SetVolume(int slot, int value)
{
    return SetControlValue(Slot(slot), value);
}

int Mixer::GetVolume(int slot) const
{
    return GetControlValue(Slot(slot));
}

bool Mixer::SetMute(int slot, bool on)
{
    // The 1 or 0 goes through ControlValueFromLevel. A mute is not scaled, only clamped to its
    // range.
    return SetControlValue(Slot(slot), on ? 1 : 0);
}

bool Mixer::GetMute(int slot) const
{
    return GetControlValue(Slot(slot)) != 0;
}

bool Mixer::GetMixerControl(MixerLine line, MixerControlType type, int slot)
{
    if (!m_open || slot < 0 || slot >= kMixerSlotCount)
        return false;
    MixerControl control;
    if (!m_device.FindControl(line, type, control))
        return false;
    m_controls[static_cast<size_t>(slot)] = control;
    return true;
}

bool Mixer::SetControlValue(const MixerControl &control, long value)
{
    if (!m_open || control.ControlID == 0)
        return false;
    return m_device.WriteValue(control, ControlValueFromLevel(control, value));
}

int Mixer::GetControlValue(const MixerControl &control) const
{
    long raw = 0;
    // A closed mixer, an empty slot or a failed read gives raw 0. For an empty control that
    // becomes level 0.
    if (!m_open || control.ControlID == 0 || !m_device.ReadValue(control, raw))
        raw = 0;
    return LevelFromControlValue(control, raw);
}

const MixerControl &Mixer::Slot(int slot) const
{
    if (slot < 0 || slot >= kMixerSlotCount)
        return kEmptyControl;
    return m_controls[static_cast<size_t>(slot)];
}

MixerLevels GetVolumeInfo(const Mixer &mixer)
{
    MixerLevels levels;
    levels.MasterMute = mixer.GetMute(kMasterMuteSlot);
    levels.WaveMute = mixer.GetMute(kWaveMuteSlot);
    levels.MasterVolume = mixer.GetVolume(kMasterVolumeSlot);
    levels.WaveVolume = mixer.GetVolume(kWaveVolumeSlot);
    // With a closed mixer the volumes read 0, so the warning shows. Only an open mixer without a
    // wave control has its wave row overridden.
    if (mixer.IsOpen() && !mixer.HasControl(kWaveVolumeSlot)) {
        levels.WaveMissing = true;
        levels.WaveVolume = kLevelMax;
        levels.WaveMute = false;
    }
    return levels;
}

bool SoundOffWarning(const MixerLevels &levels)
{
    return levels.MasterMute || levels.WaveMute || levels.MasterVolume < 1 || levels.WaveVolume < 1;
}

bool ShowMainWindowAtStart(const MixerLevels &levels, bool trayAvailable)
{
    // Either reason alone is enough to show the window at start.
    return SoundOffWarning(levels) || !trayAvailable;
}

} // namespace hall
