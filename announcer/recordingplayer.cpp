// The recording player.
#include "announcer/recordingplayer.h"

#include "announcer/callcomposer.h"

namespace hall {

// The single-shot timer stands in for the sound's playing time. Its timeout becomes Finished.
RecordingPlayer::RecordingPlayer(Pace pace, ::QObject *parent) : AudioPlayer(parent), m_pace(pace)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &AudioPlayer::Finished);
}

bool RecordingPlayer::SetSequenceFile(const QString &path)
{
    m_sequence.setFileName(path);
    // Append mode keeps the lines of earlier runs in the file.
    return m_sequence.open(QIODevice::WriteOnly | QIODevice::Append);
}

bool RecordingPlayer::SetWaveFile(const QString &path)
{
    m_wave.setFileName(path);
    m_waveBytes = 0;
    if (!m_wave.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The header is for mono 16-bit audio at kRecordingRate with no data yet. Record rewrites it
    // after each sound.
    return m_wave.write(WaveHeader({1, kRecordingRate, 16}, 0)) > 0;
}

void RecordingPlayer::PlaySound(const QByteArray &label, const WaveData &wave)
{
    // The audio is converted only when a WAV file is open. Otherwise only the step's line is
    // recorded.
    Record(label, m_wave.isOpen() ? ToMono16(wave, kRecordingRate) : QByteArray(), wave.Duration());
}

void RecordingPlayer::PlayPause(std::chrono::milliseconds length)
{
    // The milliseconds times the rate, truncated to whole seconds, gives frames. At a rate of
    // 16000, 250 ms would make 4000 frames.
    const auto frames = static_cast<qsizetype>(
        std::chrono::duration_cast<std::chrono::seconds>(length * kRecordingRate).count());
    // Silence of two zero bytes per frame, matching the 16-bit mono format.
    Record(StepText(PlayStep::Pause(length)),
           m_wave.isOpen() ? QByteArray(frames * 2, '\0') : QByteArray(), length);
}

void RecordingPlayer::Stop()
{
    // Stopping the timer means no Finished comes for the step in progress.
    m_timer.stop();
}

void RecordingPlayer::Record(const QByteArray &step, const QByteArray &mono16,
                             std::chrono::milliseconds length)
{
    m_steps.append(step);
    if (m_sequence.isOpen()) {
        m_sequence.write(step + '\n');
        m_sequence.flush();
    }
    if (m_wave.isOpen() && !mono16.isEmpty()) {
        m_waveBytes += static_cast<quint32>(mono16.size());
        // Writing the header leaves the position at the start, so each sound is appended at the
        // current end.
        m_wave.seek(m_wave.size());
        m_wave.write(mono16);
        // Keep the header true after every sound, so the file is whole at any moment.
        m_wave.seek(0);
        m_wave.write(WaveHeader({1, kRecordingRate, 16}, m_waveBytes));
        m_wave.flush();
    }
    // In Instant pace the timer has zero length, so Finished comes from the event loop and never
    // inside PlaySound.
    m_timer.start(m_pace == Pace::RealTime ? length : std::chrono::milliseconds(0));
}

} // namespace hall
