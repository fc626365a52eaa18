// The start routine in the test process, with windows that record what they were asked:
// the three ends of a start (a second instance, the run schedule, the database), a start
// whose port does not open, the pauses a start leaves out on emulated units, the start
// delay's window, the later build's start ("minimize", its log lines) and its daily
// power-off on the fake clock; and the command line and the announcer's transport by
// version.
#include "mainapp/mainprogram.h"

#include "engine/shared/programprofile.h"

#include "engine/bus/bus.h"
#include "engine/bus/portcheck.h"
#include "engine/db/database.h"
#include "engine/journal/pendingwork.h"
#include "engine/journal/refusedwork.h"
#include "engine/queue/halltables.h"
#include "engine/queue/runstate.h"
#include "engine/shared/inifile.h"
#include "engine/shared/wait.h"
#include "engine/shared/windowchannel.h"
#include "engine/voice/voiceserver.h"
#include "mainapp/clientserver.h"
#include "mainapp/mainloop.h"
#include "mainapp/programwindows.h"
#include "tests/engine/db/seededhall.h"
#include "tests/engine/voice/voiceclient.h"
#include "tests/mainapp/linkclient.h"
#include "tests/support/busemulator.h"
#include "tests/support/fakeclock.h"
#include "tests/support/instantpauses.h"
#include "tests/support/printers.h"
#include "tests/support/testdir.h"
#include "tests/support/uniquename.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

using hall::BoxIcon;
using hall::test::TestDir;

// Windows that show nothing and record what they were asked.
class RecordingWindows final : public hall::ProgramWindows, public hall::StartupCheckView
{
public:
    void ShowMessage(BoxIcon icon, const QString &text) override
    {
        boxes.append({icon, text});
        if (text != heldBox)
            return;
        // A modal box: open until CloseBoxes, or until the test gives up on it.
        QEventLoop box;
        boxLoop = &box;
        QTimer::singleShot(0, whileBoxOpen);
        QTimer::singleShot(kBoxGiveUp, &box, &QEventLoop::quit);
        box.exec();
        boxLoop = nullptr;
    }
    void CloseBoxes() override
    {
        if (boxLoop) {
            ++boxesClosed;
            boxLoop->quit();
        }
    }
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
    void CloseWindows() override
    {
        closed = true;
        steps.append(QStringLiteral("windows"));
    }
    void CloseSimulators() override { steps.append(QStringLiteral("simulators")); }
    void MinimizeMainWindow() override { ++minimized; }
    void ShowStartWait(const QString &text) override
    {
        startWaits.append(text);
        if (onStartWait)
            onStartWait();
    }
    std::function<void()> onStartWait;

