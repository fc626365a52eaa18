// ALSA playback driven by the event loop.
#include "announcer/alsaplayer.h"

#include <QSocketNotifier>

#include <alsa/asoundlib.h>
#include <poll.h>

namespace hall {
namespace {

// The device's own buffer, in microseconds: short enough that a quit is heard at once.
constexpr unsigned kLatencyUs = 200'000;
// A sound that has not ended this long after its length is ended by force.
constexpr std::chrono::milliseconds kHangMargin{2000};
// Slack after the device says its last samples are played.
constexpr std::chrono::milliseconds kDrainSlack{20};

// ALSA writes its own diagnostics to standard error; the announcer reports once itself.
void QuietAlsa(const char *, int, const char *, int, const char *, ...) {}

snd_pcm_format_t PcmFormat(const WaveFormat &format)
{
    return format.bitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
}

} // namespace

AlsaPlayer::AlsaPlayer(QByteArray device, ::QObject *parent)
    : AudioPlayer(parent), m_device(std::move(device))
{
    snd_lib_error_set_handler(&QuietAlsa);
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &AlsaPlayer::OnTimer);
}

AlsaPlayer::~AlsaPlayer()
{
    Close();
}

void AlsaPlayer::PlaySound(const QByteArray &, const WaveData &wave)
{
    Stop();
    m_wave = wave;
    m_offset = 0;
    if (!Open(wave.format)) {
        // Nothing to wait for: the next sound comes from the event loop.
        m_timer.start(0);
        return;
    }
    m_timer.start(wave.Duration() + kHangMargin);
    WriteSome();
}

void AlsaPlayer::PlayPause(std::chrono::milliseconds length)
{
    Stop();
    m_timer.start(length);
}

void AlsaPlayer::Stop()
{
    m_timer.stop();
    Close();
}

bool AlsaPlayer::Open(const WaveFormat &format)
{
    int error =
        snd_pcm_open(&m_pcm, m_device.constData(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (error < 0) {
        m_pcm = nullptr;
        Fail("cannot open sound device " + m_device, error);
        return false;
    }
    error = snd_pcm_set_params(m_pcm, PcmFormat(format), SND_PCM_ACCESS_RW_INTERLEAVED,
                               format.channels, format.sampleRate, 1, kLatencyUs);
    const int count = error < 0 ? error : snd_pcm_poll_descriptors_count(m_pcm);
    if (count <= 0) {
        Fail("cannot set up sound device " + m_device, count < 0 ? count : -EINVAL);
        Close();
        return false;
    }
    m_fds.resize(static_cast<size_t>(count));
    snd_pcm_poll_descriptors(m_pcm, m_fds.data(), static_cast<unsigned>(count));
    for (const pollfd &fd : m_fds) {
        const auto type = (fd.events & POLLOUT) ? QSocketNotifier::Write : QSocketNotifier::Read;
        auto *notifier = new QSocketNotifier(fd.fd, type, this);
        connect(notifier, &QSocketNotifier::activated, this, &AlsaPlayer::OnDeviceReady);
        m_notifiers.append(notifier);
    }
    return true;
}

void AlsaPlayer::OnDeviceReady()
{
    if (!m_pcm)
        return;
    for (pollfd &fd : m_fds)
        fd.revents = 0;
    poll(m_fds.data(), m_fds.size(), 0);
    unsigned short revents = 0;
    snd_pcm_poll_descriptors_revents(m_pcm, m_fds.data(), static_cast<unsigned>(m_fds.size()),
                                     &revents);
    if (revents & (POLLOUT | POLLERR))
        WriteSome();
}

void AlsaPlayer::WriteSome()
{
    const int frameBytes = m_wave.format.FrameBytes();
    while (m_offset < m_wave.pcm.size()) {
        const auto frames =
            static_cast<snd_pcm_uframes_t>((m_wave.pcm.size() - m_offset) / frameBytes);
        snd_pcm_sframes_t written =
            snd_pcm_writei(m_pcm, m_wave.pcm.constData() + m_offset, frames);
        if (written == -EAGAIN)
            return; // the device wakes us when it takes more
        if (written < 0) {
            // An underrun or a suspend: recover once and go on; anything else ends the sound.
            const int recovered = snd_pcm_recover(m_pcm, static_cast<int>(written), 1);
            if (recovered < 0) {
                Fail("sound output failed on " + m_device, recovered);
                Close();
                m_timer.start(0);
                return;
            }
            continue;
        }
        m_offset += written * frameBytes;
    }
    WaitForLastSamples();
}

void AlsaPlayer::WaitForLastSamples()
{
    for (QSocketNotifier *notifier : std::as_const(m_notifiers))
        notifier->setEnabled(false);
    // A sound shorter than the device's buffer has not started yet.
    if (snd_pcm_state(m_pcm) == SND_PCM_STATE_PREPARED)
        snd_pcm_start(m_pcm);
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(m_pcm, &delay) < 0 || delay < 0)
        delay = 0;
    m_timer.start(std::chrono::milliseconds(delay * 1000 / m_wave.format.sampleRate) + kDrainSlack);
}

void AlsaPlayer::Close()
{
    qDeleteAll(m_notifiers);
    m_notifiers.clear();
    m_fds.clear();
    if (m_pcm) {
        snd_pcm_drop(m_pcm);
        snd_pcm_close(m_pcm);
        m_pcm = nullptr;
    }
}

void AlsaPlayer::Fail(const QByteArray &what, int error)
{
    // One line for the run: a machine without sound would otherwise report every clip.
    if (m_reported)
        return;
    m_reported = true;
    ReportProblem(what + ": " + snd_strerror(error) + "; calls go on without sound");
}

void AlsaPlayer::OnTimer()
{
    Close();
    emit Finished();
}

} // namespace hall
