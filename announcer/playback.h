// Plays a list of steps through the player, one after the other: built-in clips from the
// program's resources, files from the sound folder (found whatever the case of their
// folder and name), pauses. A clip or file that is missing or no WAVE is skipped, so a call
// goes on without it. Done follows, from the event loop, when the last step has played.
#pragma once

#include "announcer/callcomposer.h"

#include <QObject>

namespace hall {

class AudioPlayer;
struct WaveData;

// The built-in clip with that id as a WAVE file image; empty when there is none.
QByteArray BuiltInClip(int clipId);

// The path of a file whose last two names (folder and file) may differ in case from what is
// on disk; the path as given when nothing matches.
QString FindSoundFile(const QString &path);

class PlaybackRunner : public ::QObject
{
    Q_OBJECT

public:
    // `player` must outlive the runner.
    explicit PlaybackRunner(AudioPlayer &player, ::QObject *parent = nullptr);

    // Starts playing `steps`; anything still playing is stopped first.
    void Play(PlayList steps);
    // Stops at once; no Done follows.
    void Stop();
    bool Busy() const { return m_busy; }

signals:
    void Done();

private:
    void Next();
    bool Load(const PlayStep &step, QByteArray &label, WaveData &wave) const;

    AudioPlayer &m_player;
    PlayList m_steps;
    size_t m_next = 0;
    bool m_busy = false;
    unsigned m_run = 0; // counts Play and Stop, so a start meant for an earlier run is ignored
};

} // namespace hall