    struct Box
    {
        BoxIcon icon;
        QString text;
    };
    QList<Box> boxes;
    static constexpr std::chrono::seconds kBoxGiveUp{30};
    QString heldBox; // this box stays open, and whileBoxOpen runs in it
    std::function<void()> whileBoxOpen;
    QEventLoop *boxLoop = nullptr;
    int boxesClosed = 0; // open boxes that CloseBoxes closed
    QList<QString> checkTexts;
    int closeCheckAt = 0;
    bool checkLoaded = false;
    bool mainLoaded = false;
    bool closed = false;
    int minimized = 0;
    QStringList steps; // the daily power-off's window steps, in order
    QStringList startWaits;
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
        // "noroam"'s shared data folder lies in the test's own folder, never the machine's.
        cmd.SharedDataBase = dir.File(QStringLiteral("machine"));
        ASSERT_TRUE(QDir().mkpath(cmd.SharedDataBase));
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
    // The messages of the log, without their time stamps, in order.
    QList<QByteArray> LogMessages() const
    {
        QList<QByteArray> lines;
        for (const QByteArray &line : Log().split('\n')) {
            const qsizetype at = line.indexOf("##");
            if (at >= 0)
                lines.append(line.mid(at + 2).trimmed());
        }
        return lines;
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
    // No unit can report a ticket of the last run: kiosks are served.
    EXPECT_FALSE(p.Run().UnitsUnheard);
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

// With "--no-start-pauses" the start on an emulated line pauses not at all; without it the
// units get their pauses after the reset broadcast and at the end of the initialisation.
TEST_F(MainProgramTest, TheNoStartPausesWordLeavesOutTheUnitsPauses)
{
    hall::test::BusEmulator emulator;
    ASSERT_TRUE(emulator.IsOpen());
    ASSERT_TRUE(Corsys().WriteIni("Comm", "Device", emulator.DevicePath()));
    ASSERT_TRUE(Corsys().WriteIni("Comm", "Baud", "9600"));
    for (const bool word : {false, true}) {
        SCOPED_TRACE(word ? "with the word" : "without");
        cmd.NoStartPauses = word;
        hall::test::InstantPauses pauses;
        hall::MainProgram &p = Program();
        ASSERT_TRUE(p.Main());
        ASSERT_TRUE(Log().contains("Initialize system..\r"));
        // No number is given before the first walk has heard the units.
        EXPECT_TRUE(p.Run().UnitsUnheard);
        std::chrono::milliseconds paused{0};
        for (const std::chrono::milliseconds pause : pauses.pauses)
            paused += pause;
        EXPECT_EQ(paused, word ? std::chrono::milliseconds{0}
                               : hall::InitPauses{}.afterResetBroadcast + hall::InitPauses{}.atEnd);
        p.Shutdown();
        program.reset();
    }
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

// A table the hall needs cannot be read, and not for the moment (here it is gone): the start
// ends in the database box rather than serve on tables it could not read.
TEST_F(MainProgramTest, AStartWhoseTablesCannotBeReadEndsInTheDatabaseBox)
{
    ASSERT_TRUE(Program().Main());
    program->Shutdown();
    program.reset();
    const QString name = hall::test::UniqueName(QStringLiteral("drop"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dir.File(QStringLiteral("Orv6.8.sqlite")));
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral(R"(DROP TABLE "ScanPlan")")))
            << query.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase(name);
    windows.boxes.clear();
    EXPECT_FALSE(Program().Main());
    EXPECT_EQ(program->ExitCode(), 1);
    ASSERT_FALSE(windows.boxes.isEmpty());
    EXPECT_EQ(windows.boxes.last().icon, BoxIcon::Critical);
    EXPECT_EQ(windows.boxes.last().text, QStringLiteral("Database error!!!"));
    EXPECT_TRUE(Log().contains("The hall's tables cannot be read; the program ends"));
    EXPECT_FALSE(program->Clients().IsListening());
}

namespace {

// A PostgreSQL database of its own on the test server, dropped at the end, and a connection
// to it named `name` on the calling thread.
class PgDatabase
{
public:
    PgDatabase() : m_name(hall::test::UniqueName(QStringLiteral("hall_start")).toLower())
    {
        m_name.replace(QLatin1Char('-'), QLatin1Char('_'));
        m_created = Admin(QStringLiteral("CREATE DATABASE \"%1\"").arg(m_name));
    }
    ~PgDatabase()
    {
        if (m_created)
            Admin(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(m_name));
    }
    bool Created() const { return m_created; }
    const QString &Name() const { return m_name; }
    static QSqlDatabase Connect(const QString &connection, const QString &database)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        db.setHostName(qEnvironmentVariable("HALL_TEST_PG_HOST"));
        db.setPort(qEnvironmentVariableIntValue("HALL_TEST_PG_PORT"));
        db.setUserName(qEnvironmentVariable("HALL_TEST_PG_USER"));
        db.setDatabaseName(database);
        db.open();
        return db;
    }

private:
    static bool Admin(const QString &sql)
    {
        const QString name = hall::test::UniqueName(QStringLiteral("admin"));
        bool ok = false;
        {
            QSqlDatabase db = Connect(name, QStringLiteral("postgres"));
            ok = db.isOpen() && QSqlQuery(db).exec(sql);
        }
        QSqlDatabase::removeDatabase(name);
        return ok;
    }

    QString m_name;
    bool m_created = false;
};

// Corsys.ini's login to the test server's database `name`; false when a key is not written.
bool WritePgLogin(const hall::IniFile &corsys, const QString &name)
{
    return corsys.WriteIni("SQLLogin", "Driver", "postgresql") &&
           corsys.WriteIni("SQLLogin", "Server",
                           qgetenv("HALL_TEST_PG_HOST") + ',' + qgetenv("HALL_TEST_PG_PORT")) &&
           corsys.WriteIni("SQLLogin", "Mode", "1") &&
           corsys.WriteIni("SQLLogin", "User", qgetenv("HALL_TEST_PG_USER")) &&
           corsys.WriteIni("SQLLogin", "Database", name.toUtf8());
}

} // namespace

// PostgreSQL: another session holds rData with ACCESS EXCLUSIVE (what a VACUUM FULL or an
// ALTER TABLE takes) from before the start and longer than the start's reads wait for a
// lock. The start says once what it waits for, serves nobody meanwhile and, as soon as the
// lock goes, reads every table and gives back every waiting ticket, as a normal start would.
TEST_F(MainProgramTest, AStartWhoseReadsALockRefusesWaitsForItAndThenLoadsTheWholeHall)
{
    if (qEnvironmentVariableIsEmpty("HALL_TEST_PG_HOST")) {
        if (qEnvironmentVariableIntValue("HALL_TEST_PG_REQUIRED") != 0)
            FAIL() << "no PostgreSQL test server (scripts/pg-test-server.sh)";
        GTEST_SKIP() << "no PostgreSQL test server (scripts/pg-test-server.sh)";
    }
    PgDatabase pg;
    ASSERT_TRUE(pg.Created());
    const hall::IniFile corsys = Corsys();
    ASSERT_TRUE(WritePgLogin(corsys, pg.Name()));
    // The first start makes the tables; the hall and two waiting tickets of A go in.
    ASSERT_TRUE(Program().Main());
    program->Shutdown();
    program.reset();
    const QString setup = hall::test::UniqueName(QStringLiteral("setup"));
    {
        QSqlDatabase db = PgDatabase::Connect(setup, pg.Name());
        ASSERT_TRUE(db.isOpen());
        hall::test::SeedHall([&db](const QString &sql, const QVariantList &values) {
            QSqlQuery query(db);
            query.prepare(sql);
            for (const QVariant &value : values)
                query.addBindValue(value);
            EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString();
        });
        for (int n = 1; n <= 2; ++n) {
            QSqlQuery query(db);
            query.prepare(
                QStringLiteral(R"(INSERT INTO "rData" ("TicketNo", "ServiceId", "DisplayId",
                "DateTime", "Announced", "Action", "Call", "Flags", "ticketFlag", "ticketChain")
                VALUES (?, 1, 0, ?, 0, 0, 0, 0, 0, ';01'))"));
            query.addBindValue(n);
            query.addBindValue(QDateTime(clock.Today(), QTime(16, 0, n)));
            EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString();
        }
    }
    QSqlDatabase::removeDatabase(setup);

    // The lock is taken before the start and let go once the start said it waits.
    std::promise<bool> taken;
    std::atomic<bool> released{false};
    const QString logFile = dir.File(QStringLiteral("Log/Log%1.txt").arg(clock.Today().day()));
    std::thread holder([&] {
        const QString name = hall::test::UniqueName(QStringLiteral("holder"));
        {
            QSqlDatabase db = PgDatabase::Connect(name, pg.Name());
            QSqlQuery query(db);
            const bool locked =
                db.isOpen() && query.exec(QStringLiteral("BEGIN")) &&
                query.exec(QStringLiteral(R"(LOCK TABLE "rData" IN ACCESS EXCLUSIVE MODE)"));
            taken.set_value(locked);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (locked && std::chrono::steady_clock::now() < deadline) {
                QFile log(logFile);
                if (log.open(QIODevice::ReadOnly) &&
                    log.readAll().contains("The start waits for the database"))
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            query.exec(QStringLiteral("COMMIT"));
            released = true;
        }
        QSqlDatabase::removeDatabase(name);
    });
    ASSERT_TRUE(taken.get_future().get());
    // The start says it waits at its first statement given up, not after trying the rest.
    quint64 givenUpAtTheWait = 0;
    windows.onStartWait = [this, &givenUpAtTheWait] {
        if (givenUpAtTheWait == 0)
            givenUpAtTheWait = program->Db().GiveUps();
    };
    const bool started = Program().Main();
    holder.join();
    ASSERT_TRUE(started);
    EXPECT_TRUE(released);
    EXPECT_EQ(givenUpAtTheWait, 1U);
    const QByteArray log = Log();
    EXPECT_EQ(log.count("The start waits for the database (lock time-out"), 1) << log.constData();
    EXPECT_EQ(log.count("The start read the hall's tables; it goes on"), 1);
    ASSERT_EQ(windows.startWaits.size(), 2);
    EXPECT_TRUE(windows.startWaits.first().startsWith(QStringLiteral("Waiting for the database")));
    EXPECT_TRUE(windows.startWaits.last().isEmpty());
    // The whole hall: every service and unit, the scan plan, the waiting tickets, the series.
    hall::HallTables &t = program->Tables();
    EXPECT_EQ(t.ServiceCount, hall::test::seeded::kServices);
    EXPECT_EQ(t.QObjectCount, hall::test::seeded::kObjects);
    EXPECT_GT(t.ScanPlanCount, 0);
    EXPECT_EQ(t.QServices[hall::test::seeded::A].NormalQ.Count, 2);
    EXPECT_EQ(t.QServices[hall::test::seeded::A].NextTicketNo, 3);
    EXPECT_EQ(program->Run().GlobalTicketNo, 3);
    program->Shutdown();
    program.reset();
}

// A start on a renew day whose archive another session's lock holds up (a SHARE lock on
// rData: the reads go on, the writes wait): the start serves the new day at once, none of
// the earlier day's waiting tickets, and the archive is stored once the lock goes.
TEST_F(MainProgramTest, AStartOnARenewDayWhoseArchiveALockHoldsUpServesTheNewDay)
{
    if (qEnvironmentVariableIsEmpty("HALL_TEST_PG_HOST")) {
        if (qEnvironmentVariableIntValue("HALL_TEST_PG_REQUIRED") != 0)
            FAIL() << "no PostgreSQL test server (scripts/pg-test-server.sh)";
        GTEST_SKIP() << "no PostgreSQL test server (scripts/pg-test-server.sh)";
    }
    PgDatabase pg;
    ASSERT_TRUE(pg.Created());
    const hall::IniFile corsys = Corsys();
    ASSERT_TRUE(WritePgLogin(corsys, pg.Name()));
    ASSERT_TRUE(Program().Main());
    program->Shutdown();
    program.reset();
    // Yesterday's renew ran; two of yesterday's tickets of A still wait.
    const QDate yesterday = clock.Today().addDays(-1);
    ASSERT_TRUE(corsys.WriteIni("System", "Renew", "2026-04-04"));
    const QString setup = hall::test::UniqueName(QStringLiteral("setup"));
    const auto exec = [&setup](const QString &sql, const QVariantList &values) {
        QSqlQuery query(QSqlDatabase::database(setup));
        query.prepare(sql);
        for (const QVariant &value : values)
            query.addBindValue(value);
        EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString();
    };
    {
        QSqlDatabase db = PgDatabase::Connect(setup, pg.Name());
        ASSERT_TRUE(db.isOpen());
        hall::test::SeedHall(exec);
        exec(QStringLiteral(R"(UPDATE "SystemRenew" SET "RenewDate" = '2026-04-04')"), {});
        for (int n = 1; n <= 2; ++n)
            exec(QStringLiteral(R"(INSERT INTO "rData" ("TicketNo", "ServiceId", "DisplayId",
                "DateTime", "Announced", "Action", "Call", "Flags", "ticketFlag", "ticketChain")
                VALUES (?, 1, 0, ?, 0, 0, 0, 0, 0, ';01'))"),
                 {n, QDateTime(yesterday, QTime(16, 0, n))});
    }
    QSqlDatabase::removeDatabase(setup);

    std::promise<bool> taken;
    std::promise<void> started;
    std::atomic<bool> released{false};
    std::thread holder([&] {
        const QString name = hall::test::UniqueName(QStringLiteral("holder"));
        {
            QSqlDatabase db = PgDatabase::Connect(name, pg.Name());
            QSqlQuery query(db);
            const bool locked = db.isOpen() && query.exec(QStringLiteral("BEGIN")) &&
                                query.exec(QStringLiteral(R"(LOCK TABLE "rData" IN SHARE MODE)"));
            taken.set_value(locked);
            // Held until the start has ended, at most a minute: a start that waited for it
            // ends only after it went, which the marker tells.
            if (locked)
                started.get_future().wait_for(std::chrono::seconds(60));
            released = true;
            query.exec(QStringLiteral("COMMIT"));
        }
        QSqlDatabase::removeDatabase(name);
    });
    ASSERT_TRUE(taken.get_future().get());
    const bool ran = Program().Main();
    EXPECT_FALSE(released) << "the start waited for the lock";
    started.set_value();
    holder.join();
    ASSERT_TRUE(ran);
    hall::HallTables &t = program->Tables();
    EXPECT_EQ(t.QServices[hall::test::seeded::A].NormalQ.Count, 0);
    EXPECT_EQ(t.QServices[hall::test::seeded::A].NextTicketNo,
              t.QServices[hall::test::seeded::A].q_Series + 1);
    EXPECT_EQ(program->Run().GlobalTicketNo, 1);
    // The archive is stored by the writer once the lock is gone.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !program->Db().Pending().Waiting(); }, 20000));
    {
        QSqlDatabase db = PgDatabase::Connect(setup, pg.Name());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral(R"(SELECT (SELECT COUNT(*) FROM "rData"),
                                                  (SELECT COUNT(*) FROM "qData"))")));
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toInt(), 0);
        EXPECT_EQ(query.value(1).toInt(), 2);
    }
    QSqlDatabase::removeDatabase(setup);
    program->Shutdown();
    program.reset();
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

TEST_F(MainProgramTest, TheLaterBuildHidesOnMinimizeInAnyCaseAndLogsItsVersion)
{
    struct Case
    {
        hall::Program edition;
        const char *line;
        bool minimized;
    };
    const Case cases[] = {
        {hall::Program::Orvinsql, "/minimize", true},
        {hall::Program::Orvinsql, "/MINIMIZE noroamx", true},
        {hall::Program::Orvinsql, "x/MinImizeD", true},
        {hall::Program::Orvinsql, "/minimise", false},
        {hall::Program::Orvin, "/minimize", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        cmd.Line = QString::fromLatin1(c.line);
        windows.minimized = 0;
        Program(c.edition).SetProgramVersion("6.10.8");
        ASSERT_TRUE(program->Main());
        EXPECT_EQ(windows.minimized, c.minimized ? 1 : 0);
        QList<QByteArray> lines = LogMessages();
        lines = lines.mid(lines.lastIndexOf("---System Startup---"));
        const bool later = c.edition == hall::Program::Orvinsql;
        EXPECT_EQ(lines.contains("before splash"), !later);
        const qsizetype options = lines.indexOf("**** Options ****");
        ASSERT_GT(options, 0);
        EXPECT_EQ(lines.at(options - 1) == "Orvin=6.10.8-build6", later);
        EXPECT_EQ(lines.contains("Orvin=6.10.8-build6"), later);
        program->Shutdown();
        program.reset();
    }
}

TEST_F(MainProgramTest, TheDailyPowerOffClosesEverythingInOrderAndEndsTheRun)
{
    clock.SetNow(QDateTime(QDate(2026, 4, 6), QTime(8, 0)));
    ASSERT_TRUE(Corsys().WriteIni("SCHEDULE", "AutoShutDown", "yes"));
    dir.Write(QStringLiteral("voice.ini"), "[Comm]\nOrvType=net\n");
    hall::MainProgram &p = Program(hall::Program::Orvinsql);
    int powerOffs = 0;
    p.SetPowerOff([&] {
        ++powerOffs;
        EXPECT_TRUE(p.Run().Terminate);
        EXPECT_FALSE(p.Clients().IsListening());
        EXPECT_FALSE(p.Db().IsOpen());
        EXPECT_EQ(windows.steps, QStringList{QStringLiteral("simulators")});
        windows.steps.append(QStringLiteral("power-off"));
    });
    ASSERT_TRUE(p.Main());
    hall::test::VoiceClient local(p.Voice().ServerPort());
    ASSERT_TRUE(local.Register("local"));
    const quint16 clientPort = p.Clients().ServerPort();
    QSignalSpy ended(&p, &hall::MainProgram::Ended);

    p.SetQueueStarted(true);
    p.Loop().Pass(); // 08:00 arms it
    clock.SetNow(QDateTime(QDate(2026, 4, 6), QTime(17, 59, 59)));
    p.Loop().Pass();
    EXPECT_EQ(powerOffs, 0);
    EXPECT_TRUE(p.Db().IsOpen());

    clock.SetNow(QDateTime(QDate(2026, 4, 6), QTime(18, 0)));
    p.Loop().Pass();
    EXPECT_EQ(powerOffs, 1);
    EXPECT_EQ(windows.steps, (QStringList{QStringLiteral("simulators"), QStringLiteral("power-off"),
                                          QStringLiteral("windows")}));
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(p.Loop().IsRunning());
    EXPECT_TRUE(local.Receives("z||"));
    QTcpSocket refused;
    refused.connectToHost(QStringLiteral("127.0.0.1"), clientPort);
    EXPECT_FALSE(refused.waitForConnected(5000));
    EXPECT_EQ(LogMessages().last(), "---System Terminate---");

    // Nothing runs twice: a later pass, the window's close, the close's own end.
    p.Loop().Pass();
    p.RequestClose();
    p.Shutdown();
    EXPECT_EQ(powerOffs, 1);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(LogMessages().count("---System Terminate---"), 1);
}

TEST_F(MainProgramTest, APowerOffCommandThatCannotStartIsLoggedAndTheProgramEndsAnyway)
{
    ASSERT_TRUE(Corsys().WriteIni("SCHEDULE", "ShutdownCommand", "./poweroff-here --now"));
    hall::MainProgram &p = Program(hall::Program::Orvinsql);
    ASSERT_TRUE(p.Main());
    QSignalSpy ended(&p, &hall::MainProgram::Ended);
    p.Loop().Stop(); // called from outside a pass, it ends the run itself
    p.ShutdownPC();
    EXPECT_EQ(ended.count(), 1);
    const QList<QByteArray> lines = LogMessages();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.at(lines.size() - 2),
              "The power-off command could not be started: the program \"./poweroff-here\" is to "
              "be a name found on the PATH");
    EXPECT_EQ(lines.last(), "---System Terminate---");
}

// A kiosk's "U" waits behind the bus (here a hold) when the program's close is asked: it runs
// before the end, and is refused (FFFF) as everything from the close on, for the program
// ends before the kiosk's ticket could be reported. Asked before the close, it gets a number.
TEST_F(MainProgramTest, AKiosksRequestBehindTheBusWhenTheCloseIsAskedGetsNoNumber)
{
    ASSERT_TRUE(Program().Main());
    program->Shutdown();
    program.reset();
    const QString setup = hall::test::UniqueName(QStringLiteral("setup"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), setup);
        db.setDatabaseName(dir.File(QStringLiteral("Orv6.8.sqlite")));
        ASSERT_TRUE(db.open());
        const auto exec = [&db](const QString &sql, const QVariantList &values) {
            QSqlQuery query(db);
            query.prepare(sql);
            for (const QVariant &value : values)
                query.addBindValue(value);
            EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString();
        };
        hall::test::SeedHall(exec);
        exec(QStringLiteral(
                 R"(INSERT INTO "Display" ("d_Id", "d_On", "d_Address", "d_Type", "d_name",
                        "d_Number", "d_VoiceLocal", "d_HubId")
                    VALUES (12, 1, 102, 7, 'Kiosk', 35, 1, 0))"),
             {});
        exec(QStringLiteral(R"(INSERT INTO "Queue-Display" ("ID", "d_Id", "q_Id", "q_priority")
                               VALUES (7, 12, 1, 1))"),
             {});
    }
    QSqlDatabase::removeDatabase(setup);

    hall::MainProgram &p = Program();
    ASSERT_TRUE(p.Main());
    QSignalSpy ended(&p, &hall::MainProgram::Ended);
    hall::test::LinkClient kiosk(p.Clients().ServerPort());
    kiosk.Send("A23Kiosk||");
    EXPECT_EQ(kiosk.Next(), "aKiosk");
    EXPECT_EQ(kiosk.Next(), "kY");
    kiosk.Send("U01||");
    EXPECT_EQ(kiosk.Next().left(5), "u0001");
    {
        hall::Bus::Hold exchange(p.TheBus());
        const qsizetype queued = p.TheBus().PendingWork();
        kiosk.Send("U01||");
        ASSERT_TRUE(QTest::qWaitFor([&] { return p.TheBus().PendingWork() == queued + 1; },
                                    hall::test::kLinkWaitMs));
        p.RequestClose();
        EXPECT_EQ(ended.count(), 0);
    }
    EXPECT_EQ(kiosk.Next(), "uFFFF00000000");
    ASSERT_TRUE(ended.count() > 0 || ended.wait(hall::test::kLinkWaitMs));
    program.reset();
}

