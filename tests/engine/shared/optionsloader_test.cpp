// The option loader: defaults and the start-up log of an empty file, the forms of the keys,
// bad values, the announcer transport, where the login settings are read, and the key set
// of the configuration program.
#include "engine/shared/optionsloader.h"

#include "engine/shared/filenames.h"
#include "engine/shared/inifile.h"
#include "engine/shared/logwriter.h"

#include "tests/support/fakeclock.h"
#include "tests/support/printers.h"
#include "tests/support/testdir.h"

#include <QList>

#include <gtest/gtest.h>

#include <functional>

using hall::IniFile;
using hall::OptionKeySet;
using hall::SystemOptions;
using hall::VoiceTransport;

namespace {

// Every line the fixture's log writes must start with this stamp, the moment of a FakeClock made
// without a time; it falls on a 7th, so the lines go to Log/Log7.txt.
const QByteArray kStamp = "2026-12-07 09:00:00##";

// The lines an empty Corsys.ini gives, in order: a header, then thirteen keys with their default
// values. Only these keys are logged, under their own spellings such as maxTxFail and Voice Type,
// with flags as yes or no.
const QList<QByteArray> kDefaultLines = {
    "**** Options ****",    "WakeupTime=15",
    "KeyDelayTime=3",       "maxTxFail=3",
    "MaxSilentTime=120",    "MultiTicketSeries=no",
    "DisplayType=0",        "MainDisplayType=0",
    "ResetNew=no",          "Voice Type=auto",
    "SendConfigOnStart=no", "SendConfigOnError=yes",
    "RoutedSeries=no",      "OnePassForwardAndRoute=yes",
};

// Each test gets its own folder, a fake clock and a log writer in that folder; the loader's lines
// reach that writer only through the process log.
class OptionsLoader : public ::testing::Test
{
protected:
    // Installs the writer for this test and removes it in TearDown, so no later AddLog reaches a
    // writer destroyed with the fixture.
    void SetUp() override { hall::SetLogWriter(&m_log); }
    void TearDown() override { hall::SetLogWriter(nullptr); }

    // Writes the text as Corsys.ini, replacing what an earlier call left, and loads it into a
    // default SystemOptions; voice.ini is read when the test has written one.
    SystemOptions Load(const QByteArray &corsysText, OptionKeySet keys = OptionKeySet::MainProgram)
    {
        m_dir.Write(QStringLiteral("Corsys.ini"), corsysText);
        SystemOptions options;
        hall::LoadSystemOptions(Corsys(), Voice(), options, keys);
        return options;
    }

    // Both files are found in any letter case, so a test may write Voice.ini instead of voice.ini.
    IniFile Corsys() const { return IniFile(CorsysPath(m_dir.Path())); }
    IniFile Voice() const { return IniFile(VoicePath(m_dir.Path())); }
    static QString CorsysPath(const QString &folder)
    {
        return hall::FindFileNoCase(folder, QStringLiteral("Corsys.ini"));
    }
    static QString VoicePath(const QString &folder)
    {
        return hall::FindFileNoCase(folder, QStringLiteral("voice.ini"));
    }

    // The log lines of the day without their time stamps.
    QList<QByteArray> LogLines() const
    {
        // Splitting at LF leaves the CR of each CR LF on its line; the stamp and that CR are taken
        // off, and the empty piece after the last LF is skipped.
        QList<QByteArray> lines;
        const QByteArray all = m_dir.Read(QStringLiteral("Log/Log7.txt"));
        for (const QByteArray &line : all.split('\n')) {
            if (line.isEmpty())
                continue;
            EXPECT_TRUE(line.startsWith(kStamp) && line.endsWith('\r')) << line.constData();
            lines.append(line.mid(kStamp.size()).chopped(1));
        }
        return lines;
    }

    // Declared before m_log, whose initializer uses both; members are built in the order they are
    // declared.
    hall::test::TestDir m_dir;
    hall::test::FakeClock m_clock;
    hall::LogWriter m_log{m_dir.Path(), m_clock};
};

} // namespace

