// How a call is spoken: the chain of clips, files and pauses for a batch of calls in each
// language slot, and the notice files. Pure logic over the settings: which clip, which
// file, in which order. Whether a clip or file exists is the player's concern (playback.h).
#pragma once

#include "announcer/voicesettings.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <vector>

namespace hall {

struct PlayStep
{
    enum class Kind : uint8_t { Clip, File, Pause };

    Kind kind = Kind::Clip;
    int clipId = 0; // Clip: the built-in clip (group + 1) x 100 + n
    QString path;   // File: below the sound folder, as the program spells it
    std::chrono::milliseconds pause{0};

    static PlayStep Clip(int id) { return {Kind::Clip, id, {}, {}}; }
    static PlayStep File(QString path) { return {Kind::File, 0, std::move(path), {}}; }
    static PlayStep Pause(std::chrono::milliseconds ms) { return {Kind::Pause, 0, {}, ms}; }

    friend bool operator==(const PlayStep &, const PlayStep &) = default;
};
using PlayList = std::vector<PlayStep>;

// Clip groups: 0..2 the Vietnamese built-in voices (digits 0..9, counter phrases from
// n = 10, the phrase before the ticket n = 99), 3 English (digits, 98 before the counter,
// 99 before the ticket), 4 the chimes (n = 1, 2).
inline constexpr int kEnglishGroup = 3;
inline constexpr int kChimeGroup = 4;
inline constexpr int kPhraseBeforeTicket = 99;
inline constexpr int kPhraseBeforeCounter = 98;
inline constexpr int kFirstCounterPhrase = 10; // n of counter 1
constexpr int ClipId(int group, int n)
{
    return (group + 1) * 100 + n;
}
// The counters that have a phrase of their own in Vietnamese group g (0..2); 0 otherwise.
int CounterPhraseCount(int group);

// The pause after each language, and between the calls of one batch.
inline constexpr std::chrono::milliseconds kPauseAfterLanguage{300};
inline constexpr std::chrono::milliseconds kPauseBetweenCalls{700};

// Ticket and counter lists are texts of 4-character groups; group i is read as the
// hexadecimal digits at its start (none gives 0) and taken as an unsigned 16-bit number.
int CallCount(const QByteArray &list);
uint16_t CallNumber(const QByteArray &list, int i);

// One run of the scheduler for a batch: the chime, then the three language slots.
PlayList ComposeCall(const VoiceSettings &settings, const QByteArray &tickets,
                     const QByteArray &counters);
// One language slot ("Vietnamese", "English", "Chinese"; anything else speaks nothing and
// has no pause).
PlayList AnnounceInLanguage(const VoiceSettings &settings, const QByteArray &language,
                            const QByteArray &tickets, const QByteArray &counters);
// The notice pass: the notice file of each slot that names a language.
PlayList NoticeSounds(const VoiceSettings &settings);

// How a step is written down by the recording player: the clip id ("501"), the file path,
// or "pause 0.3".
QByteArray StepText(const PlayStep &step);

} // namespace hall
