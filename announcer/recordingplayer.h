// A player that plays nothing and writes down what it was given: the sequence of sounds
// (clip ids, file paths) and pauses, kept in memory and, when asked, appended line by line
// to a file; and, when asked, the composed audio as one WAV file (16-bit mono, 22050 Hz).
// It takes no time per sound, or each sound's own length (to test what happens during one).
#pragma once

#include "announcer/audioplayer.h"

#include <QFile>
#include <QList>
#include <QTimer>

namespace hall {

class RecordingPlayer final : public AudioPlayer
{
    Q_OBJECT

public:
    enum class Pace { Instant, RealTime };

    explicit RecordingPlayer(Pace pace = Pace::Instant, ::QObject *parent = nullptr);

    // Appends each step as one line ("501", a file's path, "pause 0.3"). False when the
    // file cannot be opened.
    bool SetSequenceFile(const QString &path);
    // Writes everything played to this WAV file, silence for the pauses. False when the
    // file cannot be created.
    bool SetWaveFile(const QString &path);

    const QList<QByteArray> &Steps() const { return m_steps; }
    void ClearSteps() { m_steps.clear(); }

    void PlaySound(const QByteArray &label, const WaveData &wave) override;
    void PlayPause(std::chrono::milliseconds length) override;
    void Stop() override;

private:
    void Record(const QByteArray &step, const QByteArray &mono16, std::chrono::milliseconds length);

    Pace m_pace;
    QList<QByteArray> m_steps;
    QFile m_sequence;
    QFile m_wave;
    quint32 m_waveBytes = 0;
    QTimer m_timer;
};

// The format of the recorded WAV file.
inline constexpr uint32_t kRecordingRate = 22050;

} // namespace hall
