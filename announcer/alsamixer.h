// The sound device's mixer through ALSA's simple mixer interface: the lines of the
// announcer's table are the elements "Master" (speakers), "PCM" (wave output), "Line",
// "Mic", "Synth", "CD" and "Aux"; a volume is the element's playback volume, a mute the
// inverse of its playback switch. ALSA's own messages on standard error are silenced.
#pragma once

#include "announcer/mixer.h"

#include <QByteArray>

#include <vector>

struct _snd_mixer;
struct _snd_mixer_elem;

namespace hall {

// The control device of a playback device: "hw:1" for "hw:1,0" and "plughw:1,0"; any
// other name ("default", "pulse") is its own.
QByteArray MixerNameForPcm(const QByteArray &pcm);

class AlsaMixerDevice final : public MixerDevice
{
public:
    // `pcm` is the announcer's playback device; its mixer is device 0, the only one.
    explicit AlsaMixerDevice(QByteArray pcm = "default");
    ~AlsaMixerDevice() override;
    AlsaMixerDevice(const AlsaMixerDevice &) = delete;
    AlsaMixerDevice &operator=(const AlsaMixerDevice &) = delete;

    int DeviceCount() const override { return 1; }
    bool Open(int device) override;
    void Close() override;
    bool FindControl(MixerLine line, MixerControlType type, MixerControl &control) override;
    bool WriteValue(const MixerControl &control, long value) override;
    bool ReadValue(const MixerControl &control, long &value) const override;

private:
    _snd_mixer_elem *Element(const MixerControl &control) const;

    QByteArray m_name;
    _snd_mixer *m_mixer = nullptr;
    // ControlID n is element n − 1 here.
    std::vector<_snd_mixer_elem *> m_elements;
};

} // namespace hall
