// The log writer: file per day of the month, file numbers, size restart, lost lines.
#include "engine/shared/logwriter.h"

#include "tests/support/fakeclock.h"
#include "tests/support/printers.h"
#include "tests/support/testdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using hall::AddLog;
using hall::LogStyle;
using hall::LogWriter;
using hall::SetLogWriter;
using hall::test::FakeClock;
using hall::test::TestDir;

namespace {

// The 7th of the month, as the log files are named by the day alone.
const QDateTime kSeventh(QDate(2026, 12, 7), QTime(9, 15, 30));

} // namespace

TEST(LogWriter, WritesTheDayFileAndCreatesTheFolder)
{
    TestDir dir;
    FakeClock clock(kSeventh);
    LogWriter log(dir.Path(), clock);
    log.AddLog("Scan Plan not built", LogStyle::Other, 0);
    EXPECT_EQ(dir.Read(QStringLiteral("Log/Log7.txt")),
              "2026-12-07 09:15:30##Scan Plan not built\r\n");
    log.AddLog("Scan Plan not built", LogStyle::Other, 5);
    EXPECT_EQ(dir.Read(QStringLiteral("Log/Log7_5.txt")),
              "2026-12-07 09:15:30##Scan Plan not built\r\n");
    log.AddLog("negative", LogStyle::Other, -2);
    EXPECT_TRUE(QFileInfo::exists(dir.File(QStringLiteral("Log/Log7_-2.txt"))));
}

namespace {

// A clock whose every reading is one second later than the one before: the time of day
// moves on while a line is being written.
class TickingClock final : public hall::Clock
{
public:
    explicit TickingClock(QDateTime start) : m_now(std::move(start)) {}
    QDateTime Now() const override
    {
        const QDateTime now = m_now;
        m_now = m_now.addSecs(1);
        return now;
    }
    std::chrono::milliseconds Elapsed() const override { return {}; }

private:
    mutable QDateTime m_now;
};

} // namespace

TEST(LogWriter, ALineJustBeforeMidnightStaysInItsDaysFile)
{
    TestDir dir;
    TickingClock clock(QDateTime(QDate(2026, 12, 7), QTime(23, 59, 59)));
    LogWriter log(dir.Path(), clock);
    log.AddLog("last of the day");
    EXPECT_EQ(dir.Read(QStringLiteral("Log/Log7.txt")), "2026-12-07 23:59:59##last of the day\r\n");
}

TEST(LogWriter, StyleNeverChangesTheLine)
{
    TestDir dir;
    FakeClock clock(kSeventh);
    LogWriter log(dir.Path(), clock);
    log.AddLog("same", LogStyle::Error, 0);
    log.AddLog("same", LogStyle::Information, 0);
    EXPECT_EQ(dir.Read(QStringLiteral("Log/Log7.txt")),
              "2026-12-07 09:15:30##same\r\n2026-12-07 09:15:30##same\r\n");
}

TEST(LogWriter, AFileOfTheLimitIsStartedAfreshAndTheFullOneKeptBesideIt)
{
    TestDir dir;
    FakeClock clock(kSeventh);
    LogWriter log(dir.Path(), clock);
    dir.Write(QStringLiteral("Log/Log7.txt"), QByteArray(1'000'000, 'a'));
    log.AddLog("appended");
    EXPECT_EQ(QFileInfo(dir.File(QStringLiteral("Log/Log7.txt"))).size(),
              1'000'000 + 31); // "2026-12-07 09:15:30##appended" CR LF
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("Log/Log7.1.txt"))));

    // The day's start stays in Log7.1.txt, replacing what an earlier month kept there.
    const QByteArray full = "start-up\r\n" + QByteArray(1'000'001, 'a');
    dir.Write(QStringLiteral("Log/Log7.txt"), full);
    dir.Write(QStringLiteral("Log/Log7.1.txt"), "last month\r\n");
    log.AddLog("fresh");
    EXPECT_EQ(dir.Read(QStringLiteral("Log/Log7.txt")), "2026-12-07 09:15:30##fresh\r\n");
    EXPECT_EQ(dir.Read(QStringLiteral("Log/Log7.1.txt")), full);

    // A workstation's file keeps its own.
    dir.Write(QStringLiteral("Log/Log7_5.txt"), full);
    log.AddLog("own", LogStyle::Other, 5);
    EXPECT_EQ(dir.Read(QStringLiteral("Log/Log7_5.txt")), "2026-12-07 09:15:30##own\r\n");
    EXPECT_EQ(dir.Read(QStringLiteral("Log/Log7_5.1.txt")), full);
    EXPECT_EQ(dir.Read(QStringLiteral("Log/Log7.txt")), "2026-12-07 09:15:30##fresh\r\n");
}

