// The option loader of the main programs and the configuration program: Corsys.ini into
// SystemOptions, the announcer transport from voice.ini, and the option lines of the
// start-up log. Each program reads its own set of keys (OptionKeySet), in one order. Reads
// only; every writer of these keys is a window of its own.
#pragma once

#include "engine/shared/programprofile.h"
#include "engine/shared/systemoptions.h"

#include <QByteArray>

#include <functional>

namespace hall {

class IniFile;

// Fills `options` from the keys of `keys` in `corsys` (every member starts from its
// default, and a key that is absent or empty keeps it), sets VoiceMode from `voice`, runs
// `loadSqlLogin` (the database login settings have their own loader; empty runs nothing),
// writes `versionLine` (when not empty), then the option lines to the log. A value that cannot be
// read as its key's form, or does not fit its variable, keeps the default and is logged by the
// key's name. The configuration program's set leaves out the keys of the running queue
// (FinishNoNext, OnePassForwardAndRoute, HubPrinterDirect, PriorityWeight, PrinterType,
// SVRPriority) and [Setup] Psd, which nothing there uses, and reads [options] FromToval
// and [Setup] TestCode.
// The later build's set is the main program's without [options] MsgDelay, with
// [System] MainStyle and ShutdownLCD at its end.
void LoadSystemOptions(const IniFile &corsys, const IniFile &voice, SystemOptions &options,
                       OptionKeySet keys, const std::function<void()> &loadSqlLogin = {},
                       const QByteArray &versionLine = {});

// The version line of the start-up log: "Orvin=" + the version's major, minor and
// revision as plain decimal numbers + "-build" + the last blank-separated word of the
// file description (the whole description when it has no blank): "6.10.8" and "Zel Queue
// Management System, build 6" give "Orvin=6.10.8-build6".
QByteArray VersionLogLine(const QByteArray &version, const QByteArray &description);

// voice.ini [Comm] OrvType: "msg" the window message, "net" the network, in any case;
// anything else, or no key, leaves the transport undecided.
VoiceTransport ReadVoiceType(const IniFile &voice);

// The option lines of the start-up log, as LoadSystemOptions writes them after the reads.
void LogSystemOptions(const SystemOptions &options, OptionKeySet keys);

} // namespace hall
