// The settings window's load and the checks and order of its "&OK", without the window.
#include "announcer/settingsform.h"

#include "tests/support/printers.h"

#include <gtest/gtest.h>

using hall::SettingsForm;
using hall::SettingsRefusal;
using hall::VoiceSettings;
using hall::VoiceTransport;

// SettingsFormFrom turns each list setting into a selection index; the cases show which values
// keep their number and which have no place in their list.
TEST(SettingsForm, ListsOutsideTheirRangeLoadWithoutSelection)
{
    VoiceSettings s;
    s.OrvType = VoiceTransport::WindowMessage;
    s.VoiceType = 3;
    s.DingDong = 1;
    s.NumDigits = 2;
    SettingsForm f = hall::SettingsFormFrom(s);
    // The window-message transport is the first entry of its list, index 0.
    EXPECT_EQ(f.OrvType, 0);
    EXPECT_EQ(f.VoiceType, 3);
    EXPECT_EQ(f.DingDong, 1);
    // NumDigits 2 is shown as list index 1.
    EXPECT_EQ(f.Digits, 1);

    s.VoiceType = 4;
    s.DingDong = -1;
    f = hall::SettingsFormFrom(s);
    // VoiceType 4 and DingDong -1 have no entry, so their lists load with -1, nothing selected,
    // rather than a clamped choice.
    EXPECT_EQ(f.VoiceType, -1);
    EXPECT_EQ(f.DingDong, -1);
}

TEST(SettingsForm, NumbersAreCheckedBeforeAnythingChanges)
{
    // Each row pairs the typed port and notice time with the expected refusal; the stored values
    // are read only when the row has none. The rows accept a port between 1 and 32767 after
    // rounding, so 0.4 and -5 fail, and a notice time between 0 and 32767.
    const struct
    {
        const char *port;
        const char *noticeTime;
        SettingsRefusal refusal;
        uint16_t storedPort;
        int16_t storedTime;
    } cases[] = {
        {"1003", "0", SettingsRefusal::None, 1003, 0},
        {" 1003.5 ", "2.5", SettingsRefusal::None, 1004, 2}, // halves to even
        {"32767", "32767", SettingsRefusal::None, 32767, 32767},
        {"1", "60", SettingsRefusal::None, 1, 60},
        {"abc", "0", SettingsRefusal::Port, 0, 0},
        {"40000", "0", SettingsRefusal::Port, 0, 0},
        {"32768", "0", SettingsRefusal::Port, 0, 0},
        {"0", "0", SettingsRefusal::Port, 0, 0},
        {"0.4", "0", SettingsRefusal::Port, 0, 0},
        {"-5", "0", SettingsRefusal::Port, 0, 0},
        {"", "0", SettingsRefusal::Port, 0, 0},
        {"1003x", "0", SettingsRefusal::Port, 0, 0},
        {"1003", "-1", SettingsRefusal::NoticeSoundTime, 0, 0},
        {"1003", "32768", SettingsRefusal::NoticeSoundTime, 0, 0},
        {"1003", "ten", SettingsRefusal::NoticeSoundTime, 0, 0},
    };
    // Port 999 and ExSoundTime 7 differ from every row's stored values, so an untouched setting is
    // told apart from a written one.
    VoiceSettings before;
    before.Port = 999;
    before.ExSoundTime = 7;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.port) + " / " + c.noticeTime);
        SettingsForm f = hall::SettingsFormFrom(before);
        f.Port = QString::fromLatin1(c.port);
        f.NoticeSoundTime = QString::fromLatin1(c.noticeTime);
        // Server is changed in every row, so a refused row also shows that no other field is
        // written: the numbers are checked before anything is copied.
        f.Server = QStringLiteral("changed");
        VoiceSettings s = before;
        EXPECT_EQ(hall::ApplySettingsForm(f, s), c.refusal);
        if (c.refusal == SettingsRefusal::None) {
            EXPECT_EQ(s.Port, c.storedPort);
            EXPECT_EQ(s.ExSoundTime, c.storedTime);
            EXPECT_EQ(s.Server, "changed");
        } else {
            // Every refusal has a message text for the window.
            EXPECT_FALSE(hall::SettingsRefusalText(c.refusal).isEmpty());
            EXPECT_EQ(s.Port, 999);
            EXPECT_EQ(s.ExSoundTime, 7);
            EXPECT_EQ(s.Server, "127.0.0.1") << "a refusal changes nothing";
        }
    }
}

TEST(SettingsForm, ListsWithoutSelectionKeepTheirSettingsAndTextsAreStoredAsTyped)
{
    VoiceSettings s;
    s.Name = "hall\xe9"; // bytes the window never shows come back unchanged
    s.VoiceType = 2;
    s.DingDong = 1;
    s.NumDigits = 3;
    SettingsForm f = hall::SettingsFormFrom(s);
    // -1 stands for a list with nothing selected; the settings behind all three lists must stay as
    // they were.
    f.VoiceType = -1;
    f.DingDong = -1;
    f.Digits = -1;
    // The language slots take the texts as typed, with no change of case, and an empty entry
    // stores an empty text.
    f.Languages = {QStringLiteral("english"), QString(), QStringLiteral("None")};
    // The fourth notice time is the PM end; it is not checked as a time.
    f.NoticeTimes[3] = QStringLiteral("not a time");
    f.NoteFiles[0].clear();
    ASSERT_EQ(hall::ApplySettingsForm(f, s), SettingsRefusal::None);
    EXPECT_EQ(s.VoiceType, 2);
    EXPECT_EQ(s.DingDong, 1);
    EXPECT_EQ(s.NumDigits, 3);
    EXPECT_EQ(s.Name, "hall\xe9");
    EXPECT_EQ(s.First, "english");
    EXPECT_EQ(s.Second, "");
    EXPECT_EQ(s.PMend, "not a time");
    EXPECT_TRUE(s.NoteFile1.isEmpty());
}
