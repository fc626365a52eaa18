// Sonvik's command line. The main program starts it without arguments; the words here let
// tests run it side by side with their own settings file, window titles and a recording
// player, and let an installation choose the sound device. `--version` as the first word
// never gets here: the program's entry answers it (engine/shared/programentry.h).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace hall {

struct SonvikCommandLine
{
    QString IniPath;       // --ini <file>: settings file; empty: voice.ini of the program folder
    QString WindowTitle;   // --window <title>: the main window's title ("Sonvik")
    QString MessageWindow; // --message-window <title>: the message window ("ZEL_SONVIK")
    QString RecordFile;    // --record <file>: record the sounds instead of playing them
    QString RecordWave;    // --record-wave <file>: also write the recorded audio as WAV
    bool RecordRealTime = false; // --record-real-time: each recorded sound takes its length
    QByteArray AudioDevice;      // --audio-device <name>: the ALSA device ("default")
};

// False with the reason in `error` for a word it does not know. `arguments` starts with the
// program's own name.
bool ParseSonvikCommandLine(const QStringList &arguments, SonvikCommandLine &out, QString &error);

} // namespace hall
