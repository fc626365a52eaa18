// The configuration program's start and end, headless: the start's log and steps on a
// chosen file with the bus port on a pseudo-terminal, the dialog cancelled, a file or a
// port that does not open, the closing notice to the announcer by voice.ini, the backup of
// Corbase.mdb whichever file was worked on, and the object map's refresh.
#include "cfgprog/cfgprogram.h"

#include "engine/bus/commstatus.h"
#include "engine/queue/halltables.h"
#include "engine/shared/inifile.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/programprofile.h"
#include "engine/shared/voicelink.h"
#include "tests/cfgprog/cfgfolder.h"
#include "tests/support/busemulator.h"
#include "tests/support/fakeclock.h"
#include "tests/support/printers.h"
#include "tests/support/uniquename.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using hall::CfgProgram;
using hall::test::CfgFolder;
using hall::test::FakeClock;

namespace {

// The windows as the start reaches them, recorded.
class FakeView final : public hall::CfgStartView, public hall::CommStatusView
{
public:
    // An empty answer stands for the dialog being cancelled. It returns false and leaves `file`
    // untouched, while the folder asked about is still recorded.
    bool AskDatabaseFile(const QString &folder, QString &file) override
    {
        askedIn = folder;
        if (answer.isEmpty())
            return false;
        file = answer;
        return true;
    }
    hall::CommStatusView &LoadMainWindow() override
    {
        // Writes a marker line into the program's log, so a test can see where loading the main
        // window falls in the order of the start's steps.
        hall::AddLog("(main window loaded)");
        ++mainLoads;
        // Returns itself as the status view, so the program's SetCommStatus call lands in
        // `status`.
        return *this;
    }
    void ShowCritical(const QString &text) override { boxes << text; }
    void ShowQueueWindow() override { ++queueShown; }
    void EndProgram() override { ++ended; }
    void SetCommStatus(const QByteArray &portName, const QByteArray &speed, bool connected) override
    {
        status = {portName, speed, connected};
    }

    struct Status
    {
        QByteArray port;
        QByteArray speed;
        bool connected = false;
    };

    QString answer;
    QString askedIn;
    int mainLoads = 0;
    int queueShown = 0;
    int ended = 0;
    QStringList boxes;
    // Empty until the program reports the port at least once, so tests assert it is set before
    // they read it.
    std::optional<Status> status;
};

// The lines every start writes before the database opens. A cancelled start's log is exactly
// these, and a full start's log begins with them.
const QList<QByteArray> kStartLines = {
    "-",
    "---System Startup---",
    "**** Options ****",
    "WakeupTime=15",
    "KeyDelayTime=3",
    "maxTxFail=3",
    "MaxSilentTime=120",
    "MultiTicketSeries=no",
    "DisplayType=0",
    "MainDisplayType=0",
    "ResetNew=no",
    "Voice Type=auto",
    "SendConfigOnStart=no",
    "SendConfigOnError=yes",
    "RoutedSeries=no",
    "---System Initialize..",
    "before DBOpen..",
};

class CfgStart : public ::testing::Test
{
protected:
    // Each test starts with Corbase.mdb holding the small hall marked "working", a Corsys.ini
    // pointing at the emulator's device at 9600, and a dialog that answers with Corbase.mdb.
    void SetUp() override
    {
        ASSERT_TRUE(folder.MakeDatabase(QStringLiteral("Corbase.mdb"),
                                        CfgFolder::SmallHall(QStringLiteral("working"))));
        SetPort(emulator.DevicePath());
        view.answer = folder.File(QStringLiteral("Corbase.mdb"));
    }
    void SetPort(const QByteArray &device)
    {
        // Rewrites the whole file with CRLF lines, which drops any backup entry an earlier
        // Shutdown wrote to it.
        folder.Write(QStringLiteral("Corsys.ini"),
                     "[Comm]\r\nDevice=" + device + "\r\nBaud=9600\r\n");
    }
    CfgProgram &Program()
    {
        // Built on first use so a test can set up the view, port or voice window first, and
        // rebuilt after program.reset() so the next case reads its files afresh.
        if (!program)
            program.emplace(folder.Path(), hall::MakeProgramProfile(hall::Program::Orvincfg), clock,
                            view);
        return *program;
    }
    QList<QByteArray> Log() const { return folder.LogLines(clock.Today().day()); }

