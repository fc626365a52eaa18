// The real Orvin program on a small hall of the test's own.
#include "tests/mainapp/orvinprocess.h"

#include "engine/db/database.h"
#include "engine/db/dbwork.h"
#include "engine/db/sqllogin.h"
#include "engine/shared/clock.h"
#include "engine/shared/inifile.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/windowchannel.h"
#include "mainapp/announcerstart.h"
#include "tests/support/testpaths.h"
#include "tests/support/uniquename.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace hall::test {

namespace {

const QString kOrvin = hall::test::BuildPath(HALL_ORVIN);

// The lines of the log a failed wait shows.
constexpr qsizetype kShownLogLines = 25;
const QByteArray kBoxLine = "Box shown: ";

// Runs one statement on the database's connection. A failure is a non-fatal expectation that names
// the statement, so the rest of a Seed batch still runs.
void Exec(Database &db, const char *sql)
{
    QSqlQuery query(db.Connection());
    EXPECT_TRUE(query.exec(QString::fromLatin1(sql))) << sql;
}

} // namespace

// Members are built in declaration order, so m_dir and the emulator already exist when the body
// runs. The body lays out the data folder, adds the units, writes the ini files and then seeds the
// database.
OrvinHall::OrvinHall(const QString &program)
    : m_program(program.isEmpty() ? kOrvin : program),
      m_instance(UniqueName(QStringLiteral("Orvin"))),
      m_announcer(UniqueName(QStringLiteral("Sonvik"))),
      m_announcerMessages(UniqueName(QStringLiteral("ZEL_SONVIK")))
{
    // The folder sits under the "base" folder that Arguments passes as --shared-base.
    m_dataPath = m_dir.File(QStringLiteral("base/Pelmora/Zel-Orv"));
    EXPECT_TRUE(QDir().mkpath(m_dataPath));
    QFile::setPermissions(m_dataPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(m_emulator.IsOpen());
    // Unit addresses 1, 32 and 40 match the d_Address of display rows 1 to 3 in SeedDatabase.
    // Counter 12 at address 100 gets no emulated unit.
    m_emulator.AddUnit(1, UnitKind::CounterKeypad);
    m_dispenser = &m_emulator.AddUnit(32, UnitKind::TicketDispenser);
    m_emulator.AddUnit(40, UnitKind::MainDisplay);
    // Settings are written first because Seed loads its SQL login from this same Corsys.ini.
    WriteSettings();
    SeedDatabase();
}

OrvinHall::~OrvinHall()
{
    // Each process still running is killed and given up to kOrvinWaitMs to finish, one after
    // another.
    for (const auto &process : m_processes) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(kOrvinWaitMs);
        }
    }
    // An announcer left behind (its Orvin was killed) is asked to end.
    AnnouncerWatch watch;
    // If the announcer's window still exists, it gets the close request. The test then expects
    // that window to be gone within the wait.
    if (watch.Watch(m_announcer)) {
        m_poster.PostWindowMessage(m_announcer, {kWindowCloseRequest, 0});
        EXPECT_TRUE(watch.WaitGone(std::chrono::milliseconds(kOrvinWaitMs)));
    }
}

void OrvinHall::WriteSettings()
{
    // The serial settings point the program at the emulator's device at 9600 baud. voice.ini
    // carries the reserved voice port and goes to the announcer through --ini.
    const IniFile corsys(QDir(m_dataPath).filePath(QStringLiteral("Corsys.ini")));
    EXPECT_TRUE(corsys.WriteIni("Comm", "Device", m_emulator.DevicePath()));
    EXPECT_TRUE(corsys.WriteIni("Comm", "Baud", "9600"));
    m_dir.Write(QStringLiteral("voice.ini"),
                "[Client]\nServer=127.0.0.1\nPort=" + QByteArray::number(VoicePort()) +
                    "\nName=local\n[Language]\nFirst=Vietnamese\nSecond=None\nThird=None\n");
}

