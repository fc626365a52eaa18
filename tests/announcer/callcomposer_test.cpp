// Which clips, files and pauses a call is spoken with, per language and voice.
#include "announcer/callcomposer.h"

#include "tests/support/printers.h"

#include <QList>
#include <QStringList>

#include <gtest/gtest.h>

using hall::ComposeCall;
using hall::PlayList;
using hall::PlayStep;
using hall::VoiceSettings;
using namespace std::chrono_literals;

namespace {

// The steps as the recording player writes them, joined: "501 299 200 ... pause 0.3".
QByteArray Text(const PlayList &steps)
{
    QList<QByteArray> words;
    for (const PlayStep &step : steps)
        words.append(hall::StepText(step));
    return words.join(' ');
}

// A built-in voice, with the third slot always "None". By the expectations below VoiceType 0
// speaks 1xx clips, 1 speaks 2xx and 2 speaks 3xx.
VoiceSettings BuiltIn(int16_t voiceType, QByteArray first, QByteArray second = "None")
{
    VoiceSettings s;
    s.VoiceType = voiceType;
    s.First = std::move(first);
    s.Second = std::move(second);
    s.Third = "None";
    return s;
}

// The Custom voice speaks from wave files under /snd, one folder per language, and LeadingZero
// pads its ticket numbers as in the built-in voices.
VoiceSettings Custom(QByteArray first, bool leadingZero = false)
{
    VoiceSettings s;
    s.VoiceType = hall::kCustomVoice;
    s.Dir = QStringLiteral("/snd");
    s.First = std::move(first);
    s.LeadingZero = leadingZero;
    return s;
}

} // namespace

