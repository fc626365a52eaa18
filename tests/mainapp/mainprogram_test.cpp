// The start routine in the test process, with windows that record what they were asked:
// the three ends of a start (a second instance, the run schedule, the database), a start
// whose port does not open, the start delay's window; and the command line and the
// announcer's transport by version.
#include "mainapp/mainprogram.h"

#include "engine/shared/programprofile.h"

#include "engine/bus/portcheck.h"
#include "engine/queue/runstate.h"
#include "engine/shared/inifile.h"
#include "engine/shared/windowchannel.h"
#include "engine/voice/voiceserver.h"
#include "mainapp/clientserver.h"
#include "mainapp/programwindows.h"
#include "tests/support/fakeclock.h"
#include "tests/support/printers.h"
#include "tests/support/testdir.h"
#include "tests/support/uniquename.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

using hall::BoxIcon;
using hall::test::TestDir;

// Windows that show nothing and record what they were asked.
class RecordingWindows final : public hall::ProgramWindows, public hall::StartupCheckView
{
public:
    void ShowMessage(BoxIcon icon, const QString &text) override { boxes.append({icon, text}); }
    hall::StartupCheckView &LoadStartupCheck() override
    {
        checkLoaded = true;
        return *this;
    }
    bool StartupCheckLoaded() const override { return checkLoaded; }
    void UnloadStartupCheck() override { checkLoaded = false; }
    void ShowCheckText(const QString &text, bool) override
    {
        checkTexts.append(text);
        if (closeCheckAt == checkTexts.size())
            checkLoaded = false; // the user closed the window
    }
    hall::LoginPrompt *SqlPrompt(const hall::IniFile &) override { return nullptr; }
    void LoadMainWindow(hall::MainProgram &) override { mainLoaded = true; }
    hall::CommStatusView *CommStatus() override { return nullptr; }
    hall::ObjectMapView *ObjectMap() override { return nullptr; }
    hall::InitProgressView *Progress() override { return nullptr; }
    void ShowMainWindow() override {}
    void BringToFront() override {}
    void InitDone(const hall::InitResult &) override {}
    void StartVoiceServer(hall::VoiceServer &server) override { server.NetInit(); }
    void CloseWindows() override { closed = true; }

    struct Box
    {
        BoxIcon icon;
        QString text;
    };
    QList<Box> boxes;
    QList<QString> checkTexts;
    int closeCheckAt = 0;
    bool checkLoaded = false;
    bool mainLoaded = false;
    bool closed = false;
};

class MainProgramTest : public testing::Test
{
protected:
    void SetUp() override
    {
        cmd.ClientPort = 0;
        cmd.VoicePort = 0;
        cmd.InstanceTitle = hall::test::UniqueName(QStringLiteral("Orvin"));
        cmd.AnnouncerWindow = hall::test::UniqueName(QStringLiteral("Sonvik"));
    }

    // The program folder is the data folder (no "noroam"); it holds no announcer.
    hall::MainProgram &Program(hall::Program edition = hall::Program::Orvin)
    {
        program = std::make_unique<hall::MainProgram>(
            dir.Path(), cmd, hall::MakeProgramProfile(edition), windows, clock);
        return *program;
    }
    QByteArray Log() const
    {
        QByteArray all;
        const QDir logs(dir.File(QStringLiteral("Log")));
        for (const QString &name : logs.entryList(QDir::Files))
            all += dir.Read(QStringLiteral("Log/") + name);
        return all;
    }
    hall::IniFile Corsys() const { return hall::IniFile(dir.File(QStringLiteral("Corsys.ini"))); }

    TestDir dir;
    hall::test::FakeClock clock{QDateTime(QDate(2026, 4, 5), QTime(17, 0, 1))};
    hall::OrvinCommandLine cmd;
    RecordingWindows windows;
    std::unique_ptr<hall::MainProgram> program;
};

} // namespace