void OrvinHall::Setting(const char *section, const char *key, const QByteArray &value)
{
    // Each call reopens the ini and writes one key. It only takes effect for programs started
    // afterwards.
    const IniFile corsys(QDir(m_dataPath).filePath(QStringLiteral("Corsys.ini")));
    EXPECT_TRUE(corsys.WriteIni(section, key, value));
}

void OrvinHall::Seed(std::initializer_list<const char *> statements)
{
    SqlLogin login;
    LoadSQLLogin(IniFile(QDir(m_dataPath).filePath(QStringLiteral("Corsys.ini"))), login);
    Database db(m_dataPath, DefaultClock());
    // On failure, the ASSERT returns from Seed at once, and none of the statements run.
    ASSERT_TRUE(db.OpenDatabase(login, nullptr));
    for (const char *sql : statements)
        Exec(db, sql);
    db.CloseDatabase();
}

void OrvinHall::SeedDatabase()
{
    // The Queue-Display rows let displays 1 and 4 serve queue 1. ScanPlan lists only the three
    // emulated units, in address order.
    Seed({R"(INSERT INTO "Queue" ("q_Id", "q_Number", "q_Series", "q_Limit", "q_route", "q_On",
                    "q_Name", "q_Button", "q_disablenewticket")
                VALUES (1, 1, 0, 0, 0, 1, 'Savings', 65, 0))",
          R"(INSERT INTO "Display" ("d_Id", "d_On", "d_Address", "d_Type", "d_name",
                    "d_Number", "d_VoiceLocal", "d_HubId")
                VALUES (1, 1, 1, 0, 'Counter 1', 1, 1, 0),
                       (2, 1, 32, 1, 'Dispenser', 50, 1, 0),
                       (3, 1, 40, 2, 'Main display', 2, 1, 0),
                       (4, 1, 100, 6, 'Counter 12', 12, 1, 0))",
          R"(INSERT INTO "Queue-Display" ("ID", "d_Id", "q_Id", "q_priority")
                VALUES (1, 1, 1, 1), (2, 4, 1, 1))",
          R"(INSERT INTO "ScanPlan" ("d_Id", "d_HubId", "Order")
                VALUES (1, 0, 1), (2, 0, 2), (3, 0, 3))",
          R"(INSERT INTO "Info-Direction" ("inf_Id", "d_Id", "Dir_Id")
                VALUES (3, 1, 2), (3, 4, 1))"});
}

QStringList OrvinHall::Arguments() const
{
    // Each announcer word follows its own --announcer-arg. So the words handed on are "--ini", the
    // voice.ini path, "--record" and the spoken.txt path.
    return {QStringLiteral("noroam"),
            QStringLiteral("--no-start-pauses"),
            QStringLiteral("--shared-base"),
            m_dir.File(QStringLiteral("base")),
            QStringLiteral("--client-port"),
            QString::number(ClientPort()),
            QStringLiteral("--voice-port"),
            QString::number(VoicePort()),
            QStringLiteral("--instance"),
            m_instance,
            QStringLiteral("--announcer-window"),
            m_announcer,
            QStringLiteral("--announcer-message-window"),
            m_announcerMessages,
            QStringLiteral("--announcer-arg"),
            QStringLiteral("--ini"),
            QStringLiteral("--announcer-arg"),
            m_dir.File(QStringLiteral("voice.ini")),
            QStringLiteral("--announcer-arg"),
            QStringLiteral("--record"),
            QStringLiteral("--announcer-arg"),
            m_dir.File(QStringLiteral("spoken.txt"))};
}

