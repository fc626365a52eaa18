// The voice link between the main program and its announcers, as both sides name it: the
// TCP port of the voice server, the letters of its messages, the two window names of the
// announcer, and the commands of the voice window message. Constants only.
#pragma once

#include <cstdint>

namespace hall {

// The main program's voice server listens here; an announcer that is to reach it holds
// this in voice.ini [Client] Port.
inline constexpr uint16_t kVoiceServerPort = 1003;
// How many voice clients the server keeps at a time.
inline constexpr int kVoiceClientSlots = 32;

// Message letters (each message ends with "||").
inline constexpr char kVoiceRegister = 'A';   // client: "A" + 2 hex digits + name
inline constexpr char kVoiceRegistered = 'a'; // server: "a" + the name as registered
inline constexpr char kVoiceAnnounce = 'b';   // server: "b" + 4 hex ticket + 4 hex counter + P/N
inline constexpr char kVoiceClosing = 'z';    // server: the main program ends

// The name under which the announcer of the counters that use the common announcer
// registers.
inline constexpr char kLocalVoicerName[] = "local";

// The announcer's two windows, as local window channels (windowchannel.h): its main
// window, which other programs find and ask to close, and its hidden message window,
// which takes the voice window message.
inline constexpr char kSonvikWindowTitle[] = "Sonvik";
inline constexpr char kVoiceMessageWindow[] = "ZEL_SONVIK";

// wParam of the voice window message: 1 queues the call lParam = ticket x 65536 + counter
// number; 2 asks the announcer to end at its next scheduler tick.
inline constexpr int32_t kVoiceCmdAnnounce = 1;
inline constexpr int32_t kVoiceCmdQuit = 2;

} // namespace hall
