// The audio mixer as the announcer sees it: a table of 21 control slots filled from the
// mixer's lines when it opens, volumes as 0..100, mute switches, and the rule that warns
// when the sound is off. The mixer itself is a MixerDevice (ALSA in the program, a fake in
// tests). Nothing here shows anything: results go back to the window.
#pragma once

#include <array>
#include <cstdint>

namespace hall {

// The lines of the mixer that the table names: the speakers (master) output and the
// sources mixed into it.
enum class MixerLine { Speakers, Line, Microphone, Synthesizer, CompactDisc, WaveOut, Auxiliary };
enum class MixerControlType { Volume, Mute };

// One control as the mixer described it. A slot that was never filled is all zero.
struct MixerControl
{
    uint32_t ControlID = 0; // the device's own number for it; 0 in an empty slot
    MixerControlType Type = MixerControlType::Volume;
    long Minimum = 0;
    long Maximum = 0;
};

// The mixer beneath the table: finds a line's control and reads and writes its value.
class MixerDevice
{
public:
    virtual ~MixerDevice() = default;
    // How many mixer devices the machine offers.
    virtual int DeviceCount() const = 0;
    virtual bool Open(int device) = 0;
    virtual void Close() = 0;
    // The first control of that type on that line; false when the line or control is
    // missing. The ControlID given is never 0.
    virtual bool FindControl(MixerLine line, MixerControlType type, MixerControl &control) = 0;
    // The control's value for one channel (a volume raw, a mute 1 when muted).
    virtual bool WriteValue(const MixerControl &control, long value) = 0;
    virtual bool ReadValue(const MixerControl &control, long &value) const = 0;
};

inline constexpr int kMixerSlotCount = 21;
// The slots of the control table that the announcer uses.
inline constexpr int kMasterVolumeSlot = 0;
inline constexpr int kWaveVolumeSlot = 5;
inline constexpr int kMasterMuteSlot = 7;
inline constexpr int kWaveMuteSlot = 12;

// The raw value SetControlValue writes for `value`: a control whose range passes 100 (the
// classic 0..65535) takes value × (maximum / 100, remainder dropped); a smaller volume
// range (ALSA's 0..31, 0..87) takes the percentage linearly, halves to even, where the
// classic rule would make 50 full volume on 0..31; a mute takes the value as it is. The
// result is held inside the control's range.
long ControlValueFromLevel(const MixerControl &control, long value);
// The level GetControlValue gives for a raw value: value × 100 / maximum − minimum, halves
// to even, for a range past 100; a smaller volume range back linearly to 0..100; a mute
// (or an empty control) as it is.
int LevelFromControlValue(const MixerControl &control, long raw);

class Mixer
{
public:
    // `device` must outlive the mixer.
    explicit Mixer(MixerDevice &device) : m_device(device) {}
    ~Mixer() { CloseMixer(); }
    Mixer(const Mixer &) = delete;
    Mixer &operator=(const Mixer &) = delete;

    // Opens mixer device `device` and fills the 14 slots of the lines and controls it has;
    // false when there is no such device or it will not open, every slot then empty.
    bool OpenMixer(int device);
    void CloseMixer();
    bool IsOpen() const { return m_open; }
    // Whether the slot holds a control of the open mixer.
    bool HasControl(int slot) const;

    // 0..100 from or to a volume slot. An empty slot reads 0 and takes nothing.
    bool SetVolume(int slot, int value);
    int GetVolume(int slot) const;
    bool SetMute(int slot, bool on);
    bool GetMute(int slot) const;

    // The three steps the others are built on.
    bool GetMixerControl(MixerLine line, MixerControlType type, int slot);
    bool SetControlValue(const MixerControl &control, long value);
    int GetControlValue(const MixerControl &control) const;

    const std::array<MixerControl, kMixerSlotCount> &MixerControls() const { return m_controls; }

private:
    const MixerControl &Slot(int slot) const;

    MixerDevice &m_device;
    std::array<MixerControl, kMixerSlotCount> m_controls{};
    bool m_open = false;
};

// The panel's levels: MasterVolume and WaveVolume 0..100, MasterMute and WaveMute.
struct MixerLevels
{
    int MasterVolume = 0;
    int WaveVolume = 0;
    bool MasterMute = false;
    bool WaveMute = false;
    // The open mixer has no wave volume (PulseAudio and PipeWire offer only "Master"): the
    // wave row cannot be used and counts as full and unmuted, so only the master warns.
    bool WaveMissing = false;
};

// GetVolumeInfo: the four levels from slots 7, 12, 0 and 5.
MixerLevels GetVolumeInfo(const Mixer &mixer);

// The warning of the panel and the tray: a mute is on, or a volume is below 1.
bool SoundOffWarning(const MixerLevels &levels);

// The main window shows at start when the sound is off, or when the desktop has no
// notification area for the announcer's icon (it would have no way to be reached).
bool ShowMainWindowAtStart(const MixerLevels &levels, bool trayAvailable);

} // namespace hall
