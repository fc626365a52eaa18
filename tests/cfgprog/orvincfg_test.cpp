// The program itself: its version answer, and a start from a program folder named by
// HALL_PROGRAM_DIR that reaches the database dialog (which only a person answers).
#include "tests/cfgprog/cfgfolder.h"
#include "tests/support/logcapture.h"
#include "tests/support/programfolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

using hall::test::CfgFolder;

namespace {

QString Orvincfg()
{
    return QDir(hall::test::ProgramFolder()).filePath(QStringLiteral("Orvincfg"));
}

} // namespace

TEST(OrvincfgProgram, AnswersItsVersion)
{
    QFile versionFile(Orvincfg() + QStringLiteral(".version"));
    ASSERT_TRUE(versionFile.open(QIODevice::ReadOnly));
    QProcess process;
    process.start(Orvincfg(), {QStringLiteral("--version")});
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(process.readAllStandardOutput(), versionFile.readAll());
}

TEST(OrvincfgProgram, StartsInTheFolderItIsGivenAndWaitsForTheDatabaseFile)
{
    CfgFolder folder;
    ASSERT_TRUE(folder.MakeDatabase(QStringLiteral("Corbase.mdb")));
    folder.Write(QStringLiteral("voice.ini"), "[Comm]\r\nOrvType=net\r\n");
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HALL_PROGRAM_DIR"), folder.Path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(Orvincfg());
    ASSERT_TRUE(process.waitForStarted(10000));
    // The program's clock is the machine's: the day's file is whichever the log has.
    const auto lines = [&] {
        QList<QByteArray> all;
        const QDir log(folder.File(QStringLiteral("Log")));
        for (const QString &name : log.entryList({QStringLiteral("Log*.txt")}, QDir::Files))
            all << hall::test::LogFileLines(log.filePath(name));
        return all;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return lines().contains("before DBOpen.."); }, 30000));
    EXPECT_TRUE(lines().contains("Voice Type=net"));
    // The dialog is open; nothing more happens until it is answered.
    EXPECT_EQ(process.state(), QProcess::Running);
    process.kill();
    process.waitForFinished(10000);
    EXPECT_TRUE(QDir(folder.Path()).entryList({QStringLiteral("bak*.mdb")}).isEmpty());
}
