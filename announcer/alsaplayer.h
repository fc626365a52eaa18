// Sound output through ALSA (which reaches PulseAudio or PipeWire where they run),
// written without blocking: the device's poll descriptors wake the event loop when it takes
// more samples. A machine without a sound device reports it once on standard error, and
// every sound then finishes at once.
#pragma once

#include "announcer/audioplayer.h"

#include <QList>
#include <QTimer>

#include <vector>

struct _snd_pcm;
struct pollfd;
class QSocketNotifier;

namespace hall {

class AlsaPlayer final : public AudioPlayer
{
    Q_OBJECT

public:
    // `device` is the ALSA device name ("default"; "null" takes everything at once).
    explicit AlsaPlayer(QByteArray device = "default", ::QObject *parent = nullptr);
    ~AlsaPlayer() override;
    AlsaPlayer(const AlsaPlayer &) = delete;
    AlsaPlayer &operator=(const AlsaPlayer &) = delete;

    void PlaySound(const QByteArray &label, const WaveData &wave) override;
    void PlayPause(std::chrono::milliseconds length) override;
    void Stop() override;

private:
    bool Open(const WaveFormat &format);
    void OnDeviceReady();
    void WriteSome();
    void WaitForLastSamples();
    void Close();
    void Fail(const QByteArray &what, int error);
    void OnTimer();

    QByteArray m_device;
    _snd_pcm *m_pcm = nullptr;
    std::vector<pollfd> m_fds;
    QList<QSocketNotifier *> m_notifiers;
    WaveData m_wave;
    qsizetype m_offset = 0;
    // The end of a pause, of the samples still in the device, or of a sound that hangs.
    QTimer m_timer;
    bool m_reported = false;
};

} // namespace hall
