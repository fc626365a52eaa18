// The options window's rules without the window: the boxes filled from memory, the checks
// of OK, and the save into memory and Corsys.ini read back by the start-up loader.
#include "setup/queueoptions.h"

#include "engine/shared/inifile.h"
#include "engine/shared/optionsloader.h"
#include "engine/shared/systemoptions.h"
#include "tests/setup/corsysfixture.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

using hall::IniFile;
using hall::OptionsForm;
using hall::OptionsRefusal;
using hall::SystemOptions;

namespace {

using QueueOptions = hall::test::CorsysFixture;

// Every box changed from the defaults.
OptionsForm Changed()
{
    OptionsForm f;
    f.ActiveClients = true;
    f.SoftKeyDelay = true;
    f.PassNoNext = false;
    f.TransferNoNext = false;
    f.FinishNoNext = true;
    f.SVRPriority = false;
    // Each text needs a conversion: "07" becomes 7, "2.5" becomes 2, "5x" becomes 5 and "abc"
    // becomes 0, as SaveChangesMemoryAtOnce… expects. "6:5" is stored as "060500".
    f.WakeupTime = "07";
    f.KeyDelayTime = "2.5";
    f.MaxTxFail = "5x";
    f.MaxSilentTime = "abc";
    f.MultiTicketSeries = true;
    f.DisplayType = 1;
    f.MainDisplayType = 1;
    f.InfoNumLine = "5";
    f.ResetNew = true;
    f.ResetAt = "6:5";
    return f;
}

} // namespace

TEST_F(QueueOptions, TheBoxesShowTheOptionsInMemory)
{
    SystemOptions o;
    o.ResetAt = "073000";
    o.MaxSilentTime = 300;
    o.DisplayType = 1;
    o.MainDisplayType = 5; // set by hand: no entry in the list
    // The stored "073000" is shown with colons. Fields left unset show their defaults (wakeup 15,
    // three info lines, PassNoNext on), and a main display type that has no entry in the list
    // shows as -1.
    const OptionsForm f = hall::OptionsFormFrom(o);
    EXPECT_EQ(f.ResetAt, "07:30:00");
    EXPECT_EQ(f.MaxSilentTime, "300");
    EXPECT_EQ(f.WakeupTime, "15");
    EXPECT_EQ(f.InfoNumLine, "3");
    EXPECT_EQ(f.DisplayType, 1);
    EXPECT_EQ(f.MainDisplayType, -1);
    EXPECT_TRUE(f.PassNoNext);
    EXPECT_FALSE(f.FinishNoNext);
}

TEST_F(QueueOptions, OkRefusesATimeItCannotReadAndANumberOutOfItsRange)
{
    struct Case
    {
        const char *name;
        void (*change)(OptionsForm &);
        OptionsRefusal refusal;
    };
    // Each case starts from the default form and changes one box. A time without seconds or with
    // PM is read, and a number box that holds no number counts as 0. A value outside -32768..32767
    // is refused by naming its box: 1e4 = 10000 fits, while 1e9, -1e9, 9e9 and 4e4 do not.
    const Case cases[] = {
        {"6:5", [](OptionsForm &f) { f.ResetAt = "6:5"; }, OptionsRefusal::None},
        {"7:30 PM", [](OptionsForm &f) { f.ResetAt = "7:30 PM"; }, OptionsRefusal::None},
        {"At: empty", [](OptionsForm &f) { f.ResetAt = ""; }, OptionsRefusal::ResetAt},
        {"At: 25:00", [](OptionsForm &f) { f.ResetAt = "25:00"; }, OptionsRefusal::ResetAt},
        {"At: words", [](OptionsForm &f) { f.ResetAt = "noon"; }, OptionsRefusal::ResetAt},
        {"no number is 0", [](OptionsForm &f) { f.MaxTxFail = "x"; }, OptionsRefusal::None},
        {"1e4 fits", [](OptionsForm &f) { f.MaxSilentTime = "1e4"; }, OptionsRefusal::None},
        {"1e9 does not", [](OptionsForm &f) { f.MaxSilentTime = "1e9"; },
         OptionsRefusal::MaxSilentTime},
        {"-1e9 either", [](OptionsForm &f) { f.WakeupTime = "-1e9"; }, OptionsRefusal::WakeupTime},
        {"key delay", [](OptionsForm &f) { f.KeyDelayTime = "9e9"; }, OptionsRefusal::KeyDelayTime},
        {"max tx fail", [](OptionsForm &f) { f.MaxTxFail = "4e4"; }, OptionsRefusal::MaxTxFail},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh form for every case, so a refusal can only come from that case's one change.
        OptionsForm f = hall::OptionsFormFrom(SystemOptions());
        c.change(f);
        EXPECT_EQ(hall::CheckOptionsForm(f), c.refusal);
    }
    EXPECT_EQ(hall::OptionsRefusalText(OptionsRefusal::MaxSilentTime),
              QStringLiteral("Restart idle COM Time must be a number from -32768 to 32767."));
}

