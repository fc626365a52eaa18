// The order of clips, files and pauses for a call in each language and voice.
#include "announcer/callcomposer.h"

#include "engine/shared/convert.h"

#include <QFile>

#include <algorithm>

namespace hall {
namespace {

// Each call takes this many characters in a ticket or counter list.
constexpr int kCallCodeDigits = 4;

// The Vietnamese built-in voice of VoiceType, or -1 for the Custom voice and for values
// that name no voice (those speak nothing in Vietnamese).
int BuiltInGroup(int16_t voiceType)
{
    // For example, 1 names group 1, while 3 or −1 give −1.
    return voiceType >= 0 && voiceType <= 2 ? voiceType : -1;
}

QByteArray Digits(uint16_t number)
{
    return QByteArray::number(number);
}

// Zero clips or files for the digits `number` lacks up to NumDigits, when LeadingZero is on.
int MissingZeros(const VoiceSettings &s, uint16_t number, bool leadingZero)
{
    if (!leadingZero)
        return 0;
    // With NumDigits 4, the number 42 needs 2 zeros. The number 12345 needs none, because the max
    // keeps the result from going negative.
    return std::max(0, static_cast<int>(s.NumDigits) - static_cast<int>(Digits(number).size()));
}

QString FileIn(const VoiceSettings &s, const char *folder, const QString &name)
{
    // The result is Dir, the folder and the name joined by "/", with no check that the file
    // exists.
    return s.Dir + QLatin1Char('/') + QLatin1String(folder) + QLatin1Char('/') + name;
}

void SpeakResourceDigitsPadded(PlayList &out, const VoiceSettings &s, int group, uint16_t number,
                               bool leadingZero)
{
    // Group 1, number 7, NumDigits 3 and LeadingZero on give clips 200, 200 and 207.
    for (int k = MissingZeros(s, number, leadingZero); k > 0; --k)
        out.push_back(PlayStep::Clip(ClipId(group, 0)));
    for (char digit : Digits(number))
        out.push_back(PlayStep::Clip(ClipId(group, digit - '0')));
}

void SpeakResourceDigits(PlayList &out, int group, uint16_t number)
{
    for (char digit : Digits(number))
        out.push_back(PlayStep::Clip(ClipId(group, digit - '0')));
}

// Only a counter that has a phrase in the group is spoken: the phrase number of any other
// would name a digit or the phrase before the ticket.
void PlayCounterPhrase(PlayList &out, int group, uint16_t counter)
{
    // In group 0 (33 phrases), counter 5 is clip ClipId(0, 14) = 114. Counters 0 and 34 add
    // nothing.
    if (counter >= 1 && counter <= CounterPhraseCount(group))
        out.push_back(PlayStep::Clip(ClipId(group, counter + kFirstCounterPhrase - 1)));
}

QString VietnameseDigitFileName(char digit)
{
    static const char *const names[] = {"khong.wav", "mot.wav", "hai.wav", "ba.wav",  "bon.wav",
                                        "nam.wav",   "sau.wav", "bay.wav", "tam.wav", "chin.wav"};
    // Digits yields only '0'..'9', so the index is always within the ten names.
    return QLatin1String(names[digit - '0']);
}

QString DigitFileName(char digit)
{
    return QLatin1Char(digit) + QStringLiteral(".wav");
}

void SpeakFileDigitsPadded(PlayList &out, const VoiceSettings &s, uint16_t number, bool leadingZero,
                           const char *folder)
{
    for (int k = MissingZeros(s, number, leadingZero); k > 0; --k)
        out.push_back(PlayStep::File(FileIn(s, folder, QStringLiteral("0.wav"))));
    for (char digit : Digits(number))
        out.push_back(PlayStep::File(FileIn(s, folder, DigitFileName(digit))));
}

void AnnounceVietnamese(PlayList &out, const VoiceSettings &s, const QByteArray &tickets,
                        const QByteArray &counters)
{
    if (s.VoiceType == kCustomVoice) {
        for (int i = 0; i < CallCount(tickets); ++i) {
            if (i > 0)
                out.push_back(PlayStep::Pause(kPauseBetweenCalls));
            const uint16_t ticket = CallNumber(tickets, i);
            // The first call of a batch uses the "l" files, and every later call uses the "s"
            // files.
            out.push_back(PlayStep::File(
                FileIn(s, "vietnamese", QLatin1String(i == 0 ? "numberl.wav" : "numbers.wav"))));
            for (int k = MissingZeros(s, ticket, s.LeadingZero); k > 0; --k)
                out.push_back(PlayStep::File(FileIn(s, "vietnamese", QStringLiteral("khong.wav"))));
            for (char digit : Digits(ticket))
                out.push_back(
                    PlayStep::File(FileIn(s, "vietnamese", VietnameseDigitFileName(digit))));
            out.push_back(PlayStep::File(
                FileIn(s, "vietnamese", QLatin1String(i == 0 ? "counterl.wav" : "counters.wav"))));
            // The counter is one file named from its decimal value, e.g. counter 12 plays
            // "Q12.wav", and it gets no zero padding.
            out.push_back(
                PlayStep::File(FileIn(s, "vietnamese",
                                      QLatin1Char('Q') + QString::number(CallNumber(counters, i)) +
                                          QStringLiteral(".wav"))));
        }
        return;
    }
    const int group = BuiltInGroup(s.VoiceType);
    // A VoiceType that is neither Custom nor 0..2 adds no steps here, but the slot still gets its
    // trailing pause in AnnounceInLanguage.
    if (group < 0)
        return;
    // A built-in voice speaks one call per run: the lists hold one number each.
    const auto ticket = static_cast<uint16_t>(LeadingHex(tickets.left(kCallCodeDigits)));
    const auto counter = static_cast<uint16_t>(LeadingHex(counters.left(kCallCodeDigits)));
    // The built-in order is the ticket phrase (n = 99), the padded ticket digits and the counter
    // phrase. There is no phrase before the counter. Ticket text "002A" reads as hex 42 and is
    // spoken as the digits 4 and 2.
    out.push_back(PlayStep::Clip(ClipId(group, kPhraseBeforeTicket)));
    SpeakResourceDigitsPadded(out, s, group, ticket, s.LeadingZero);
    PlayCounterPhrase(out, group, counter);
}

// English and Chinese from files: per call the phrase before the ticket, the ticket's
// digits, the phrase before the counter and its digits. `phrases` and `digits` are the
// folders as the program has always spelt them (found in any case).
void AnnounceFromFiles(PlayList &out, const VoiceSettings &s, const QByteArray &tickets,
                       const QByteArray &counters, const char *phrases, const char *digits)
{
    for (int i = 0; i < CallCount(tickets); ++i) {
        if (i > 0)
            out.push_back(PlayStep::Pause(kPauseBetweenCalls));
        out.push_back(PlayStep::File(FileIn(s, phrases, QStringLiteral("number.wav"))));
        SpeakFileDigitsPadded(out, s, CallNumber(tickets, i), s.LeadingZero, digits);
        out.push_back(PlayStep::File(FileIn(s, phrases, QStringLiteral("counter.wav"))));
        // Only the ticket is padded with zeros; the counter passes false, so counter 3 is always
        // the single file "3.wav".
        SpeakFileDigitsPadded(out, s, CallNumber(counters, i), false, digits);
    }
}

void AnnounceEnglish(PlayList &out, const VoiceSettings &s, const QByteArray &tickets,
                     const QByteArray &counters)
{
    if (s.VoiceType == kCustomVoice) {
        AnnounceFromFiles(out, s, tickets, counters, "English", "English");
        return;
    }
    // Every built-in voice speaks English from the English clips.
    for (int i = 0; i < CallCount(tickets); ++i) {
        if (i > 0)
            out.push_back(PlayStep::Pause(kPauseBetweenCalls));
        // The built-in English voice has a phrase before the counter (98), unlike the Vietnamese
        // voices. Its counter is spoken digit by digit with no padding.
        out.push_back(PlayStep::Clip(ClipId(kEnglishGroup, kPhraseBeforeTicket)));
        SpeakResourceDigitsPadded(out, s, kEnglishGroup, CallNumber(tickets, i), s.LeadingZero);
        out.push_back(PlayStep::Clip(ClipId(kEnglishGroup, kPhraseBeforeCounter)));
        SpeakResourceDigits(out, kEnglishGroup, CallNumber(counters, i));
    }
}

// Chinese has no built-in voice: it always speaks from its files.
void AnnounceChinese(PlayList &out, const VoiceSettings &s, const QByteArray &tickets,
                     const QByteArray &counters)
{
    // The phrase folder and the digit folder differ in case here.
    AnnounceFromFiles(out, s, tickets, counters, "chinese", "Chinese");
}

QString NoticeFileFor(const VoiceSettings &s, const QByteArray &language)
{
    if (language == "Vietnamese")
        return s.NoteFile1;
    if (language == "English")
        return s.NoteFile2;
    if (language == "Chinese")
        return s.NoteFile3;
    return {};
}

} // namespace

int CounterPhraseCount(int group)
{
    // Groups outside 0..2 have no counter phrases, so PlayCounterPhrase speaks nothing for them.
    static constexpr int counts[] = {33, 31, 30};
    return group >= 0 && group <= 2 ? counts[group] : 0;
}

int CallCount(const QByteArray &list)
{
    int16_t count = 0;
    // The length is divided by 4 and rounded to a whole count: 8 characters give 2 calls and an
    // empty list gives 0.
    RoundToInt16(static_cast<double>(list.size()) / kCallCodeDigits, count);
    return count;
}

uint16_t CallNumber(const QByteArray &list, int i)
{
    // For "00120005" with i = 1, this reads "0005" and returns 5. An i past the end gives an empty
    // slice and so 0.
    return static_cast<uint16_t>(LeadingHex(list.mid(i * kCallCodeDigits, kCallCodeDigits)));
}

PlayList ComposeCall(const VoiceSettings &settings, const QByteArray &tickets,
                     const QByteArray &counters)
{
    PlayList out;
    // DingDong 0 plays chime clip 501 and DingDong 1 plays clip 502. Any other value plays no
    // chime.
    if (settings.DingDong == 0 || settings.DingDong == 1)
        out.push_back(PlayStep::Clip(ClipId(kChimeGroup, settings.DingDong + 1)));
    // The slots are spoken in the order First, Second, Third. Each one appends its own steps and
    // its trailing pause.
    for (const QByteArray *language : {&settings.First, &settings.Second, &settings.Third}) {
        const PlayList steps = AnnounceInLanguage(settings, *language, tickets, counters);
        out.insert(out.end(), steps.begin(), steps.end());
    }
    return out;
}

PlayList AnnounceInLanguage(const VoiceSettings &settings, const QByteArray &language,
                            const QByteArray &tickets, const QByteArray &counters)
{
    PlayList out;
    if (language == "Vietnamese")
        AnnounceVietnamese(out, settings, tickets, counters);
    else if (language == "English")
        AnnounceEnglish(out, settings, tickets, counters);
    else if (language == "Chinese")
        AnnounceChinese(out, settings, tickets, counters);
    else
        return out;
    // The pause follows any known language, even when it added no steps, such as a Vietnamese slot
    // with a voice that is neither Custom nor built in.
    out.push_back(PlayStep::Pause(kPauseAfterLanguage));
    return out;
}

PlayList NoticeSounds(const VoiceSettings &settings)
{
    PlayList out;
    for (const QByteArray *language : {&settings.First, &settings.Second, &settings.Third}) {
        // A slot naming another unknown language or an empty notice file is also skipped, since
        // NoticeFileFor gives an empty path for it.
        if (*language == "None")
            continue;
        const QString path = NoticeFileFor(settings, *language);
        if (!path.isEmpty())
            out.push_back(PlayStep::File(path));
    }
    return out;
}

QByteArray StepText(const PlayStep &step)
{
    switch (step.kind) {
    case PlayStep::Kind::Clip:
        return QByteArray::number(step.clipId);
    case PlayStep::Kind::File:
        return QFile::encodeName(step.path);
    case PlayStep::Kind::Pause:
        // A 300 ms pause is written as "pause 0.3" through its value in seconds.
        return "pause " + QByteArray::number(std::chrono::duration<double>(step.pause).count());
    }
    return {};
}

} // namespace hall