TEST(LogWriter, AnExistingLowerCaseFolderIsUsed)
{
    TestDir dir;
    FakeClock clock(kSeventh);
    QDir().mkpath(dir.File(QStringLiteral("log")));
    LogWriter log(dir.Path(), clock);
    log.AddLog("x");
    EXPECT_TRUE(QFileInfo::exists(dir.File(QStringLiteral("log/Log7.txt"))));
    EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("Log"))));

    // Found once, the folder is kept while it is there, even when another spelling
    // appears beside it; once it has gone the folder is found, or made, again.
    QDir().mkpath(dir.File(QStringLiteral("Log")));
    log.AddLog("y");
    EXPECT_EQ(dir.Read(QStringLiteral("log/Log7.txt")),
              "2026-12-07 09:15:30##x\r\n2026-12-07 09:15:30##y\r\n");
    QDir(dir.File(QStringLiteral("log"))).removeRecursively();
    log.AddLog("z");
    EXPECT_EQ(dir.Read(QStringLiteral("Log/Log7.txt")), "2026-12-07 09:15:30##z\r\n");
}

TEST(LogWriter, OneMessageIsOneLine)
{
    struct Case
    {
        const char *name;
        QByteArray message;
        QByteArray line;
    };
    const Case cases[] = {
        {"CR LF inside", "Comm Err, first\r\nsecond", "Comm Err, first second"},
        {"LF and CR alone", "a\nb\rc", "a b c"},
        {"blank lines", "a\n\nb", "a  b"},
        {"break at the end", "driver text\r\n", "driver text"},
        {"control bytes", QByteArray("Device=COM1\x1b[2J\x00\x7f\t", 18),
         "Device=COM1\\x1b[2J\\x00\\x7f\\x09"},
        {"VNI bytes stay", "Qu\xe1\xbb\xb3y", "Qu\xe1\xbb\xb3y"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestDir dir;
        FakeClock clock(kSeventh);
        LogWriter log(dir.Path(), clock);
        log.AddLog(c.message);
        EXPECT_EQ(dir.Read(QStringLiteral("Log/Log7.txt")),
                  "2026-12-07 09:15:30##" + c.line + "\r\n");
    }
}

TEST(LogWriter, FailuresLoseTheLineQuietly)
{
    TestDir dir;
    FakeClock clock(kSeventh);
    dir.Write(QStringLiteral("Log"), "a file where the folder should be");
    LogWriter log(dir.Path(), clock);
    log.AddLog("lost"); // must simply return
    EXPECT_EQ(dir.Read(QStringLiteral("Log")), "a file where the folder should be");

    // A file that cannot be opened (here a folder stands in its place) loses the line.
    TestDir other;
    QDir().mkpath(other.File(QStringLiteral("Log/Log7.txt")));
    LogWriter blocked(other.Path(), clock);
    blocked.AddLog("refused");
    EXPECT_TRUE(QFileInfo(other.File(QStringLiteral("Log/Log7.txt"))).isDir());
}

TEST(LogWriter, TheProcessLogGoesToTheInstalledWriter)
{
    TestDir dir;
    FakeClock clock(kSeventh);
    LogWriter log(dir.Path(), clock);
    AddLog("before install"); // goes nowhere
    SetLogWriter(&log);
    AddLog("installed", LogStyle::Error);
    SetLogWriter(nullptr);
    AddLog("after");
    EXPECT_EQ(dir.Read(QStringLiteral("Log/Log7.txt")), "2026-12-07 09:15:30##installed\r\n");
}