    FakeClock clock; // Monday 7 December 2026: backup 2
    CfgFolder folder;
    hall::test::BusEmulator emulator;
    FakeView view;
    std::optional<CfgProgram> program;
};

} // namespace

TEST_F(CfgStart, StartsOnTheChosenFileWithTheLinesOfTheStart)
{
    // With the Call columns gone, the start must add them back. This puts its "Add [Call] field"
    // line after the start lines and before the main window loads.
    ASSERT_TRUE(folder.ExecOn(QStringLiteral("Corbase.mdb"),
                              {QStringLiteral(R"(ALTER TABLE "rData" DROP COLUMN "Call")"),
                               QStringLiteral(R"(ALTER TABLE "qData" DROP COLUMN "Call")")}));
    ASSERT_TRUE(Program().Main());

    QList<QByteArray> expected = kStartLines;
    expected << "Add [Call] field to rData and qData"
             << "(main window loaded)"
             << "Initialize system.."
             << "End initialize.";
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(view.askedIn, folder.Path());
    // Joins the box texts into the failure message, so an unexpected box shows what it said.
    EXPECT_TRUE(view.boxes.isEmpty()) << view.boxes.join(u'|').toStdString();
    ASSERT_TRUE(view.status);
    EXPECT_EQ(view.status->port, emulator.DevicePath());
    EXPECT_EQ(view.status->speed, "9600");
    EXPECT_TRUE(view.status->connected);
    EXPECT_EQ(view.queueShown, 1);

    CfgProgram &p = Program();
    EXPECT_TRUE(p.Db().IsOpen());
    EXPECT_EQ(p.Tables().ServiceCount, 2);
    EXPECT_EQ(p.Tables().QObjectCount, 2);
    EXPECT_EQ(p.Tables().ScanPlanCount, 2);
    EXPECT_EQ(p.BusLine().RetryCount(), 1);
}

TEST_F(CfgStart, CancellingTheDialogEndsTheStartThere)
{
    // Cleared, the answer makes AskDatabaseFile report a cancel.
    view.answer.clear();
    EXPECT_FALSE(Program().Main());
    EXPECT_EQ(Log(), kStartLines);
    EXPECT_EQ(view.mainLoads, 0);
    EXPECT_EQ(view.queueShown, 0);
    EXPECT_FALSE(Program().Db().IsOpen());
    EXPECT_FALSE(Program().Port().IsOpen());
    // The program ends without Shutdown: no backup, no register.
    program.reset();
    EXPECT_FALSE(QFileInfo::exists(folder.File(QStringLiteral("bak2.mdb"))));
    EXPECT_FALSE(folder.Read(QStringLiteral("Corsys.ini")).contains("item"));
}

TEST_F(CfgStart, AFileThatDoesNotOpenIsShownAndTheStartGoesOn)
{
    // A text file, not a database. The start shows one box naming the file, logs the error, and
    // still finishes with empty tables and the queue window shown.
    view.answer = folder.Write(QStringLiteral("Notes.mdb"), "a text, no database");
    ASSERT_TRUE(Program().Main());
    ASSERT_EQ(view.boxes.size(), 1);
    EXPECT_TRUE(view.boxes.at(0).startsWith(QStringLiteral("Can't open Queue database!\n")));
    EXPECT_TRUE(view.boxes.at(0).endsWith(QStringLiteral("Notes.mdb")));
    const QList<QByteArray> log = Log();
    EXPECT_TRUE(log.contains("Can't open Queue database!"));
    EXPECT_EQ(log.last(), "End initialize.");
    EXPECT_EQ(Program().Tables().ServiceCount, 0);
    EXPECT_EQ(view.queueShown, 1);
}