TEST_F(MainProgramTest, APortThatDoesNotOpenLeavesTheQueueStoppedAndTheServersRunning)
{
    hall::MainProgram &p = Program();
    ASSERT_TRUE(p.Main());
    EXPECT_TRUE(windows.mainLoaded);
    ASSERT_FALSE(windows.boxes.isEmpty());
    EXPECT_EQ(windows.boxes.last().icon, BoxIcon::Critical);
    EXPECT_EQ(windows.boxes.last().text, QStringLiteral("COM port used by another program!"));
    const QByteArray log = Log();
    EXPECT_TRUE(log.contains("No COM to Initialize system."));
    EXPECT_FALSE(log.contains("Initialize system..\r"));
    EXPECT_TRUE(log.contains("End initialize."));
    EXPECT_FALSE(p.Run().QueueStarted);
    EXPECT_TRUE(p.Clients().IsListening());
    EXPECT_TRUE(p.Voice().IsListening());
    // No announcer in this folder: no transport, and the failed start is logged.
    EXPECT_EQ(p.Options().VoiceMode, hall::VoiceTransport::Undecided);
    EXPECT_TRUE(log.contains("The announcer could not be started"));

    QSignalSpy ended(&p, &hall::MainProgram::Ended);
    p.Shutdown();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_TRUE(windows.closed);
    EXPECT_FALSE(p.Clients().IsListening());
    EXPECT_TRUE(p.Run().Terminate);
    EXPECT_TRUE(Log().trimmed().endsWith("---System Terminate---"));
}

// The main program's database, then the later build's start on it: only the later build
// brings it to its own schema, once.
TEST_F(MainProgramTest, OnlyTheLaterBuildsStartUpgradesTheSchema)
{
    constexpr char kAdded[] = "Add [UserDesc] field to [Users]";
    constexpr char kWidened[] = "Change length field of [MsgText] to 128";
    for (hall::Program edition :
         {hall::Program::Orvin, hall::Program::Orvinsql, hall::Program::Orvinsql}) {
        ASSERT_TRUE(Program(edition).Main());
        program->Shutdown();
        program.reset();
        const bool later = edition == hall::Program::Orvinsql;
        EXPECT_EQ(Log().count(kAdded), later ? 1 : 0);
        EXPECT_EQ(Log().count(kWidened), later ? 1 : 0);
    }
}

TEST_F(MainProgramTest, ASecondStartBringsTheFirstForwardAndEnds)
{
    hall::WindowChannel first;
    ASSERT_EQ(first.Listen(cmd.InstanceTitle), hall::WindowChannel::ListenResult::Listening);
    QSignalSpy asked(&first, &hall::WindowChannel::MessageReceived);
    EXPECT_FALSE(Program().Main());
    EXPECT_EQ(program->ExitCode(), 0);
    ASSERT_TRUE(asked.count() > 0 || asked.wait(10000));
    EXPECT_EQ(asked.first().at(0).toInt(), hall::kWindowShowRequest);
    EXPECT_FALSE(windows.mainLoaded);
    EXPECT_TRUE(Log().contains("---System Startup---"));
    EXPECT_FALSE(Log().contains("before splash"));
}

TEST_F(MainProgramTest, TheRunScheduleRefusesAStartAfterItsEnd)
{
    ASSERT_TRUE(Corsys().WriteIni("System", "Schedule", "yes"));
    ASSERT_TRUE(Corsys().WriteIni("System", "End", "17:00:00"));
    EXPECT_FALSE(Program().Main());
    ASSERT_EQ(windows.boxes.size(), 1);
    EXPECT_EQ(windows.boxes[0].icon, BoxIcon::Exclamation);
    EXPECT_EQ(windows.boxes[0].text,
              QStringLiteral("System Schedule inhibit Orvin running at this time, please change "
                             "System schedule in Corsys.ini"));
    EXPECT_FALSE(Log().contains("before DBOpen.."));

    // A second earlier it runs.
    windows.boxes.clear();
    clock.SetNow(QDateTime(QDate(2026, 4, 5), QTime(16, 59, 59)));
    EXPECT_TRUE(Program().Main());
}

TEST_F(MainProgramTest, ADatabaseThatDoesNotOpenEndsTheStart)
{
    // A name that is no plain file name is refused for the embedded database.
    ASSERT_TRUE(Corsys().WriteIni("SQLLogin", "Database", "../elsewhere"));
    EXPECT_FALSE(Program().Main());
    EXPECT_EQ(program->ExitCode(), 1);
    ASSERT_FALSE(windows.boxes.isEmpty());
    EXPECT_EQ(windows.boxes.last().icon, BoxIcon::Critical);
    EXPECT_EQ(windows.boxes.last().text, QStringLiteral("Database error!!!"));
    EXPECT_FALSE(windows.mainLoaded);
}

