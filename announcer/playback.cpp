// Walking a list of steps through the player.
#include "announcer/playback.h"

#include "announcer/audioplayer.h"
#include "announcer/wavedata.h"
#include "engine/shared/filenames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace hall {
namespace {

// A Custom voice or notice file larger than this is not a spoken clip; it is skipped
// rather than read whole.
constexpr qint64 kMaxSoundFileBytes = 64 * 1024 * 1024;

} // namespace

QByteArray BuiltInClip(int clipId)
{
    QFile clip(QStringLiteral(":/sonvik/clips/%1.wav").arg(clipId));
    return clip.open(QIODevice::ReadOnly) ? clip.readAll() : QByteArray();
}

QString FindSoundFile(const QString &path)
{
    if (QFileInfo::exists(path))
        return path;
    const QFileInfo file(path);
    const QFileInfo folder(file.path());
    const QString foundFolder = FindFileNoCase(folder.path(), folder.fileName());
    return FindFileNoCase(foundFolder, file.fileName());
}

PlaybackRunner::PlaybackRunner(AudioPlayer &player, ::QObject *parent)
    : ::QObject(parent), m_player(player)
{
    connect(&m_player, &AudioPlayer::Finished, this, [this] {
        if (m_busy)
            Next();
    });
}

void PlaybackRunner::Play(PlayList steps)
{
    Stop();
    m_steps = std::move(steps);
    m_next = 0;
    m_busy = true;
    // From the event loop, so that Done never comes before Play has returned.
    QTimer::singleShot(0, this, [this, run = ++m_run] {
        if (m_busy && run == m_run)
            Next();
    });
}

void PlaybackRunner::Stop()
{
    if (!m_busy)
        return;
    m_busy = false;
    ++m_run;
    m_player.Stop();
}

void PlaybackRunner::Next()
{
    while (m_next < m_steps.size()) {
        const PlayStep &step = m_steps[m_next++];
        if (step.kind == PlayStep::Kind::Pause) {
            m_player.PlayPause(step.pause);
            return;
        }
        QByteArray label;
        WaveData wave;
        if (Load(step, label, wave)) {
            m_player.PlaySound(label, wave);
            return;
        }
    }
    m_busy = false;
    emit Done();
}

bool PlaybackRunner::Load(const PlayStep &step, QByteArray &label, WaveData &wave) const
{
    QByteArray bytes;
    if (step.kind == PlayStep::Kind::Clip) {
        bytes = BuiltInClip(step.clipId);
        label = QByteArray::number(step.clipId);
    } else {
        const QString path = FindSoundFile(step.path);
        const QFileInfo info(path);
        QFile file(path);
        // Only a plain file: a device or a pipe named here could be read without end.
        if (!info.isFile() || info.size() > kMaxSoundFileBytes || !file.open(QIODevice::ReadOnly))
            return false;
        bytes = file.readAll();
        label = QFile::encodeName(path);
    }
    if (bytes.isEmpty())
        return false;
    QByteArray error;
    if (!ParseWave(bytes, wave, &error)) {
        ReportProblem(label + " is not a sound it can play (" + error + ")");
        return false;
    }
    return true;
}

} // namespace hall
