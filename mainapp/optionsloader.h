// The option loader of the main program: Corsys.ini into SystemOptions, the announcer
// transport from voice.ini, and the option lines of the start-up log. Reads only; every
// writer of these keys is a window of its own.
#pragma once

#include "engine/shared/systemoptions.h"

#include <functional>

namespace hall {

class IniFile;

// Fills `options` from `corsys` (every member starts from its default, and a key that is
// absent or empty keeps it), sets VoiceMode from `voice`, runs `loadSqlLogin` (the
// database login settings have their own loader; empty runs nothing), then writes the
// option lines to the log. A value that cannot be read as its key's form, or does not fit
// its variable, keeps the default and is logged by the key's name.
void LoadSystemOptions(const IniFile &corsys, const IniFile &voice, SystemOptions &options,
                       const std::function<void()> &loadSqlLogin = {});

// voice.ini [Comm] OrvType: "msg" the window message, "net" the network, in any case;
// anything else, or no key, leaves the transport undecided.
VoiceTransport ReadVoiceType(const IniFile &voice);

// The option lines of the start-up log, as LoadSystemOptions writes them after the reads.
void LogSystemOptions(const SystemOptions &options);

} // namespace hall
