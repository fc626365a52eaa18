// The main program's command line: the words the hall has always given it ("delay=<n>",
// "noroam", the autostart's "/minimize"), read anywhere in the line, and the words that
// let tests run the program side by side (their own ports, window names and shared
// base), which are taken out before the line is read. `--version` as the first word never
// gets here: the program's entry answers it (engine/shared/programentry.h).
//
// "--no-start-pauses" starts the program at the speed of its work: no splash wait and none
// of the fixed pauses of the units' initialisation (InitPauses). It is for a hall whose units
// are emulated (tests, a bench, a training PC): real units need those pauses to restart and
// set their clocks, so a hall never runs with it.
#pragma once

#include "engine/queue/clienttable.h"
#include "engine/shared/voicelink.h"
#include "mainapp/datafolder.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace hall {

// The main window's caption, and the name of the window channel by which a second start
// finds the first.
inline constexpr char kMainWindowTitle[] = "Zel-Queue Management System";

struct OrvinCommandLine
{
    bool NoStartPauses = false; // --no-start-pauses: see above
    // Every other word, joined by blanks: the command line the start routine reads
    // "delay=" and "noroam" in.
    QString Line;
    uint16_t ClientPort = kClientServerPort;                       // --client-port <n>
    uint16_t VoicePort = kVoiceServerPort;                         // --voice-port <n>
    QString InstanceTitle = QString::fromLatin1(kMainWindowTitle); // --instance <title>
    // --announcer-window <title>, --announcer-message-window <title>: the announcer's two
    // window names; given, they are passed on to the announcer it starts.
    QString AnnouncerWindow = QString::fromLatin1(kSonvikWindowTitle);
    QString AnnouncerMessageWindow = QString::fromLatin1(kVoiceMessageWindow);
    QStringList AnnouncerArguments; // --announcer-arg <word>, repeated
    QString SharedDataBase = QString::fromLatin1(kSharedDataBase); // --shared-base <folder>
};

// False with the reason in `error` when an override word lacks its value or a port is not
// a number from 1 to 65535 (0 for any free port). `arguments` starts with the program's
// own name.
bool ParseOrvinCommandLine(const QStringList &arguments, OrvinCommandLine &out, QString &error);

// The start delay of "delay=" in whole seconds: the leading number of the text after it, to
// the end of the line, halves to the even number; 0 without the word or a number that
// does not fit.
int16_t StartDelaySeconds(const QString &line);
// "noroam" anywhere in the line, in this case only.
bool HasNoRoam(const QString &line);

// The arguments the announcer is started with: none, as it has always been started, unless
// the command line named its windows or gave it words.
QStringList AnnouncerArguments(const OrvinCommandLine &cmd);

} // namespace hall
