// voice.ini: defaults, the forms its values are read in, and writing it back.
#include "announcer/voicesettings.h"

#include "engine/shared/inifile.h"
#include "tests/support/printers.h"
#include "tests/support/testdir.h"

#include <gtest/gtest.h>

using hall::IniFile;
using hall::LoadSettings;
using hall::VoiceSettings;
using hall::VoiceTransport;
using hall::test::TestDir;

// With no voice.ini every setting takes its default, and the path-based ones are built from the
// folder passed as the second argument.
TEST(VoiceSettings, WithoutAFileEverySettingIsItsDefault)
{
    TestDir dir;
    // The file is only named, never written, so LoadSettings reads from a file that does not
    // exist.
    const VoiceSettings s =
        LoadSettings(IniFile(dir.File(QStringLiteral("voice.ini"))), QStringLiteral("/opt/hall"));
    EXPECT_EQ(s.OrvType, VoiceTransport::Network);
    EXPECT_EQ(s.Server, "127.0.0.1");
    EXPECT_EQ(s.Port, 1001);
    EXPECT_EQ(s.Name, "NoName");
    EXPECT_EQ(s.First, "");
    EXPECT_EQ(s.Second, "");
    EXPECT_EQ(s.Third, "");
    EXPECT_FALSE(s.Shortvoice);
    EXPECT_EQ(s.ExSoundTime, 0);
    EXPECT_EQ(s.VoiceType, 1);
    EXPECT_FALSE(s.LeadingZero);
    EXPECT_EQ(s.NumDigits, 4);
    EXPECT_EQ(s.DingDong, 0);
    // Dir is the folder plus "/Sounds"; each note file is Dir, then a language folder (Vietnamese,
    // English, Chinese for slots 1 to 3), then note.wav.
    EXPECT_EQ(s.Dir, QStringLiteral("/opt/hall/Sounds"));
    EXPECT_EQ(s.NoteFile1, QStringLiteral("/opt/hall/Sounds/Vietnamese/note.wav"));
    EXPECT_EQ(s.NoteFile2, QStringLiteral("/opt/hall/Sounds/English/note.wav"));
    EXPECT_EQ(s.NoteFile3, QStringLiteral("/opt/hall/Sounds/Chinese/note.wav"));
    EXPECT_EQ(s.AMstart, "00:00");
    EXPECT_EQ(s.PMend, "00:00");
    // Nothing is written at start.
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("voice.ini"))));
}