// The end finds ticket work that neither the database (it refuses every new row) nor the
// journal (its name is a folder) keeps: it goes beside the day's log and the log counts
// it; a box says so when the user closed the program, never when the system ended it.
TEST_F(MainProgramTest, WorkThatNeitherStoreKeepsIsCountedAtTheEndInABoxOnlyForTheUser)
{
    using By = hall::MainProgram::CloseBy;
    for (const By by : {By::User, By::System}) {
        SCOPED_TRACE(by == By::User ? "user" : "system");
        const QStringList entries =
            QDir(dir.Path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
        for (const QString &name : entries)
            QFileInfo(dir.File(name)).isDir() ? QDir(dir.File(name)).removeRecursively()
                                              : QFile::remove(dir.File(name));
        windows.boxes.clear();
        ASSERT_TRUE(QDir().mkdir(dir.File(QLatin1String(hall::kPendingJournalName))));
        hall::MainProgram &p = Program(hall::Program::Orvinsql);
        ASSERT_TRUE(p.Main());
        // Another session holds the file's write lock: every write waits out the busy
        // time-out and fails for the moment (a trigger's refusal would be a rule's, judged
        // by other tickets' work and set aside after a moment).
        const QString lockName = QStringLiteral("mainprogram-file-lock");
        {
            QSqlDatabase lock = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), lockName);
            lock.setDatabaseName(p.Db().Connection().databaseName());
            ASSERT_TRUE(lock.open());
            ASSERT_TRUE(QSqlQuery(lock).exec(QStringLiteral("BEGIN IMMEDIATE")));
        }
        const auto unlock = [&lockName] {
            {
                QSqlDatabase lock = QSqlDatabase::database(lockName, false);
                QSqlQuery(lock).exec(QStringLiteral("ROLLBACK"));
                lock.close();
            }
            QSqlDatabase::removeDatabase(lockName);
        };
        hall::PendingWork &work = p.Db().Pending();
        hall::TicketEvent add;
        add.when = clock.Now();
        add.ticket = work.NewPlaceholder();
        add.ticketNo = 50;
        add.serviceId = 1;
        work.Add(add);
        // The writer is refused too, and the journal's name is a folder.
        ASSERT_TRUE(QTest::qWaitFor([&work] { return work.InMemoryOnly(); }, 20000));
        // What goes aside is the event as it waits, with the key of its work.
        ASSERT_EQ(work.Count(), 1);
        add.workKey = work.Events().front().workKey;
        add.workSeq = work.Events().front().workSeq;
        EXPECT_EQ(work.Events().front(), add);
        const QString aside = p.Db().PendingAsidePath();

        p.RequestClose(by);
        p.Shutdown();
        unlock();
        const qsizetype boxes =
            std::count_if(windows.boxes.begin(), windows.boxes.end(), [](const auto &box) {
                return box.text.startsWith(
                    QStringLiteral("1 ticket events could be stored neither in the database "
                                   "nor in the journal. They are kept in "));
            });
        EXPECT_EQ(boxes, by == By::User ? 1 : 0);
        EXPECT_TRUE(Log().contains("Pending work: 1 ticket events (1 new tickets) could be kept "
                                   "neither in the database nor in the journal; written to "));
        EXPECT_EQ(QFileInfo(aside).absolutePath(), dir.File(QStringLiteral("Log")));
        EXPECT_EQ(hall::WorkJournal(aside).Load(), std::vector<hall::TicketEvent>{add});
        program.reset();
    }
}