QProcess &OrvinHall::Start(const QStringList &words)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(m_program);
    // The test's words come after the fixed ones. For example, Start({"x"}) ends the list with
    // "... spoken.txt x".
    process->setArguments(Arguments() + words);
    // The environment is replaced only when something was set, and it starts from the system
    // environment. m_environment goes in last, so a HALL_PROGRAM_DIR set by SetEnvironment
    // overrides the folder.
    if (!m_programFolder.isEmpty() || !m_environment.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!m_programFolder.isEmpty())
            environment.insert(QStringLiteral("HALL_PROGRAM_DIR"), m_programFolder);
        environment.insert(m_environment);
        process->setProcessEnvironment(environment);
    }
    // Standard output is thrown away, while the program's error output shows in the test's own.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start();
    EXPECT_TRUE(process->waitForStarted(kOrvinWaitMs));
    m_processes.push_back(std::move(process));
    // The reference stays valid while the hall lives, because the QProcess is on the heap and only
    // its unique_ptr moves when the vector grows.
    return *m_processes.back();
}

QList<QByteArray> OrvinHall::Log() const
{
    // The writer is built only to learn the log file's path. A log that cannot be opened yields an
    // empty list.
    const LogWriter writer(m_dataPath, DefaultClock());
    QFile file(writer.LogFilePath());
    QList<QByteArray> lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qsizetype at = line.indexOf("##");
        // Only lines holding "##" count, and they keep the trimmed text after the first "##". For
        // example, "10:02 ## Ready\r" becomes "Ready".
        if (at >= 0)
            lines.append(line.mid(at + 2).trimmed());
    }
    return lines;
}

bool OrvinHall::AnyRunning() const
{
    for (const auto &process : m_processes) {
        if (process->state() != QProcess::NotRunning)
            return true;
    }
    return false;
}

::testing::AssertionResult OrvinHall::WaitLogged(const QByteArray &line, int count, int ms)
{
    QList<QByteArray> log;
    const auto box = [&log] {
        return std::find_if(log.cbegin(), log.cend(),
                            [](const QByteArray &l) { return l.startsWith(kBoxLine); });
    };
    bool ended = false;
    // Each poll rereads the whole log. The poll stops on enough matches, a box line or no running
    // program.
    const auto settled = [&] {
        // Whether a program still ran is seen before the log is read: a line written just
        // before the end is not missed.
        ended = !AnyRunning();
        log = Log();
        // log.count matches whole messages only. With count 2, two entries must equal `line`
        // exactly.
        return log.count(line) >= count || box() != log.cend() || ended;
    };
    const bool inTime = QTest::qWaitFor(settled, ms);
    // Success is checked before the stop reasons, so the line counts even if a box or the end
    // arrived in the same poll.
    if (log.count(line) >= count)
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "\"" << line.constData() << "\" not logged " << count << " time(s): ";
    // A box is reported ahead of an ended program, and an ended program ahead of the timeout.
    if (box() != log.cend())
        failure << "the program shows a box";
    else if (ended)
        failure << "no program of the hall runs";
    else if (!inTime)
        failure << "not within " << ms << " ms";
    failure << "; the log's last lines:";
    // Only the last kShownLogLines are shown. With 40 lines, i starts at 15.
    for (qsizetype i = std::max<qsizetype>(0, log.size() - kShownLogLines); i < log.size(); ++i)
        failure << "\n  " << log.at(i).constData();
    return failure;
}

bool OrvinHall::Close()
{
    // The request goes to the window named by --instance. The result only says whether it was
    // posted; nothing waits for the program to end.
    return m_poster.PostWindowMessage(m_instance, {kWindowCloseRequest, 0});
}

bool OrvinHall::AnnouncerGone(int ms)
{
    // Polls for the announcer's window, with events processed between polls, until it can no
    // longer be found or `ms` runs out.
    return QTest::qWaitFor([this] { return !FindWindowChannel(m_announcer); }, ms);
}

bool OrvinHall::AnnouncerUp(int ms)
{
    return QTest::qWaitFor([this] { return FindWindowChannel(m_announcer); }, ms);
}

} // namespace hall::test