TEST_F(QueueOptions, SaveChangesMemoryAtOnceAndWritesTheKeysInPlaceInOrder)
{
    // The existing file uses CRLF lines and a key with odd case and spaces, " MAXSILENTTIME = 90",
    // to check that a key is rewritten where it stands, matched regardless of case.
    m_dir.Write(QStringLiteral("Corsys.ini"),
                "[System]\r\nInfoNumLine=3\r\n"
                "[options]\r\nMaxTxFail=3\r\n MAXSILENTTIME = 90\r\n");
    SystemOptions o;
    QByteArray failed;
    // Memory is updated through `o`. If a key cannot be written, `failed` receives its section and
    // name.
    ASSERT_TRUE(hall::SaveOptions(Changed(), o, m_corsys, failed));

    EXPECT_TRUE(o.ActiveClients);
    EXPECT_FALSE(o.PassNoNext);
    EXPECT_EQ(o.WakeupTime, 7);
    EXPECT_EQ(o.KeyDelayTime, 2); // half to even
    EXPECT_EQ(o.MaxTxFail, 5);
    // "abc" holds no number, so it is saved as 0.
    EXPECT_EQ(o.MaxSilentTime, 0);
    EXPECT_EQ(o.DisplayType, 1);
    EXPECT_EQ(o.ResetAt, "060500");
    EXPECT_EQ(o.InfoNumLine, 3) << "takes effect at the next start only";

    // Existing lines keep their place and spelling; new keys follow in the window's order;
    // numbers are written from memory, the two texts as typed.
    EXPECT_EQ(m_dir.Read(QStringLiteral("Corsys.ini")),
              "[System]\r\nInfoNumLine=5\r\n"
              "[options]\r\nMaxTxFail=5\r\n MAXSILENTTIME =0\r\n"
              "ActiveClients=yes\r\nSoftKeyDelay=yes\r\nPassNoNext=no\r\nTransferNoNext=no\r\n"
              "FinishNoNext=yes\r\nSVRPriority=no\r\nWakeupTime=7\r\nKeyDelayTime=2\r\n"
              "MultiTicketSeries=yes\r\nDisplayType=1\r\nMainDisplayType=1\r\n"
              "\r\n[AutoReset]\r\nResetNew=yes\r\nResetAt=6:5\r\n");

    // The next start reads what was saved.
    SystemOptions next;
    // The start-up loader reads the saved Corsys.ini back. Its voice.ini lies in the same folder,
    // and this test writes none.
    hall::LoadSystemOptions(m_corsys, IniFile(m_dir.File(QStringLiteral("voice.ini"))), next,
                            hall::OptionKeySet::MainProgram);
    EXPECT_EQ(next.MaxTxFail, 5);
    EXPECT_EQ(next.MaxSilentTime, 0);
    EXPECT_EQ(next.ResetAt, "060500");
    // Memory still has 3, but the file now has 5, and the next start takes 5.
    EXPECT_EQ(next.InfoNumLine, 5);
    EXPECT_TRUE(next.MultiTicketSeries);
}

TEST_F(QueueOptions, ANewFileGetsOneMaxTxFailUnderItsOldSpellingAndADisplayTypeOffTheListIsKept)
{
    SystemOptions o;
    o.MainDisplayType = 5;
    OptionsForm f = hall::OptionsFormFrom(o);
    f.MaxTxFail = "4";
    QByteArray failed;
    ASSERT_TRUE(hall::SaveOptions(f, o, m_corsys, failed));
    const QByteArray file = m_dir.Read(QStringLiteral("Corsys.ini"));
    // Searching without the first letter catches the key whatever the case of that letter, so a
    // new file gets exactly one such key.
    EXPECT_EQ(file.count("axTxFail"), 1);
    // In a new file the key is spelled with a lower-case m. MaxSilentTime is written with its
    // default of 120 right after it.
    EXPECT_TRUE(file.contains("\r\nmaxTxFail=4\r\nMaxSilentTime=120\r\n")) << file.constData();
    EXPECT_TRUE(file.contains("\r\nMainDisplayType=5\r\n"));
    // The default reset time, unset in memory, is written with colons.
    EXPECT_TRUE(file.contains("\r\nResetAt=00:00:00\r\n"));
    EXPECT_EQ(o.MainDisplayType, 5);

    SystemOptions next;
    hall::LoadSystemOptions(m_corsys, IniFile(m_dir.File(QStringLiteral("voice.ini"))), next,
                            hall::OptionKeySet::MainProgram);
    EXPECT_EQ(next.MaxTxFail, 4);
    EXPECT_EQ(next.MainDisplayType, 5);
}

TEST_F(QueueOptions, AFileThatCannotBeWrittenNamesTheFirstKeyAndMemoryIsChangedAlready)
{
    // A file inside "Corsys.ini" turns that name into a folder, so the ini file itself cannot be
    // written.
    m_dir.Write(QStringLiteral("Corsys.ini/x"), "a folder in its place");
    SystemOptions o;
    QByteArray failed;
    EXPECT_FALSE(hall::SaveOptions(Changed(), o, m_corsys, failed));
    // The first key of the save is the one reported.
    EXPECT_EQ(failed, "[options] ActiveClients");
    // Memory took the new values before the write failed.
    EXPECT_EQ(o.MaxTxFail, 5);
}