TEST_F(CfgStart, APortInUseIsShownAndTheProgramRunsWithoutIt)
{
    hall::BusPort holder;
    // The holder opens the emulator's device first, so the program's own open of it fails.
    ASSERT_TRUE(holder.OpenPort({emulator.DevicePath(), "9600"}));
    ASSERT_TRUE(Program().Main());
    EXPECT_EQ(view.boxes, QStringList{QStringLiteral("COM port used by another program!")});
    ASSERT_TRUE(view.status);
    EXPECT_FALSE(view.status->connected);
    const QList<QByteArray> log = Log();
    ASSERT_GE(log.size(), 2);
    // The missing port is logged as the second-to-last line, just before the start ends.
    EXPECT_EQ(log.at(log.size() - 2), "No COM to Initialize system.");
    EXPECT_EQ(log.last(), "End initialize.");
    EXPECT_EQ(view.queueShown, 1);
    EXPECT_TRUE(Program().Db().IsOpen());
}

TEST_F(CfgStart, ShutdownTellsTheAnnouncerByVoiceIniThenClosesAndBacksUp)
{
    struct Case
    {
        const char *name;
        QByteArray voiceIni;
        bool quitMessage;
        bool notSupportedLine;
    };
    const Case cases[] = {
        {"no OrvType", "[Comm]\r\n", false, false},
        {"Net", "[Comm]\r\nOrvType=Net\r\n", false, true},
        {"MSG", "[Comm]\r\nOrvType=MSG\r\n", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        folder.Write(QStringLiteral("voice.ini"), c.voiceIni);
        // Removes the log, Corsys.ini and the previous case's program, so each case checks only
        // its own lines, backup entry and a program that reads this case's voice.ini.
        QFile::remove(folder.File(QStringLiteral("Log/Log7.txt")));
        QFile::remove(folder.File(QStringLiteral("Corsys.ini")));
        SetPort(emulator.DevicePath());
        view.ended = 0;
        program.reset();

        // A unique title keeps other listeners from sharing this channel.
        const QString title = hall::test::UniqueName(QStringLiteral("ZEL_SONVIK"));
        hall::WindowChannel announcer;
        ASSERT_EQ(announcer.Listen(title), hall::WindowChannel::ListenResult::Listening);
        QSignalSpy messages(&announcer, &hall::WindowChannel::MessageReceived);
        // Set before Main, so the program has the title when Shutdown posts to the announcer.
        Program().SetVoiceMessageWindow(title);
        ASSERT_TRUE(Program().Main());

        Program().Shutdown();
        EXPECT_TRUE(Program().Run().Terminate);
        EXPECT_EQ(view.ended, 1);
        EXPECT_FALSE(Program().Db().IsOpen());
        EXPECT_FALSE(Program().Port().IsOpen());
        // The backup holds the message "working", taken from Corbase.mdb.
        EXPECT_EQ(folder.Column(QStringLiteral("bak2.mdb"),
                                QStringLiteral(R"(SELECT "MsgText" FROM "Message")")),
                  QStringList{QStringLiteral("working")});
        QByteArray item;
        // Shutdown records the backup under the bakup section as item2, in the clock's date.
        EXPECT_TRUE(Program().Corsys().ReadIni("bakup", "item2", item));
        EXPECT_EQ(item, "07/12/2026");
        EXPECT_EQ(Log().contains("Closing voice:localnet Not support!"), c.notSupportedLine);
        // A message of the test's own after the end: once it is in, so is anything the
        // program posted before it.
        constexpr int32_t kProbe = 99;
        hall::WindowMessagePoster probe;
        ASSERT_TRUE(probe.PostWindowMessage(title, {kProbe, 0}));
        // Rebuilt from the spy on each call, taking the first argument of each received signal as
        // its command.
        const auto received = [&] {
            QList<int32_t> commands;
            for (const QList<QVariant> &m : messages)
                commands << m.at(0).toInt();
            return commands;
        };
        // qWaitFor keeps processing events for up to 5000 ms until the probe has arrived.
        ASSERT_TRUE(QTest::qWaitFor([&] { return received().contains(kProbe); }, 5000));
        QList<int32_t> expected = {kProbe};
        // Only the MSG case expects the quit command before the probe. With no OrvType or with
        // Net, the probe arrives alone; Net instead logs the line that the voice link is not
        // supported.
        if (c.quitMessage)
            expected.prepend(hall::kVoiceCmdQuit);
        EXPECT_EQ(received(), expected);
        // Every way out runs the same end: a second one does nothing.
        Program().Shutdown();
        EXPECT_EQ(view.ended, 1);
        // Removed so the next case's backup check reads only the file its own Shutdown made.
        QFile::remove(folder.File(QStringLiteral("bak2.mdb")));
    }
}

TEST_F(CfgStart, AnotherFileIsWorkedOnAndCorbaseIsWhatIsBackedUp)
{
    // Branch.mdb carries its own marker, so reading bak2.mdb shows which file was copied.
    ASSERT_TRUE(folder.MakeDatabase(QStringLiteral("Branch.mdb"),
                                    CfgFolder::SmallHall(QStringLiteral("branch"))));
    view.answer = folder.File(QStringLiteral("Branch.mdb"));
    ASSERT_TRUE(Program().Main());
    EXPECT_EQ(Program().Db().FilePath(), view.answer);
    Program().Shutdown();
    EXPECT_EQ(folder.Column(QStringLiteral("bak2.mdb"),
                            QStringLiteral(R"(SELECT "MsgText" FROM "Message")")),
              QStringList{QStringLiteral("working")});
}

TEST_F(CfgStart, ShutdownWithTheDatabaseKeptMakesNoBackup)
{
    ASSERT_TRUE(Program().Main());
    // Passing true keeps the database open, and no backup file is made, though the program still
    // ends.
    Program().Shutdown(true);
    EXPECT_EQ(view.ended, 1);
    EXPECT_TRUE(Program().Db().IsOpen());
    EXPECT_FALSE(QFileInfo::exists(folder.File(QStringLiteral("bak2.mdb"))));
}

TEST(CfgObjectsView, ObjectsAreDrawnIdleUntilTheQueueIsStarted)
{
    struct Drawn
    {
        int16_t index;
        bool alive;
        bool changed;
        uint8_t status;
    };
    struct Map final : hall::ObjectMapView
    {
        void UpdateQObjectView(int16_t, hall::DeviceType, int16_t, const QByteArray &) override {}
        void DrawQObjectStatus(int16_t index, hall::DeviceType, bool alive, bool changed,
                               uint8_t status) override
        {
            drawn.push_back({index, alive, changed, status});
        }
        std::vector<Drawn> drawn;
    };
    auto tables = std::make_unique<hall::HallTables>();
    // Object 0 is alive with status 7 and not yet shown, while object 1 keeps its defaults. The
    // checks below show that status and changed are drawn as 0 and false in both cases, and that
    // alive reaches the map only once the queue is started.
    tables->QObjectCount = 2;
    tables->QObjects[0].Alive = true;
    tables->QObjects[0].Status = 7;
    tables->QObjects[0].StatusShown = false;
    for (bool started : {false, true}) {
        SCOPED_TRACE(started);
        Map map;
        hall::RefreshObjectsView(*tables, started, map);
        ASSERT_EQ(map.drawn.size(), 2u);
        EXPECT_EQ(map.drawn[0].alive, started);
        EXPECT_FALSE(map.drawn[1].alive);
        for (const Drawn &d : map.drawn) {
            EXPECT_FALSE(d.changed);
            EXPECT_EQ(d.status, 0);
        }
    }
}