// Each case writes its own voice.ini in a fresh folder and checks only the settings its text
// touches.
TEST(VoiceSettings, ValuesInTheirStoredForms)
{
    struct Case
    {
        const char *name;
        QByteArray file;
        std::function<void(const VoiceSettings &)> check;
    };
    // The rules differ by setting: NumDigits 7 and 0 fall back to 4 and halves round to even; a
    // VoiceType with no digits reads as 0 while one too large keeps 1; Port keeps 1001 for 0,
    // negatives, letters and values past 65535, but takes 40000 and the leading 1003 of "1003x",
    // both of which the settings form refuses.
    const Case cases[] = {
        {"msg in capitals is message mode", "[Comm]\nOrvType=MSG\n",
         [](const VoiceSettings &s) { EXPECT_EQ(s.OrvType, VoiceTransport::WindowMessage); }},
        {"any other word is network mode", "[Comm]\nOrvType=tcp\n",
         [](const VoiceSettings &s) { EXPECT_EQ(s.OrvType, VoiceTransport::Network); }},
        {"NumDigits 7 is 4", "[Language]\nNumDigits=7\n",
         [](const VoiceSettings &s) { EXPECT_EQ(s.NumDigits, 4); }},
        {"NumDigits 0 is 4", "[Language]\nNumDigits=0\n",
         [](const VoiceSettings &s) { EXPECT_EQ(s.NumDigits, 4); }},
        {"NumDigits 2.5 is 2 (halves to even)", "[Language]\nNumDigits=2.5\n",
         [](const VoiceSettings &s) { EXPECT_EQ(s.NumDigits, 2); }},
        {"NumDigits 3.5 is 4", "[Language]\nNumDigits=3.5\n",
         [](const VoiceSettings &s) { EXPECT_EQ(s.NumDigits, 4); }},
        {"a VoiceType without a number is 0", "[Language]\nVoiceType=abc\n",
         [](const VoiceSettings &s) { EXPECT_EQ(s.VoiceType, 0); }},
        {"a number that does not fit keeps the default", "[Language]\nVoiceType=99999\n",
         [](const VoiceSettings &s) { EXPECT_EQ(s.VoiceType, 1); }},
        {"Port 0 keeps 1001", "[Client]\nPort=0\n",
         [](const VoiceSettings &s) { EXPECT_EQ(s.Port, 1001); }},
        {"Port -5 keeps 1001", "[Client]\nPort=-5\n",
         [](const VoiceSettings &s) { EXPECT_EQ(s.Port, 1001); }},
        {"Port of letters keeps 1001", "[Client]\nPort=abc\n",
         [](const VoiceSettings &s) { EXPECT_EQ(s.Port, 1001); }},
        {"Port past 65535 keeps 1001", "[Client]\nPort=70000\n",
         [](const VoiceSettings &s) { EXPECT_EQ(s.Port, 1001); }},
        {"Port above 32767 fits a TCP port", "[Client]\nPort=40000\n",
         [](const VoiceSettings &s) { EXPECT_EQ(s.Port, 40000); }},
        {"Port takes the whole number at the start", "[Client]\nPort=1003x\n",
         [](const VoiceSettings &s) { EXPECT_EQ(s.Port, 1003); }},
        {"flags are yes in any case", "[Language]\nShortvoice=YES\nLeadingZero=Yes\n",
         [](const VoiceSettings &s) {
             EXPECT_TRUE(s.Shortvoice);
             EXPECT_TRUE(s.LeadingZero);
         }},
        {"the notice files follow Dir", "[Path]\nDir=/srv/snd\n",
         [](const VoiceSettings &s) {
             // No NoteFile is written, so each follows the Dir from the file rather than the
             // folder passed in.
             EXPECT_EQ(s.NoteFile2, QStringLiteral("/srv/snd/English/note.wav"));
         }},
        {"a notice file written as none names no file", "[Language]\nNoteFile1=none\n",
         [](const VoiceSettings &s) { EXPECT_TRUE(s.NoteFile1.isEmpty()); }},
        {"language slots are kept as written", "[Language]\nFirst=Vietnamese\nSecond=Klingon\n",
         [](const VoiceSettings &s) {
             EXPECT_EQ(s.First, "Vietnamese");
             EXPECT_EQ(s.Second, "Klingon");
             // An absent slot reads as empty, not as a language name.
             EXPECT_EQ(s.Third, "");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestDir dir;
        // dir.Path() is the base, so defaults built from it stay inside the test folder.
        c.check(LoadSettings(IniFile(dir.Write(QStringLiteral("voice.ini"), c.file)), dir.Path()));
    }
}

// Fields are set to values other than their defaults, so the read-back shows each one came from
// the file.
TEST(VoiceSettings, WrittenSettingsReadBackTheSame)
{
    TestDir dir;
    // The file does not exist yet; SaveSettings creates it.
    const IniFile ini(dir.File(QStringLiteral("voice.ini")));
    VoiceSettings s;
    s.OrvType = VoiceTransport::WindowMessage;
    s.Server = "hall-pc";
    s.Port = 1003;
    s.Name = "hall2";
    s.First = "English";
    s.Second = "None";
    s.Third = "Chinese";
    s.Shortvoice = true;
    s.ExSoundTime = 60;
    s.VoiceType = 3;
    s.LeadingZero = true;
    s.NumDigits = 3;
    s.DingDong = 1;
    s.Dir = dir.File(QStringLiteral("Sounds"));
    s.NoteFile1 = QString(); // written "none"
    s.NoteFile2 = QStringLiteral("/x/en.wav");
    s.NoteFile3 = QStringLiteral("/x/cn.wav");
    s.AMstart = "08:00";
    s.AMend = "11:30";
    // Times are plain texts: a seconds part or a PM suffix is stored and read back as written.
    s.PMstart = "13:00:00";
    s.PMend = "05:00:00 PM";
    ASSERT_TRUE(hall::SaveSettings(ini, s));

    QByteArray raw;
    // The raw file texts: the transport as lower-case "msg", an empty note file as "none", a flag
    // as "yes".
    ini.ReadIni("Comm", "OrvType", raw);
    EXPECT_EQ(raw, "msg");
    ini.ReadIni("Language", "NoteFile1", raw);
    EXPECT_EQ(raw, "none");
    ini.ReadIni("Language", "Shortvoice", raw);
    EXPECT_EQ(raw, "yes");

    // A different base folder, so Dir and the note files can match only if they were read from the
    // file.
    const VoiceSettings back = LoadSettings(ini, QStringLiteral("/elsewhere"));
    EXPECT_EQ(back.OrvType, s.OrvType);
    EXPECT_EQ(back.Server, s.Server);
    EXPECT_EQ(back.Port, s.Port);
    EXPECT_EQ(back.Name, s.Name);
    EXPECT_EQ(back.First, s.First);
    EXPECT_EQ(back.Second, s.Second);
    EXPECT_EQ(back.Third, s.Third);
    EXPECT_EQ(back.Shortvoice, s.Shortvoice);
    EXPECT_EQ(back.ExSoundTime, s.ExSoundTime);
    EXPECT_EQ(back.VoiceType, s.VoiceType);
    EXPECT_EQ(back.LeadingZero, s.LeadingZero);
    EXPECT_EQ(back.NumDigits, s.NumDigits);
    EXPECT_EQ(back.DingDong, s.DingDong);
    EXPECT_EQ(back.Dir, s.Dir);
    EXPECT_EQ(back.NoteFile1, s.NoteFile1);
    EXPECT_EQ(back.NoteFile2, s.NoteFile2);
    EXPECT_EQ(back.NoteFile3, s.NoteFile3);
    EXPECT_EQ(back.AMstart, s.AMstart);
    EXPECT_EQ(back.AMend, s.AMend);
    EXPECT_EQ(back.PMstart, s.PMstart);
    EXPECT_EQ(back.PMend, s.PMend);
}