TEST_F(OptionsLoader, EmptyFileGivesTheDefaultsAndTheOptionLines)
{
    const SystemOptions o = Load("");
    EXPECT_EQ(LogLines(), kDefaultLines);

    EXPECT_TRUE(o.PassNoNext);
    EXPECT_TRUE(o.TransferNoNext);
    EXPECT_TRUE(o.OnePassForwardAndRoute);
    EXPECT_TRUE(o.SendConfigOnError);
    EXPECT_TRUE(o.HubPrinterDirect);
    EXPECT_TRUE(o.ReadDataAuto);
    for (bool off : {o.Schedule, o.ActiveClients, o.SoftKeyDelay, o.FinishNoNext,
                     o.MultiTicketSeries, o.RunOverNight, o.SendConfigOnStart, o.RoutedSeries,
                     o.SVRPriority, o.AutoDeleteEnable, o.ResetNew})
        EXPECT_FALSE(off);
    // InfoLineCount is seven times InfoNumLine: 7×3 = 21. ScheduleEnd is a whole day, 86400
    // seconds, and ResetAt is kept in the six-digit form.
    EXPECT_EQ(o.InfoNumLine, 3);
    EXPECT_EQ(o.InfoLineCount, 21);
    EXPECT_EQ(o.ReadDataInterval, 5);
    EXPECT_EQ(o.HourPerDay, 8);
    EXPECT_EQ(o.WakeupTime, 15);
    EXPECT_EQ(o.KeyDelayTime, 3);
    EXPECT_FLOAT_EQ(o.MsgDelay, 0.5f);
    EXPECT_EQ(o.PassPosition, 3);
    EXPECT_EQ(o.MaxTxFail, 3);
    EXPECT_EQ(o.CmdRetry, 2);
    EXPECT_EQ(o.MaxSilentTime, 120);
    EXPECT_EQ(o.delayStartup, 4);
    EXPECT_EQ(o.PriorityWeight, 3);
    EXPECT_EQ(o.PrinterType, 0);
    EXPECT_EQ(o.ScheduleEnd, 86400.0f);
    EXPECT_EQ(o.ResetAt, "000000");
    EXPECT_EQ(o.FromYear, "2");
    EXPECT_TRUE(o.Psd.isEmpty());
    EXPECT_TRUE(o.MasterPsd1.isEmpty()) << "no master password unless one is set";
    EXPECT_TRUE(o.MasterPsd2.isEmpty());
    // With no voice.ini the transport stays undecided, which the log shows as auto.
    EXPECT_EQ(o.VoiceMode, VoiceTransport::Undecided);
}