// A ticket of today whose new row the database refused in an earlier run (its placeholder
// in the refused work's file, with that of yesterday's ticket): the start puts today's back
// into a queue, not stored, goes on numbering after it, and counts the file's events as
// news; yesterday's stays in the file only.
TEST_F(MainProgramTest, AStartGivesBackTodaysTicketsThatWereSetAside)
{
    hall::MainProgram &first = Program();
    ASSERT_TRUE(first.Main());
    first.Shutdown();
    program.reset();
    const auto add = [](int32_t placeholder, int16_t number, const QDateTime &when) {
        hall::TicketEvent e;
        e.when = when;
        e.ticket = placeholder;
        e.ticketNo = number;
        e.serviceId = 1;
        e.text = ";01";
        return e;
    };
    QByteArray error;
    ASSERT_TRUE(
        hall::WorkJournal(dir.File(QLatin1String(hall::kPendingJournalName)) +
                          QLatin1String(hall::kRefusedSuffix))
            .Append({add(-4, 12, clock.Now().addDays(-1)), add(-9, 7, clock.Now().addSecs(-60))},
                    error))
        << error.constData();

    hall::MainProgram &p = Program();
    ASSERT_TRUE(p.Main());
    const hall::TicketRing &unknown = p.Tables().QServices[hall::kUnknownServiceIdx].NormalQ;
    ASSERT_EQ(unknown.Count, 1) << Log().constData();
    EXPECT_EQ(unknown.Items[unknown.Head].TicketNo, 7);
    EXPECT_EQ(unknown.Items[unknown.Head].TicketDBID, -9) << "not marked as not stored";
    EXPECT_EQ(p.Run().GlobalTicketNo, 8);
    EXPECT_EQ(p.Db().Pending().SetAsideUnacknowledged(), 2);
    EXPECT_TRUE(Log().contains("Pending work: 2 ticket events refused by the database are set "
                               "aside in "));
    p.Shutdown();
}

