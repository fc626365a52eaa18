// Where the announcer's sounds go: one sound or one pause at a time, asynchronously, so
// the program's thread keeps serving its sockets and timer while a call plays. The real
// output is AlsaPlayer; tests use RecordingPlayer.
#pragma once

#include "announcer/wavedata.h"

#include <QByteArray>
#include <QObject>

#include <chrono>

namespace hall {

class AudioPlayer : public ::QObject
{
    Q_OBJECT

public:
    using ::QObject::QObject;

    // Starts playing `wave`. Finished follows from the event loop once it has played, also
    // when it could not be played (a sound that fails never stops the announcer). `label`
    // names the sound (its clip id or file) for the recording player.
    virtual void PlaySound(const QByteArray &label, const WaveData &wave) = 0;
    // A pause of `length` (silence); Finished follows when it is over.
    virtual void PlayPause(std::chrono::milliseconds length) = 0;
    // Ends the present sound or pause at once; no Finished follows for it.
    virtual void Stop() = 0;

signals:
    void Finished();
};

// One line on standard error, the announcer's only report (it keeps no log file).
void ReportProblem(const QByteArray &line);

} // namespace hall