TEST_F(OptionsLoader, EveryKeyIsReadUnderItsOwnName)
{
    // Each key with a value other than its default, all in one file: a misspelt key in
    // the loader keeps its default and fails here.
    struct Row
    {
        const char *section;
        const char *key;
        QByteArray value;
        // Checks the loaded options: the key's own field and any field derived from it.
        std::function<void(const SystemOptions &)> check;
    };
    using O = const SystemOptions &;
    const Row rows[] = {
        {"System", "InfoNumLine", "5",
         [](O o) {
             EXPECT_EQ(o.InfoNumLine, 5);
             // Seven lines for each: 7×5 = 35.
             EXPECT_EQ(o.InfoLineCount, 35);
         }},
        {"System", "Schedule", "yes", [](O o) { EXPECT_TRUE(o.Schedule); }},
        {"System", "End", "17:30:00", [](O o) { EXPECT_EQ(o.ScheduleEnd, 63000.0f); }},
        {"System", "HubPrinterDirect", "no", [](O o) { EXPECT_FALSE(o.HubPrinterDirect); }},
        {"ReadData", "interval", "9", [](O o) { EXPECT_EQ(o.ReadDataInterval, 9); }},
        {"ReadData", "Auto", "no", [](O o) { EXPECT_FALSE(o.ReadDataAuto); }},
        {"Setup", "Psd", "stored-hash", [](O o) { EXPECT_EQ(o.Psd, "stored-hash"); }},
        {"Setup", "MasterPsd1", "hash-1", [](O o) { EXPECT_EQ(o.MasterPsd1, "hash-1"); }},
        {"Setup", "MasterPsd2", "hash-2", [](O o) { EXPECT_EQ(o.MasterPsd2, "hash-2"); }},
        {"Setup", "HourPerDay", "10", [](O o) { EXPECT_EQ(o.HourPerDay, 10); }},
        {"options", "ActiveClients", "yes", [](O o) { EXPECT_TRUE(o.ActiveClients); }},
        {"options", "WakeupTime", "20", [](O o) { EXPECT_EQ(o.WakeupTime, 20); }},
        {"options", "SoftKeyDelay", "yes", [](O o) { EXPECT_TRUE(o.SoftKeyDelay); }},
        {"options", "KeyDelayTime", "4", [](O o) { EXPECT_EQ(o.KeyDelayTime, 4); }},
        {"options", "MsgDelay", "1.5", [](O o) { EXPECT_FLOAT_EQ(o.MsgDelay, 1.5f); }},
        {"options", "PassNoNext", "no", [](O o) { EXPECT_FALSE(o.PassNoNext); }},
        {"options", "PassPosition", "2", [](O o) { EXPECT_EQ(o.PassPosition, 2); }},
        {"options", "TransferNoNext", "no", [](O o) { EXPECT_FALSE(o.TransferNoNext); }},
        {"options", "FinishNoNext", "yes", [](O o) { EXPECT_TRUE(o.FinishNoNext); }},
        {"options", "MaxTxFail", "6", [](O o) { EXPECT_EQ(o.MaxTxFail, 6); }},
        {"options", "CmdRetry", "5", [](O o) { EXPECT_EQ(o.CmdRetry, 5); }},
        {"options", "MaxSilentTime", "90", [](O o) { EXPECT_EQ(o.MaxSilentTime, 90); }},
        {"options", "delayStartup", "7", [](O o) { EXPECT_EQ(o.delayStartup, 7); }},
        {"options", "MultiTicketSeries", "yes", [](O o) { EXPECT_TRUE(o.MultiTicketSeries); }},
        {"options", "DisplayType", "2", [](O o) { EXPECT_EQ(o.DisplayType, 2); }},
        {"options", "MainDisplayType", "3", [](O o) { EXPECT_EQ(o.MainDisplayType, 3); }},
        {"options", "RunOverNight", "yes", [](O o) { EXPECT_TRUE(o.RunOverNight); }},
        {"options", "SendConfigOnStart", "yes", [](O o) { EXPECT_TRUE(o.SendConfigOnStart); }},
        {"options", "SendConfigOnError", "no", [](O o) { EXPECT_FALSE(o.SendConfigOnError); }},
        {"options", "RoutedSeries", "yes", [](O o) { EXPECT_TRUE(o.RoutedSeries); }},
        {"options", "OnePassForwardAndRoute", "no",
         [](O o) { EXPECT_FALSE(o.OnePassForwardAndRoute); }},
        {"options", "PriorityWeight", "5", [](O o) { EXPECT_EQ(o.PriorityWeight, 5); }},
        {"options", "PrinterType", "2", [](O o) { EXPECT_EQ(o.PrinterType, 2); }},
        {"options", "SVRPriority", "yes", [](O o) { EXPECT_TRUE(o.SVRPriority); }},
        {"AutoDelete", "Enable", "yes", [](O o) { EXPECT_TRUE(o.AutoDeleteEnable); }},
        {"AutoDelete", "FromYear", "4", [](O o) { EXPECT_EQ(o.FromYear, "4"); }},
        {"AutoReset", "ResetNew", "yes", [](O o) { EXPECT_TRUE(o.ResetNew); }},
        {"AutoReset", "ResetAt", "05:45:00", [](O o) { EXPECT_EQ(o.ResetAt, "054500"); }},
    };
    // The rows of a section stand together: only the first section of a name is read.
    QByteArray ini;
    QByteArray section;
    for (const Row &row : rows) {
        // A header is written whenever a row's section differs from the row before.
        if (section != row.section) {
            section = row.section;
            ini += "[" + section + "]\r\n";
        }
        ini += QByteArray(row.key) + "=" + row.value + "\r\n";
    }
    // Loaded with the main program's key set, which reads every row.
    const SystemOptions o = Load(ini);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.key);
        row.check(o);
    }
    // Only the thirteen logged keys appear, with their new values; with no voice.ini Voice Type
    // still reads auto.
    EXPECT_EQ(LogLines(),
              (QList<QByteArray>{"**** Options ****", "WakeupTime=20", "KeyDelayTime=4",
                                 "maxTxFail=6", "MaxSilentTime=90", "MultiTicketSeries=yes",
                                 "DisplayType=2", "MainDisplayType=3", "ResetNew=yes",
                                 "Voice Type=auto", "SendConfigOnStart=yes", "SendConfigOnError=no",
                                 "RoutedSeries=yes", "OnePassForwardAndRoute=no"}));
}

TEST_F(OptionsLoader, MissingFileGivesTheSameAsAnEmptyOne)
{
    // No Corsys.ini is written in this test, so the loader finds no file.
    SystemOptions o;
    o.WakeupTime = 99; // a value left from before is not kept
    hall::LoadSystemOptions(Corsys(), Voice(), o, OptionKeySet::MainProgram);
    EXPECT_EQ(o.WakeupTime, 15);
    EXPECT_EQ(LogLines(), kDefaultLines);
}