TEST(CallComposer, BuiltInVoicesInVietnameseAndEnglish)
{
    struct Case
    {
        const char *name;
        VoiceSettings settings;
        QByteArray ticket;
        QByteArray counter;
        QByteArray expected;
    };
    // Voice type 1 with Vietnamese then English. NumDigits keeps its default, which pads 57 to
    // 0057 in the worked example.
    VoiceSettings leading = BuiltIn(1, "Vietnamese", "English");
    leading.LeadingZero = true;
    // NumDigits 2 with leading zeros: ticket 0x7B = 123 already has three digits, so no zero is
    // added.
    VoiceSettings twoDigits = BuiltIn(0, "Vietnamese");
    twoDigits.LeadingZero = true;
    twoDigits.NumDigits = 2;
    // DingDong 1 gives chime 502 instead of 501, and DingDong 2 (noChime) gives no chime at all.
    VoiceSettings chime2 = BuiltIn(2, "English");
    chime2.DingDong = 1;
    VoiceSettings noChime = BuiltIn(0, "Vietnamese");
    noChime.DingDong = 2;
    // In these expectations counter n is phrase 109 + n in voice type 0 (1 gives 110, 33 gives
    // 142) and 209 + n in voice type 1 (3 gives 212, 31 gives 240). The clips 199, 299 and 399
    // come before the ticket digits. English says 499, the digits as 4xx, then 498 and the counter
    // digit by digit.
    const Case cases[] = {
        // The worked example: ticket 57 at counter 3, voice 2, leading zeros to 4 digits.
        {"ticket 57 at counter 3", leading, "0039", "0003",
         "501 299 200 200 205 207 212 pause 0.3 499 400 400 405 407 498 403 pause 0.3"},
        {"no leading zeros", BuiltIn(0, "Vietnamese"), "0007", "0001", "501 199 107 110 pause 0.3"},
        {"a number as long as NumDigits has no zero", twoDigits, "007B", "0021",
         "501 199 101 102 103 142 pause 0.3"},
        {"second chime, English counter digit by digit", chime2, "000C", "0021",
         "502 499 401 402 498 403 403 pause 0.3"},
        {"ticket numbers are unsigned", BuiltIn(0, "Vietnamese"), "FFFF", "0001",
         "501 199 106 105 105 103 105 110 pause 0.3"},
        // A counter without a phrase of its own in the voice is not spoken (phrase ids of
        // counter 0 and 90 would be a digit and the phrase before the ticket).
        {"counter 0", BuiltIn(0, "Vietnamese"), "0005", "0000", "501 199 105 pause 0.3"},
        {"counter 34 in voice 1", BuiltIn(0, "Vietnamese"), "0005", "0022",
         "501 199 105 pause 0.3"},
        {"counter 33 in voice 1", BuiltIn(0, "Vietnamese"), "0005", "0021",
         "501 199 105 142 pause 0.3"},
        {"counter 31 in voice 2", BuiltIn(1, "Vietnamese"), "0005", "001F",
         "501 299 205 240 pause 0.3"},
        {"counter 31 in voice 3", BuiltIn(2, "Vietnamese"), "0005", "001F",
         "501 399 305 pause 0.3"},
        {"counter 90", BuiltIn(0, "Vietnamese"), "0005", "005A", "501 199 105 pause 0.3"},
        // A voice type or chime that names nothing is silent in Vietnamese; English speaks.
        {"voice type 4", BuiltIn(4, "Vietnamese", "English"), "0005", "0002",
         "501 pause 0.3 499 405 498 402 pause 0.3"},
        {"voice type -1", BuiltIn(-1, "Vietnamese"), "0005", "0002", "501 pause 0.3"},
        {"chime 2", noChime, "0005", "0002", "199 105 111 pause 0.3"},
        {"hex digits stop at a wrong character", BuiltIn(0, "Vietnamese"), "1G00", "0002",
         "501 199 101 111 pause 0.3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Ticket and counter are four hex digits each: "0039" is 57, and "FFFF" is 65535, spoken
        // as 6 5 5 3 5 (106 105 105 103 105). "1G00" stops at G and is read as 1.
        EXPECT_EQ(Text(ComposeCall(c.settings, c.ticket, c.counter)), c.expected);
    }
}

TEST(CallComposer, SlotsThatNameNoLanguageSpeakNothingAndHaveNoPause)
{
    // Matching is exact. Lowercase "vietnamese" names no language, like the empty word, "None" and
    // "French", so only the chime 501 is left, with no pause after it.
    const QByteArray words[] = {"", "None", "vietnamese", "French"};
    for (const QByteArray &slot : words) {
        SCOPED_TRACE(slot.constData());
        VoiceSettings s = BuiltIn(1, slot, slot);
        s.Third = slot;
        EXPECT_EQ(Text(ComposeCall(s, "0005", "0002")), "501");
    }
}

TEST(CallComposer, CustomVoiceBatchInVietnamese)
{
    // The first call of a batch has its own opening and counter files.
    const PlayList steps =
        hall::AnnounceInLanguage(Custom("Vietnamese", true), "Vietnamese", "00050011", "0003000C");
    // Ticket "00050011" holds two calls, 5 and 0x11 = 17, and counter "0003000C" holds 3 and 12,
    // paired by position.
    const char *const files[] = {"vietnamese/numberl.wav", "vietnamese/khong.wav",
                                 "vietnamese/khong.wav",   "vietnamese/khong.wav",
                                 "vietnamese/nam.wav",     "vietnamese/counterl.wav",
                                 "vietnamese/Q3.wav",      "",
                                 "vietnamese/numbers.wav", "vietnamese/khong.wav",
                                 "vietnamese/khong.wav",   "vietnamese/mot.wav",
                                 "vietnamese/bay.wav",     "vietnamese/counters.wav",
                                 "vietnamese/Q12.wav",     ""};
    ASSERT_EQ(steps.size(), std::size(files));
    // Leading zeros pad each ticket to four digit files, so 0005 gives three khong.wav and then
    // nam.wav. The first call uses numberl.wav and counterl.wav and the later one numbers.wav and
    // counters.wav. Each counter is a single file (Q3, Q12).
    for (size_t i = 0; i < std::size(files); ++i) {
        SCOPED_TRACE(i);
        // An empty name marks a pause: entry 7 separates the two calls and lasts 700 ms, and the
        // last entry ends the batch with 300 ms.
        if (*files[i] == '\0')
            EXPECT_EQ(steps[i], PlayStep::Pause(i == 7 ? 700ms : 300ms));
        else
            EXPECT_EQ(steps[i], PlayStep::File(QStringLiteral("/snd/") + QLatin1String(files[i])));
    }
}

TEST(CallComposer, CustomVoiceBatchInEnglishAndChinese)
{
    // Chinese has no built-in voice: it speaks from its files whatever the voice type.
    VoiceSettings s = Custom("English");
    s.Second = "Chinese";
    s.VoiceType = 1;
    // Voice type 1 is a built-in type, yet Chinese still comes from files. Without leading zeros,
    // 0x0A = 10 is spoken as 1.wav then 0.wav.
    const QByteArray chinese = Text(hall::AnnounceInLanguage(s, "Chinese", "0005000A", "00020003"));
    EXPECT_EQ(chinese, "/snd/chinese/number.wav /snd/Chinese/5.wav /snd/chinese/counter.wav "
                       "/snd/Chinese/2.wav pause 0.7 /snd/chinese/number.wav /snd/Chinese/1.wav "
                       "/snd/Chinese/0.wav /snd/chinese/counter.wav /snd/Chinese/3.wav pause 0.3");

    // Back to the Custom voice with NumDigits 2. Each single-digit ticket gets one leading 0.wav,
    // and three calls give two 0.7 s pauses and one closing 0.3 s pause.
    s.VoiceType = hall::kCustomVoice;
    s.LeadingZero = true;
    s.NumDigits = 2;
    const QByteArray english =
        Text(hall::AnnounceInLanguage(s, "English", "000500060007", "000100020003"));
    EXPECT_EQ(english, "/snd/English/number.wav /snd/English/0.wav /snd/English/5.wav "
                       "/snd/English/counter.wav /snd/English/1.wav pause 0.7 "
                       "/snd/English/number.wav /snd/English/0.wav /snd/English/6.wav "
                       "/snd/English/counter.wav /snd/English/2.wav pause 0.7 "
                       "/snd/English/number.wav /snd/English/0.wav /snd/English/7.wav "
                       "/snd/English/counter.wav /snd/English/3.wav pause 0.3");
}

TEST(CallComposer, ListsOfFourCharacterGroups)
{
    // CallCount divides the length by four and rounds. "000" is three quarters of a group, hence
    // 1, and nine characters give 2.25, hence 2.
    EXPECT_EQ(hall::CallCount(""), 0);
    EXPECT_EQ(hall::CallCount("00"), 0); // half a group rounds to even
    EXPECT_EQ(hall::CallCount("000"), 1);
    EXPECT_EQ(hall::CallCount("000100020"), 2);
    // CallNumber reads the group at a zero-based index as hex: index 1 of "000C001A" is 0x1A = 26.
    EXPECT_EQ(hall::CallNumber("000C001A", 1), 26);
    EXPECT_EQ(hall::CallNumber("000C", 1), 0); // past the end
}

TEST(CallComposer, NoticeFilesOfTheSlotsThatNameALanguage)
{
    // NoteFile1 serves Vietnamese, NoteFile2 English and NoteFile3 Chinese. The files come out in
    // slot order, so English in the first slot plays before Vietnamese in the third.
    VoiceSettings s;
    s.NoteFile1 = QStringLiteral("/n/vi.wav");
    s.NoteFile2 = QStringLiteral("/n/en.wav");
    s.NoteFile3 = QString();
    s.First = "English";
    s.Second = "None";
    s.Third = "Vietnamese";
    EXPECT_EQ(Text(hall::NoticeSounds(s)), "/n/en.wav /n/vi.wav");
    s.First = "Chinese"; // its notice file is empty: nothing
    s.Third = "Other";
    EXPECT_EQ(Text(hall::NoticeSounds(s)), "");
}
