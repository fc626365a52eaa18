// Starting programs by argument vector, and the version question.
#include "engine/shared/programstart.h"

#include "tests/support/printers.h"
#include "tests/support/testdir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

using hall::test::TestDir;

namespace {

// Writes an executable shell script; returns its path.
QString Script(const TestDir &dir, const QString &name, const QByteArray &body)
{
    // The shebang goes in front of the body, so the file runs under /bin/sh with the body exactly
    // as given.
    const QString path = dir.Write(name, "#!/bin/sh\n" + body);
    // Owner read, write and execute. Without the execute bit, RunApp and GetFileProductVersion
    // treat a file as unstartable, as the NotExecutable cases below show.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

// The script writes each argument on its own line to args.tmp and then renames it to args, so the
// wait below only sees a complete file. One word carries a semicolon and a touch command, and the
// other a literal $HOME. Both must arrive exactly as written, and "injected" must never appear,
// which shows no shell read the arguments again.
TEST(RunApp, StartsWithTheArgumentsAsTheyStand)
{
    TestDir dir;
    const QString program =
        Script(dir, QStringLiteral("Sonvik"),
               "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.tmp\"\n"
               "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/args\"\n");
    const QString word = QStringLiteral("a b; touch ") + dir.File(QStringLiteral("injected"));
    qint64 pid = 0;
    // RunApp reports the started process id through the pointer; it starts at 0, so the next check
    // shows it was filled in.
    ASSERT_TRUE(hall::RunApp(program, {word, QStringLiteral("$HOME")}, &pid));
    EXPECT_GT(pid, 0);
    // RunApp does not wait for the program to finish, so the test polls up to 10 seconds for args
    // to appear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(dir.File(QStringLiteral("args"))); },
                                10'000));
    EXPECT_EQ(dir.Read(QStringLiteral("args")), QFile::encodeName(word) + "\n$HOME\n");
    EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("injected"))));
}

TEST(RunApp, AProgramThatCannotStartIsFalse)
{
    TestDir dir;
    // A missing file, an empty path and a file without the execute bit each give false.
    EXPECT_FALSE(hall::RunApp(dir.File(QStringLiteral("Sonvik"))));
    EXPECT_FALSE(hall::RunApp(QString()));
    dir.Write(QStringLiteral("NotExecutable"), "#!/bin/sh\n");
    EXPECT_FALSE(hall::RunApp(dir.File(QStringLiteral("NotExecutable"))));
}

TEST(GetFileProductVersion, VersionFileBesideTheProgram)
{
    TestDir dir;
    // The program would answer otherwise: the file is the one asked.
    const QString program = Script(dir, QStringLiteral("Sonvik"), "echo 9.9\n");
    // Only the first line counts, and its "\r" is dropped, giving "6.1". In the second file the
    // explicit length 8 keeps the NUL, and the version stops there, giving "5.2".
    dir.Write(QStringLiteral("Sonvik.version"), "6.1\r\nbuilt 2026-12-07\n");
    EXPECT_EQ(hall::GetFileProductVersion(program), "6.1");
    dir.Write(QStringLiteral("Sonvik.version"), QByteArray("5.2\0junk", 8));
    EXPECT_EQ(hall::GetFileProductVersion(program), "5.2");
}

TEST(GetFileProductVersion, ProgramAnswersVersion)
{
    TestDir dir;
    // The script exits 3 unless its first argument is --version, so getting "6.2.1" shows the flag
    // was passed; the second output line is ignored.
    const QString program = Script(dir, QStringLiteral("Sonvik"),
                                   "[ \"$1\" = --version ] || exit 3\necho 6.2.1\necho more\n");
    EXPECT_EQ(hall::GetFileProductVersion(program), "6.2.1");
}

TEST(GetFileProductVersion, NoVersionIsZero)
{
    TestDir dir;
    // In order: an empty path, a missing program, a non-executable file holding version text, a
    // program that prints nothing, and a program that prints a version but exits 1. Each gives
    // "0.0".
    EXPECT_EQ(hall::GetFileProductVersion(QString()), "0.0");
    EXPECT_EQ(hall::GetFileProductVersion(dir.File(QStringLiteral("Sonvik"))), "0.0");
    dir.Write(QStringLiteral("NotExecutable"), "6.0");
    EXPECT_EQ(hall::GetFileProductVersion(dir.File(QStringLiteral("NotExecutable"))), "0.0");
    EXPECT_EQ(hall::GetFileProductVersion(Script(dir, QStringLiteral("Silent"), "exit 0\n")),
              "0.0");
    EXPECT_EQ(
        hall::GetFileProductVersion(Script(dir, QStringLiteral("Fails"), "echo 6.0\nexit 1\n")),
        "0.0");
}

TEST(GetFileProductVersion, AProgramThatNeverAnswersIsCutOff)
{
    TestDir dir;
    // exec replaces the shell with sleep, so the process cut off after 200 ms is the sleeper
    // itself; the 10-second bound leaves room for slow machines.
    const QString program = Script(dir, QStringLiteral("Hangs"), "exec sleep 60\n");
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(hall::GetFileProductVersion(program, std::chrono::milliseconds(200)), "0.0");
    EXPECT_LT(timer.elapsed(), 10'000);
}
