// The power-off command: its default, how it is split and where its program may come from,
// and a start that reaches the program with its arguments (a script on a PATH of the
// test's own, never the machine's power-off).
#include "mainapp/poweroff.h"

#include "engine/shared/inifile.h"
#include "tests/support/printers.h"
#include "tests/support/testdir.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

using hall::test::TestDir;

namespace {

// PATH is the test's folder alone while it lives.
class OwnPath
{
public:
    explicit OwnPath(const QString &folder) : m_old(qgetenv("PATH"))
    {
        qputenv("PATH", QFile::encodeName(folder));
    }
    ~OwnPath() { qputenv("PATH", m_old); }
    OwnPath(const OwnPath &) = delete;
    OwnPath &operator=(const OwnPath &) = delete;

private:
    QByteArray m_old;
};

// A program `name` in `dir` that writes its arguments, one a line, to "called".
void AddRecorder(const TestDir &dir, const QString &name)
{
    const QString path =
        dir.Write(name, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" +
                            QFile::encodeName(dir.File(QStringLiteral("called"))) + "'\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

TEST(PowerOff, TheCommandComesFromCorsysWithItsDefault)
{
    TestDir dir;
    const hall::IniFile corsys(dir.File(QStringLiteral("Corsys.ini")));
    EXPECT_EQ(hall::ShutdownCommand(corsys), "systemctl poweroff");
    ASSERT_TRUE(corsys.WriteIni("SCHEDULE", "ShutdownCommand", ""));
    EXPECT_EQ(hall::ShutdownCommand(corsys), "systemctl poweroff");
    ASSERT_TRUE(corsys.WriteIni("SCHEDULE", "ShutdownCommand", "loginctl poweroff"));
    EXPECT_EQ(hall::ShutdownCommand(corsys), "loginctl poweroff");
}

TEST(PowerOff, OnlyAProgramOnThePathIsTakenAndNoShellReadsTheWords)
{
    TestDir dir;
    AddRecorder(dir, QStringLiteral("hall-off"));
    const OwnPath path(dir.Path());
    struct Case
    {
        const char *command;
        bool resolved;
        const char *arguments; // joined by "|"
    };
    const Case cases[] = {
        {"hall-off", true, ""},
        {"hall-off -t 30 \"two words\"", true, "-t|30|two words"},
        {"hall-off ; rm -rf x", true, ";|rm|-rf|x"},
        {"hall-off $(id) `id` > out", true, "$(id)|`id`|>|out"},
        {"", false, ""},
        {"   ", false, ""},
        {"./hall-off", false, ""},
        {"/bin/true", false, ""},
        {"no-such-program-here", false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        QString program;
        QStringList arguments;
        QString error;
        ASSERT_EQ(hall::ResolveShutdownCommand(c.command, program, arguments, error), c.resolved)
            << error.toStdString();
        EXPECT_EQ(error.isEmpty(), c.resolved);
        if (c.resolved) {
            EXPECT_EQ(program, dir.File(QStringLiteral("hall-off")));
            EXPECT_EQ(arguments.join(QLatin1Char('|')), QLatin1String(c.arguments));
        }
    }
}

TEST(PowerOff, TheStartReachesTheProgramWithItsArgumentsAndReportsAFailure)
{
    TestDir dir;
    AddRecorder(dir, QStringLiteral("hall-off"));
    const OwnPath path(dir.Path());
    QString error;
    ASSERT_TRUE(hall::StartPowerOff("hall-off --when \"now please\"", error))
        << error.toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dir.Read(QStringLiteral("called")).endsWith("please\n"); }, 10000));
    EXPECT_EQ(dir.Read(QStringLiteral("called")), "--when\nnow please\n");

    EXPECT_FALSE(hall::StartPowerOff("shutdown -h now", error));
    EXPECT_EQ(error, QStringLiteral("no program \"shutdown\" on the PATH"));
}