TEST_F(MainProgramTest, TheStartDelayShowsItsWindowUntilTheUserClosesIt)
{
    cmd.Line = QStringLiteral("/minimize /delay=60");
    windows.closeCheckAt = 2; // closed after the first dot
    ASSERT_TRUE(Program().Main());
    EXPECT_EQ(windows.checkTexts,
              (QList<QString>{QStringLiteral("Checking"), QStringLiteral("Checking.")}));
    // Closed during the delay: no port check.
    EXPECT_FALSE(Log().contains("Startup opening COM.."));
}

TEST(OrvinCommandLine, TheTestWordsAreTakenOutOfTheLine)
{
    hall::OrvinCommandLine cmd;
    QString error;
    ASSERT_TRUE(hall::ParseOrvinCommandLine(
        {QStringLiteral("Orvin"), QStringLiteral("/minimize"), QStringLiteral("--client-port"),
         QStringLiteral("3002"), QStringLiteral("noroam"), QStringLiteral("--shared-base"),
         QStringLiteral("/tmp/delay=9"), QStringLiteral("--announcer-window"), QStringLiteral("S1"),
         QStringLiteral("--announcer-arg"), QStringLiteral("--record"), QStringLiteral("/delay=3")},
        cmd, error));
    EXPECT_EQ(cmd.Line, QStringLiteral("/minimize noroam /delay=3"));
    EXPECT_EQ(cmd.ClientPort, 3002);
    EXPECT_EQ(cmd.VoicePort, hall::kVoiceServerPort);
    EXPECT_EQ(cmd.SharedDataBase, QStringLiteral("/tmp/delay=9"));
    EXPECT_EQ(hall::StartDelaySeconds(cmd.Line), 3);
    EXPECT_EQ(hall::AnnouncerArguments(cmd),
              (QStringList{QStringLiteral("--window"), QStringLiteral("S1"),
                           QStringLiteral("--record")}));
    EXPECT_TRUE(hall::AnnouncerArguments(hall::OrvinCommandLine{}).isEmpty());

    for (const QStringList &bad :
         {QStringList{QStringLiteral("Orvin"), QStringLiteral("--voice-port")},
          QStringList{QStringLiteral("Orvin"), QStringLiteral("--client-port"),
                      QStringLiteral("x")},
          QStringList{QStringLiteral("Orvin"), QStringLiteral("--client-port"),
                      QStringLiteral("70000")}}) {
        SCOPED_TRACE(bad.join(QLatin1Char(' ')).toStdString());
        EXPECT_FALSE(hall::ParseOrvinCommandLine(bad, cmd, error));
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(OrvinCommandLine, TheDelayAndNoRoamWords)
{
    const struct
    {
        const char *line;
        int16_t delay;
        bool noroam;
    } cases[] = {
        {"/minimize /delay=60", 60, false},
        {"delay=2.5", 2, false},
        {"delay=3.5", 4, false},
        {"delay=x noroam", 0, true},
        {"delay=0", 0, false},
        {"", 0, false},
        {"NOROAM", 0, false},
        {"delay=99999", 0, false},
        {"delay= 7 and more", 7, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(hall::StartDelaySeconds(QString::fromLatin1(c.line)), c.delay);
        EXPECT_EQ(hall::HasNoRoam(QString::fromLatin1(c.line)), c.noroam);
    }
}

TEST(AnnouncerStart, TheTransportByTheAnnouncersVersion)
{
    using hall::VoiceTransport;
    const struct
    {
        const char *version;
        VoiceTransport mode;
    } cases[] = {
        {"6.0", VoiceTransport::Network},       {"6.02", VoiceTransport::Network},
        {"10.0", VoiceTransport::Network},      {"5.2", VoiceTransport::WindowMessage},
        {"5.0", VoiceTransport::WindowMessage}, {"4.1", VoiceTransport::Network},
        {"4", VoiceTransport::Network},         {"3.99", VoiceTransport::Undecided},
        {"0.0", VoiceTransport::Undecided},     {"", VoiceTransport::Undecided},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(hall::VoiceModeFromVersion(c.version), c.mode);
    }
}