// The system's end (SIGTERM) or the window channel's close, asked while the start shows a
// box or waits: the box closes, the wait ends, the start goes no further (no later box, no
// announcer started after it, no "End initialize."), and the end runs once, as the close's.
TEST_F(MainProgramTest, ACloseAskedInTheStartsBoxOrWaitEndsTheStartThere)
{
    using By = hall::MainProgram::CloseBy;
    enum class During { PortBox, AnnouncerWait };
    const struct
    {
        const char *name;
        During during;
        By by;
    } cases[] = {
        {"the port box, SIGTERM", During::PortBox, By::System},
        {"the port box, the window's close", During::PortBox, By::User},
        {"the wait for the announcer left running, SIGTERM", During::AnnouncerWait, By::System},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dir.File(QStringLiteral("Log"))).removeRecursively();
        windows = RecordingWindows{};
        hall::MainProgram &p = Program();
        QSignalSpy ended(&p, &hall::MainProgram::Ended);
        const auto close = [&p, by = c.by] { p.RequestClose(by); };
        // An announcer left running that does not end when asked: the start waits for it.
        hall::WindowChannel oldAnnouncer;
        if (c.during == During::PortBox) {
            windows.heldBox = QStringLiteral("COM port used by another program!");
            windows.whileBoxOpen = close;
        } else {
            ASSERT_EQ(oldAnnouncer.Listen(cmd.AnnouncerWindow),
                      hall::WindowChannel::ListenResult::Listening);
            QObject::connect(&oldAnnouncer, &hall::WindowChannel::MessageReceived, &p, close,
                             Qt::QueuedConnection);
        }

        EXPECT_FALSE(p.Main());
        EXPECT_EQ(p.ExitCode(), 0);
        if (c.during == During::PortBox) {
            // No box after the one that was open.
            ASSERT_FALSE(windows.boxes.isEmpty());
            EXPECT_EQ(windows.boxes.last().text, windows.heldBox);
            EXPECT_EQ(windows.boxesClosed, 1);
        }
        EXPECT_EQ(ended.count(), 1);
        EXPECT_TRUE(windows.closed);
        EXPECT_TRUE(p.Run().Terminate);
        const QList<QByteArray> log = LogMessages();
        EXPECT_EQ(log.count("---System Terminate---"), 1);
        EXPECT_EQ(log.last(), "---System Terminate---");
        EXPECT_FALSE(log.contains("End initialize."));
        EXPECT_TRUE(std::none_of(log.cbegin(), log.cend(), [](const QByteArray &line) {
            return line.startsWith("The announcer could not be started");
        }));
        // The next program's waits wait again.
        EXPECT_FALSE(hall::WaitsEnded());

        // Nothing of the end runs twice.
        p.RequestClose();
        p.Shutdown();
        EXPECT_EQ(ended.count(), 1);
        EXPECT_EQ(LogMessages().count("---System Terminate---"), 1);
        program.reset();
    }
}

