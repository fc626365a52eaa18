// ALSA's simple mixer as the announcer's mixer device.
#include "announcer/alsamixer.h"

#include <QList>

#include <alsa/asoundlib.h>

namespace hall {
namespace {

// ALSA writes its own diagnostics to standard error; a mixer that will not open is the
// panel's warning, not a message.
void QuietAlsa(const char *, int, const char *, int, const char *, ...) {}

// Maps each table line to the simple-element name looked up at index 0. A value outside the
// enumeration falls through to the empty name.
const char *ElementName(MixerLine line)
{
    switch (line) {
    case MixerLine::Speakers:
        return "Master";
    case MixerLine::Line:
        return "Line";
    case MixerLine::Microphone:
        return "Mic";
    case MixerLine::Synthesizer:
        return "Synth";
    case MixerLine::CompactDisc:
        return "CD";
    case MixerLine::WaveOut:
        return "PCM";
    case MixerLine::Auxiliary:
        return "Aux";
    }
    return "";
}

// A volume or mute is written to every channel and read from the first, as one value.
constexpr snd_mixer_selem_channel_id_t kFirstChannel = SND_MIXER_SCHN_FRONT_LEFT;

} // namespace

// "plughw:1,0" loses its 7-character prefix, keeps the "1" before the first comma and becomes
// "hw:1". "hw:2", which has no comma, stays "hw:2". A name with neither prefix is returned
// unchanged.
QByteArray MixerNameForPcm(const QByteArray &pcm)
{
    for (const char *prefix : {"hw:", "plughw:"}) {
        if (pcm.startsWith(prefix))
            return "hw:" + pcm.mid(qstrlen(prefix)).split(',').constFirst();
    }
    return pcm;
}

AlsaMixerDevice::AlsaMixerDevice(QByteArray pcm) : m_name(MixerNameForPcm(pcm))
{
    // The handler is library-wide in ALSA, so it covers every mixer and playback handle the
    // program opens.
    snd_lib_error_set_handler(&QuietAlsa);
}

AlsaMixerDevice::~AlsaMixerDevice()
{
    Close();
}

bool AlsaMixerDevice::Open(int device)
{
    // Reopening first drops the old handle and every ControlID handed out, so IDs start again at
    // 1.
    Close();
    // Only device 0 exists, in line with DeviceCount.
    if (device != 0)
        return false;
    if (snd_mixer_open(&m_mixer, 0) < 0) {
        // This resets the handle to null, so Close and Element never act on a handle that failed
        // to open.
        m_mixer = nullptr;
        return false;
    }
    // Attach binds the control device named m_name, register enables simple-element lookup, and
    // load reads the elements. Any failing step releases the half-built handle through Close.
    if (snd_mixer_attach(m_mixer, m_name.constData()) < 0 ||
        snd_mixer_selem_register(m_mixer, nullptr, nullptr) < 0 || snd_mixer_load(m_mixer) < 0) {
        Close();
        return false;
    }
    return true;
}

void AlsaMixerDevice::Close()
{
    if (m_mixer)
        snd_mixer_close(m_mixer);
    m_mixer = nullptr;
    m_elements.clear();
}

bool AlsaMixerDevice::FindControl(MixerLine line, MixerControlType type, MixerControl &control)
{
    if (!m_mixer)
        return false;
    snd_mixer_selem_id_t *id = nullptr;
    snd_mixer_selem_id_alloca(&id);
    snd_mixer_selem_id_set_index(id, 0);
    snd_mixer_selem_id_set_name(id, ElementName(line));
    snd_mixer_elem_t *elem = snd_mixer_find_selem(m_mixer, id);
    if (!elem)
        return false;
    long minimum = 0;
    // A mute keeps the 0..1 range set here. A volume replaces it with the element's own playback
    // range.
    long maximum = 1;
    if (type == MixerControlType::Volume) {
        if (!snd_mixer_selem_has_playback_volume(elem) ||
            snd_mixer_selem_get_playback_volume_range(elem, &minimum, &maximum) < 0)
            return false;
    } else if (!snd_mixer_selem_has_playback_switch(elem)) {
        return false;
    }
    // IDs are 1-based positions in m_elements: the first control found gets 1. Finding the same
    // element again adds a second ID for it.
    m_elements.push_back(elem);
    control.ControlID = static_cast<uint32_t>(m_elements.size());
    control.Type = type;
    control.Minimum = minimum;
    control.Maximum = maximum;
    return true;
}

bool AlsaMixerDevice::WriteValue(const MixerControl &control, long value)
{
    snd_mixer_elem_t *elem = Element(control);
    if (!elem)
        return false;
    if (control.Type == MixerControlType::Volume)
        return snd_mixer_selem_set_playback_volume_all(elem, value) >= 0;
    // The switch is on when the sound passes: a mute of 1 turns it off.
    return snd_mixer_selem_set_playback_switch_all(elem, value ? 0 : 1) >= 0;
}

bool AlsaMixerDevice::ReadValue(const MixerControl &control, long &value) const
{
    snd_mixer_elem_t *elem = Element(control);
    if (!elem)
        return false;
    if (control.Type == MixerControlType::Volume)
        return snd_mixer_selem_get_playback_volume(elem, kFirstChannel, &value) >= 0;
    int on = 1;
    if (snd_mixer_selem_get_playback_switch(elem, kFirstChannel, &on) < 0)
        return false;
    value = on ? 0 : 1;
    return true;
}

snd_mixer_elem_t *AlsaMixerDevice::Element(const MixerControl &control) const
{
    // ID 0 is never handed out, and an ID beyond the list, as after a Close, gives no element. The
    // write or read then fails.
    if (!m_mixer || control.ControlID == 0 || control.ControlID > m_elements.size())
        return nullptr;
    return m_elements[control.ControlID - 1];
}

} // namespace hall
