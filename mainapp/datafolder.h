// Where the main program keeps what it writes: the data folder. Normally the program
// folder; with "noroam" on the command line, a folder shared by every user of the machine,
// created and filled from the program folder on first use.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace hall {

// The machine-wide folder of the shared data folder, and the path below it.
inline constexpr char kSharedDataBase[] = "/var/lib";
inline constexpr char kSharedDataSubPath[] = "Pelmora/Zel-Orv";

// The data folder for "noroam": `base`/Pelmora/Zel-Orv. When it does not exist yet it is
// created (readable by its owner only) with its Data and Log folders, and filled with
// copies of the program folder's Data files, Corsys.ini, voice.ini and Corbase.mdb (found
// whatever their case; a missing one is skipped). An existing folder is used as it is,
// even empty, when this user owns it and no one else may write to it; otherwise, or when
// the folder cannot be created, the program folder is the data folder.
// What could not be done is added to `problems` as log lines: the log itself lives in the
// data folder, so the caller writes them once it has one.
QString SetupDataFolder(const QString &programFolder, QList<QByteArray> &problems,
                        const QString &base = QString::fromLatin1(kSharedDataBase));

// The two settings files of a data folder, found whatever their case; the canonical
// spelling when they do not exist yet.
QString CorsysIniPath(const QString &dataPath);
QString VoiceIniPath(const QString &dataPath);

} // namespace hall