// The end tells the announcer to quit over its transport, which reaches it only once it
// has registered with the voice server or opened its message window. One that the run
// started and that has only its main window up so far is closed through that window, as
// the start closes one left running; it ran on alone before.
TEST_F(MainProgramTest, TheEndClosesTheAnnouncerItStartedBeforeItCanHearTheQuit)
{
    // The announcer: started, then gone; the test's channel stands for its main window.
    dir.Write(QStringLiteral("Sonvik"), "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(dir.File(QStringLiteral("Sonvik")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    cmd.AnnouncerMessageWindow = hall::test::UniqueName(QStringLiteral("ZEL_SONVIK"));
    for (const char *transport : {"net", "msg"}) {
        SCOPED_TRACE(transport);
        dir.Write(QStringLiteral("voice.ini"), QByteArray("[Comm]\nOrvType=") + transport + "\n");
        hall::MainProgram &p = Program();
        ASSERT_TRUE(p.Main());
        EXPECT_FALSE(LogMessages().contains("The announcer could not be started: " +
                                            QFile::encodeName(dir.File(QStringLiteral("Sonvik")))));
        hall::WindowChannel announcer;
        ASSERT_EQ(announcer.Listen(cmd.AnnouncerWindow),
                  hall::WindowChannel::ListenResult::Listening);
        QSignalSpy asked(&announcer, &hall::WindowChannel::MessageReceived);
        p.Shutdown();
        ASSERT_TRUE(asked.count() > 0 || asked.wait(10000));
        EXPECT_EQ(asked.first().at(0).toInt(), hall::kWindowCloseRequest);
        program.reset();
    }
}

TEST(OrvinCommandLine, TheTestWordsAreTakenOutOfTheLine)
{
    hall::OrvinCommandLine cmd;
    EXPECT_FALSE(cmd.NoStartPauses);
    QString error;
    ASSERT_TRUE(hall::ParseOrvinCommandLine(
        {QStringLiteral("Orvin"), QStringLiteral("/minimize"), QStringLiteral("--no-start-pauses"),
         QStringLiteral("--client-port"), QStringLiteral("3002"), QStringLiteral("noroam"),
         QStringLiteral("--shared-base"), QStringLiteral("/tmp/delay=9"),
         QStringLiteral("--announcer-window"), QStringLiteral("S1"),
         QStringLiteral("--announcer-arg"), QStringLiteral("--record"), QStringLiteral("/delay=3")},
        cmd, error));
    EXPECT_EQ(cmd.Line, QStringLiteral("/minimize noroam /delay=3"));
    EXPECT_EQ(cmd.ClientPort, 3002);
    EXPECT_TRUE(cmd.NoStartPauses);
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
        {"/Delay=60", 0, false},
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