// Empty values count as absent; flags are on for yes in any case and off for anything else.
// interval 1 is raised to 2 and other values kept, halves round to even, WakeupTime takes its
// leading number, PrinterType holds more than 16 bits, FromYear keeps its leading number as text,
// and End and ResetAt take any form of time, ResetAt stored as hhmmss.
TEST_F(OptionsLoader, KeysAreReadInTheirForms)
{
    struct Case
    {
        const char *name;
        QByteArray ini;
        std::function<void(const SystemOptions &)> check;
    };
    const Case cases[] = {
        {"PassNoNext empty is absent", "[options]\nPassNoNext=\n",
         [](const SystemOptions &o) { EXPECT_TRUE(o.PassNoNext); }},
        {"PassNoNext YES", "[options]\nPassNoNext=YES\n",
         [](const SystemOptions &o) { EXPECT_TRUE(o.PassNoNext); }},
        {"PassNoNext true", "[options]\nPassNoNext=true\n",
         [](const SystemOptions &o) { EXPECT_FALSE(o.PassNoNext); }},
        {"FinishNoNext yes", "[options]\nFinishNoNext=yes\n",
         [](const SystemOptions &o) { EXPECT_TRUE(o.FinishNoNext); }},
        {"Auto with blanks", "[ReadData]\nAuto=  No  \n",
         [](const SystemOptions &o) { EXPECT_FALSE(o.ReadDataAuto); }},
        {"InfoNumLine 4", "[System]\nInfoNumLine=4\n",
         [](const SystemOptions &o) {
             EXPECT_EQ(o.InfoNumLine, 4);
             // 7×4 = 28.
             EXPECT_EQ(o.InfoLineCount, 28);
         }},
        {"interval 1", "[ReadData]\ninterval=1\n",
         [](const SystemOptions &o) { EXPECT_EQ(o.ReadDataInterval, 2); }},
        {"interval 7", "[ReadData]\ninterval=7\n",
         [](const SystemOptions &o) { EXPECT_EQ(o.ReadDataInterval, 7); }},
        {"interval 2.5 halves to even", "[ReadData]\ninterval=2.5\n",
         [](const SystemOptions &o) { EXPECT_EQ(o.ReadDataInterval, 2); }},
        {"End 17:30:00", "[System]\nEnd=17:30:00\n",
         [](const SystemOptions &o) { EXPECT_EQ(o.ScheduleEnd, 63000.0f); }},
        {"End 5:30:00 PM", "[System]\nEnd=5:30:00 PM\n",
         [](const SystemOptions &o) { EXPECT_EQ(o.ScheduleEnd, 63000.0f); }},
        {"ResetAt 06:30:00", "[AutoReset]\nResetAt=06:30:00\n",
         [](const SystemOptions &o) { EXPECT_EQ(o.ResetAt, "063000"); }},
        {"ResetAt 11:00:00 PM", "[AutoReset]\nResetAt=11:00:00 PM\n",
         [](const SystemOptions &o) { EXPECT_EQ(o.ResetAt, "230000"); }},
        {"ResetAt six digits", "[AutoReset]\nResetAt=063000\n",
         [](const SystemOptions &o) { EXPECT_EQ(o.ResetAt, "063000"); }},
        {"WakeupTime leading number", "[options]\nWakeupTime=12abc\n",
         [](const SystemOptions &o) { EXPECT_EQ(o.WakeupTime, 12); }},
        {"WakeupTime no number is 0", "[options]\nWakeupTime=abc\n",
         [](const SystemOptions &o) { EXPECT_EQ(o.WakeupTime, 0); }},
        {"KeyDelayTime 2.5 and 3.5", "[options]\nKeyDelayTime=2.5\nPassPosition=3.5\n",
         [](const SystemOptions &o) {
             // 2.5 and 3.5 both go to the even neighbour.
             EXPECT_EQ(o.KeyDelayTime, 2);
             EXPECT_EQ(o.PassPosition, 4);
         }},
        {"MsgDelay with decimals", "[options]\nMsgDelay=1.25\n",
         [](const SystemOptions &o) { EXPECT_FLOAT_EQ(o.MsgDelay, 1.25f); }},
        {"PrinterType past 16 bits", "[options]\nPrinterType=70000\n",
         [](const SystemOptions &o) { EXPECT_EQ(o.PrinterType, 70000); }},
        {"FromYear leading number", "[AutoDelete]\nFromYear=3 years\nEnable=yes\n",
         [](const SystemOptions &o) {
             EXPECT_EQ(o.FromYear, "3");
             EXPECT_TRUE(o.AutoDeleteEnable);
         }},
        {"Psd kept as stored", "[Setup]\nPsd=\xc8\x41z\n",
         [](const SystemOptions &o) { EXPECT_EQ(o.Psd, "\xc8\x41z"); }},
        {"section and key in other case", "[OPTIONS]\n maxtxfail =7\n",
         [](const SystemOptions &o) { EXPECT_EQ(o.MaxTxFail, 7); }},
    };
    // Each case rewrites Corsys.ini while the log keeps growing, so the check after the loop
    // covers every load.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.check(Load(c.ini));
    }
    // None of these is a bad value: the log holds option blocks only.
    for (const QByteArray &line : LogLines())
        EXPECT_FALSE(line.startsWith("Invalid")) << line.constData();
}

TEST_F(OptionsLoader, MaxTxFailSavedUnderTheKeyWithTheTrailingBlankIsRead)
{
    // The file holds no maxTxFail yet; the key is then written with a trailing blank in its name.
    m_dir.Write(QStringLiteral("Corsys.ini"), "[options]\nWakeupTime=15\n");
    ASSERT_TRUE(Corsys().WriteIni("options", "maxTxFail ", "5"));
    SystemOptions o;
    hall::LoadSystemOptions(Corsys(), Voice(), o, OptionKeySet::MainProgram);
    EXPECT_EQ(o.MaxTxFail, 5);
    // Index 3 of the block is maxTxFail, after the header, WakeupTime and KeyDelayTime.
    EXPECT_EQ(LogLines().at(3), "maxTxFail=5");
}

// A value that cannot be taken keeps the default and adds one line naming the file, section and
// key, written before the option block. interval needs a whole number that fits 16 bits;
// WakeupTime 32768 and MaxSilentTime -32769 are one past each end of that range; FromYear's 1e6 is
// read as a million.
TEST_F(OptionsLoader, BadValuesKeepTheDefaultAndNameTheKey)
{
    struct Case
    {
        const char *name;
        QByteArray ini;
        QByteArray line;
        std::function<void(const SystemOptions &)> check;
    };
    const Case cases[] = {
        {"interval not a number", "[ReadData]\ninterval=abc\n",
         "Invalid value in Corsys.ini: [ReadData] interval",
         [](const SystemOptions &o) { EXPECT_EQ(o.ReadDataInterval, 5); }},
        {"interval with a tail", "[ReadData]\ninterval=3s\n",
         "Invalid value in Corsys.ini: [ReadData] interval",
         [](const SystemOptions &o) { EXPECT_EQ(o.ReadDataInterval, 5); }},
        {"interval past 16 bits", "[ReadData]\ninterval=40000\n",
         "Invalid value in Corsys.ini: [ReadData] interval",
         [](const SystemOptions &o) { EXPECT_EQ(o.ReadDataInterval, 5); }},
        {"MsgDelay not a number", "[options]\nMsgDelay=fast\n",
         "Invalid value in Corsys.ini: [options] MsgDelay",
         [](const SystemOptions &o) { EXPECT_FLOAT_EQ(o.MsgDelay, 0.5f); }},
        {"End not a time", "[System]\nEnd=late\n", "Invalid value in Corsys.ini: [System] End",
         [](const SystemOptions &o) { EXPECT_EQ(o.ScheduleEnd, 86400.0f); }},
        {"ResetAt hour 25", "[AutoReset]\nResetAt=25:00:00\n",
         "Invalid value in Corsys.ini: [AutoReset] ResetAt",
         [](const SystemOptions &o) { EXPECT_EQ(o.ResetAt, "000000"); }},
        {"WakeupTime past 16 bits", "[options]\nWakeupTime=32768\n",
         "Invalid value in Corsys.ini: [options] WakeupTime",
         [](const SystemOptions &o) { EXPECT_EQ(o.WakeupTime, 15); }},
        {"MaxSilentTime below 16 bits", "[options]\nMaxSilentTime=-32769\n",
         "Invalid value in Corsys.ini: [options] MaxSilentTime",
         [](const SystemOptions &o) { EXPECT_EQ(o.MaxSilentTime, 120); }},
        {"InfoNumLine whose seven-fold does not fit", "[System]\nInfoNumLine=4682\n",
         "Invalid value in Corsys.ini: [System] InfoNumLine",
         [](const SystemOptions &o) {
             // 7×4682 = 32774 is past 32767, so InfoNumLine is refused and both fields keep their
             // defaults.
             EXPECT_EQ(o.InfoNumLine, 3);
             EXPECT_EQ(o.InfoLineCount, 21);
         }},
        {"PrinterType past 32 bits", "[options]\nPrinterType=3000000000\n",
         "Invalid value in Corsys.ini: [options] PrinterType",
         [](const SystemOptions &o) { EXPECT_EQ(o.PrinterType, 0); }},
        {"FromYear past 16 bits", "[AutoDelete]\nFromYear=1e6\n",
         "Invalid value in Corsys.ini: [AutoDelete] FromYear",
         [](const SystemOptions &o) { EXPECT_EQ(o.FromYear, "2"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The log is emptied so the comparison sees only this case's lines.
        m_dir.Write(QStringLiteral("Log/Log7.txt"), "");
        c.check(Load(c.ini));
        // The expected lines are the default block with the case's Invalid line in front.
        QList<QByteArray> expected = kDefaultLines;
        expected.prepend(c.line);
        EXPECT_EQ(LogLines(), expected);
    }
}

// 4681×7 = 32767, the largest int16_t, so InfoLineCount just fits.
TEST_F(OptionsLoader, InfoNumLineAtTheLimitFits)
{
    const SystemOptions o = Load("[System]\nInfoNumLine=4681\n");
    EXPECT_EQ(o.InfoNumLine, 4681);
    EXPECT_EQ(o.InfoLineCount, 32767);
}

// The login callback runs once, after the keys of both files are read but before any option line
// is written, so its own line comes first.
TEST_F(OptionsLoader, TheLoginSettingsAreReadBetweenTheOptionsAndTheirLines)
{
    // Both files give values away from the defaults so the callback can see that they have been
    // read.
    m_dir.Write(QStringLiteral("Corsys.ini"), "[options]\nWakeupTime=12\n");
    m_dir.Write(QStringLiteral("voice.ini"), "[Comm]\nOrvType=msg\n");
    SystemOptions o;
    int calls = 0;
    hall::LoadSystemOptions(Corsys(), Voice(), o, OptionKeySet::MainProgram, [&] {
        ++calls;
        EXPECT_EQ(o.WakeupTime, 12);
        EXPECT_EQ(o.VoiceMode, VoiceTransport::WindowMessage);
        EXPECT_TRUE(LogLines().isEmpty());
        hall::AddLog("login settings read");
    });
    EXPECT_EQ(calls, 1);
    const QList<QByteArray> lines = LogLines();
    // The callback's line plus the default-sized block.
    ASSERT_EQ(lines.size(), kDefaultLines.size() + 1);
    EXPECT_EQ(lines.at(0), "login settings read");
    EXPECT_EQ(lines.at(1), "**** Options ****");
    EXPECT_EQ(lines.at(2), "WakeupTime=12");
}

// ReadVoiceType reads [Comm] OrvType from voice.ini without regard to case: net gives Network, msg
// WindowMessage, and any other value Undecided, logged as auto.
TEST_F(OptionsLoader, VoiceTypeComesFromVoiceIni)
{
    struct Case
    {
        const char *name;
        QString file;
        QByteArray text;
        VoiceTransport mode;
        QByteArray line;
    };
    const Case cases[] = {
        {"net in capitals", QStringLiteral("voice.ini"), "[Comm]\nOrvType=NET\n",
         VoiceTransport::Network, "Voice Type=net"},
        {"msg", QStringLiteral("voice.ini"), "[comm]\norvtype=Msg\n", VoiceTransport::WindowMessage,
         "Voice Type=msg"},
        {"another value", QStringLiteral("voice.ini"), "[Comm]\nOrvType=tcp\n",
         VoiceTransport::Undecided, "Voice Type=auto"},
        {"file name in other case", QStringLiteral("Voice.ini"), "[Comm]\nOrvType=net\n",
         VoiceTransport::Network, "Voice Type=net"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        hall::test::TestDir dir;
        dir.Write(c.file, c.text);
        const IniFile voice(VoicePath(dir.Path()));
        EXPECT_EQ(hall::ReadVoiceType(voice), c.mode);

        // Corsys.ini and the log are emptied so index 9, the Voice Type line of the block, comes
        // from this load alone.
        m_dir.Write(QStringLiteral("Log/Log7.txt"), "");
        m_dir.Write(QStringLiteral("Corsys.ini"), "");
        SystemOptions o;
        hall::LoadSystemOptions(Corsys(), voice, o, OptionKeySet::MainProgram);
        EXPECT_EQ(o.VoiceMode, c.mode);
        EXPECT_EQ(LogLines().at(9), c.line);
    }
}

// Psd is loaded, yet neither the option block nor the Invalid line from the bad MsgDelay carries
// it.
TEST_F(OptionsLoader, ThePasswordNeverReachesTheLog)
{
    const SystemOptions o = Load("[Setup]\nPsd=pbkdf2-sha256$1$00$abcd\n[options]\nMsgDelay=x\n");
    EXPECT_EQ(o.Psd, "pbkdf2-sha256$1$00$abcd");
    EXPECT_FALSE(m_dir.Read(QStringLiteral("Log/Log7.txt")).contains("pbkdf2"));
}

TEST_F(OptionsLoader, TheConfigurationProgramReadsItsOwnKeys)
{
    // Every key of both sets away from its default: the main program's own keys and the
    // password are not read by the configuration program, FromToval and the test window's
    // code only by it (and the code is never logged).
    m_dir.Write(QStringLiteral("voice.ini"), "[Comm]\nOrvType=Net\n");
    const QByteArray ini = "[System]\nInfoNumLine=4\nHubPrinterDirect=no\n"
                           "[Setup]\nPsd=stored-hash\nHourPerDay=10\nTestCode=Sesame\n"
                           "[options]\nWakeupTime=20\nFinishNoNext=yes\nRoutedSeries=yes\n"
                           "OnePassForwardAndRoute=no\nPriorityWeight=5\nPrinterType=2\n"
                           "SVRPriority=yes\nFromToval=8\n";
    // With the configuration program's set, InfoNumLine, HourPerDay, WakeupTime, RoutedSeries,
    // FromToval, TestCode and the voice type are taken, and the other keys checked below keep
    // their defaults.
    const SystemOptions cfg = Load(ini, OptionKeySet::ConfigProgram);
    EXPECT_EQ(cfg.InfoNumLine, 4);
    EXPECT_EQ(cfg.HourPerDay, 10);
    EXPECT_EQ(cfg.WakeupTime, 20);
    EXPECT_TRUE(cfg.RoutedSeries);
    EXPECT_EQ(cfg.FromToval, 8);
    EXPECT_EQ(cfg.TestCode, "Sesame");
    EXPECT_EQ(cfg.VoiceMode, VoiceTransport::Network);
    EXPECT_TRUE(cfg.Psd.isEmpty());
    EXPECT_FALSE(cfg.FinishNoNext);
    EXPECT_TRUE(cfg.OnePassForwardAndRoute);
    EXPECT_TRUE(cfg.HubPrinterDirect);
    EXPECT_EQ(cfg.PriorityWeight, 3);
    EXPECT_EQ(cfg.PrinterType, 0);
    EXPECT_FALSE(cfg.SVRPriority);
    // The configuration program's block ends at RoutedSeries, without OnePassForwardAndRoute, and
    // Voice Type shows net from voice.ini.
    EXPECT_EQ(
        LogLines(),
        (QList<QByteArray>{"**** Options ****", "WakeupTime=20", "KeyDelayTime=3", "maxTxFail=3",
                           "MaxSilentTime=120", "MultiTicketSeries=no", "DisplayType=0",
                           "MainDisplayType=0", "ResetNew=no", "Voice Type=net",
                           "SendConfigOnStart=no", "SendConfigOnError=yes", "RoutedSeries=yes"}));

    m_dir.Write(QStringLiteral("Log/Log7.txt"), "");
    const SystemOptions main = Load(ini, OptionKeySet::MainProgram);
    // The main program reads neither FromToval, which keeps its default 5, nor TestCode.
    EXPECT_EQ(main.FromToval, 5);
    EXPECT_TRUE(main.TestCode.isEmpty());
}

// FromToval takes its leading number, 0 when there is none; past 16 bits it keeps its default 5
// and is logged. The second line is its Invalid line when logged, otherwise the block's header.
TEST_F(OptionsLoader, FromTovalIsANumberByItsLeadingDigits)
{
    struct Case
    {
        const char *name;
        QByteArray value;
        int16_t expected;
        // Whether an Invalid line for the key is expected.
        bool logged;
    };
    const Case cases[] = {
        {"plain", "3", 3, false},
        {"leading number", "7 steps", 7, false},
        {"no number", "many", 0, false},
        {"past 16 bits", "99999", 5, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_dir.Write(QStringLiteral("Log/Log7.txt"), "");
        // A bad MsgDelay first: its line stands before FromToval's, in the order of reading.
        const SystemOptions o = Load("[options]\nMsgDelay=fast\nFromToval=" + c.value + "\n",
                                     OptionKeySet::ConfigProgram);
        EXPECT_EQ(o.FromToval, c.expected);
        const QList<QByteArray> lines = LogLines();
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines.at(0), "Invalid value in Corsys.ini: [options] MsgDelay");
        EXPECT_EQ(lines.at(1), c.logged
                                   ? QByteArray("Invalid value in Corsys.ini: [options] FromToval")
                                   : QByteArray("**** Options ****"));
    }
}

// MainStyle takes its leading number and rounds halves to even; past 16 bits it stays 0 and an
// Invalid line is written. Only the LaterMainProgram set reads it.
TEST_F(OptionsLoader, MainStyleIsReadByTheLaterBuildAlone)
{
    struct Case
    {
        const char *name;
        QByteArray value;
        int16_t expected;
        bool logged;
    };
    const Case cases[] = {
        {"plain", "2", 2, false},           {"leading number", "2abc", 2, false},
        {"no number", "fixed", 0, false},   {"half to even", "2.5", 2, false},
        {"past 16 bits", "40000", 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_dir.Write(QStringLiteral("Log/Log7.txt"), "");
        const QByteArray ini = "[System]\nMainStyle=" + c.value + "\n";
        const SystemOptions later = Load(ini, OptionKeySet::LaterMainProgram);
        EXPECT_EQ(later.MainStyle, c.expected);
        EXPECT_EQ(LogLines().contains("Invalid value in Corsys.ini: [System] MainStyle"), c.logged);
        // The main program's keys are the same, OnePassForwardAndRoute logged among them.
        EXPECT_TRUE(LogLines().contains("OnePassForwardAndRoute=yes"));
        // These loads append to the log after the checks above; the next case empties it again.
        EXPECT_EQ(Load(ini, OptionKeySet::MainProgram).MainStyle, 0);
        EXPECT_EQ(Load(ini, OptionKeySet::ConfigProgram).MainStyle, 0);
    }
    // An empty MainStyle counts as absent and leaves 0.
    EXPECT_EQ(Load("[System]\nMainStyle=\n", OptionKeySet::LaterMainProgram).MainStyle, 0);
}

// ShutdownLCD is on only for yes in any case; a missing or empty key, true or no leave it off. The
// later set does not read MsgDelay, so the 3 in the file leaves the default.
TEST_F(OptionsLoader, TheLaterBuildReadsShutdownLCDAndLeavesMsgDelay)
{
    struct Case
    {
        const char *value; // [System] ShutdownLCD; nullptr: no key
        bool expected;
    };
    const Case cases[] = {{nullptr, false}, {"", false},     {"YES", true},
                          {"yes", true},    {"true", false}, {"no", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(none)");
        QByteArray ini = "[options]\nMsgDelay=3\n";
        if (c.value)
            ini += QByteArray("[System]\nShutdownLCD=") + c.value + "\n";
        const SystemOptions later = Load(ini, OptionKeySet::LaterMainProgram);
        EXPECT_EQ(later.ShutdownLCD, c.expected);
        // A default-constructed SystemOptions gives the default to compare with.
        EXPECT_EQ(later.MsgDelay, SystemOptions().MsgDelay);
        // The main program reads MsgDelay and never ShutdownLCD.
        const SystemOptions main = Load(ini, OptionKeySet::MainProgram);
        EXPECT_FALSE(main.ShutdownLCD);
        EXPECT_EQ(main.MsgDelay, 3.0f);
    }
    // Not read, so a value it could not take is not reported either.
    m_dir.Write(QStringLiteral("Log/Log7.txt"), "");
    Load("[options]\nMsgDelay=soon\n", OptionKeySet::LaterMainProgram);
    EXPECT_FALSE(LogLines().contains("Invalid value in Corsys.ini: [options] MsgDelay"));
}

// The version line comes after the login callback's line and before the option block.
TEST_F(OptionsLoader, TheVersionLineStandsBetweenTheLoginAndTheOptionLines)
{
    m_dir.Write(QStringLiteral("Corsys.ini"), "");
    SystemOptions o;
    hall::LoadSystemOptions(
        Corsys(), Voice(), o, OptionKeySet::LaterMainProgram,
        [] { hall::AddLog("login settings read"); },
        hall::VersionLogLine("6.10.8", "Zel Queue Management System, build 6"));
    const QList<QByteArray> lines = LogLines();
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.at(0), "login settings read");
    EXPECT_EQ(lines.at(1), "Orvin=6.10.8-build6");
    EXPECT_EQ(lines.at(2), "**** Options ****");

    struct Case
    {
        const char *version;
        const char *description;
        const char *line;
    };
    // The version gets three numeric parts without leading zeros, 6.08.0008 as 6.8.8 and 6.10 as
    // 6.10.0. After -build comes the description's text past its last blank: all of it when there
    // is no blank, nothing when it ends in one.
    const Case cases[] = {
        {"6.10.8", "Zel Queue Management System, build 6", "Orvin=6.10.8-build6"},
        {"6.08.0008", "build 12", "Orvin=6.8.8-build12"},
        {"6.10", "single", "Orvin=6.10.0-buildsingle"},
        {"6.10.8", "ends in a blank ", "Orvin=6.10.8-build"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hall::VersionLogLine(c.version, c.description), c.line) << c.version;
}
