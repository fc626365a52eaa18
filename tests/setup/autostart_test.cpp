// The autostart entry: its folder, the quoting of its Exec line, the file it writes and
// reads back, and what OK does with it ticked and unticked.
#include "setup/autostart.h"

#include "tests/support/printers.h"
#include "tests/support/testdir.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>

using hall::AutostartStore;
using hall::test::TestDir;

namespace {

// The entry's path relative to a test folder; a store built on that folder's "autostart" writes
// this file.
const QString kEntry = QStringLiteral("autostart/Orvin.desktop");

// Sets an environment variable for the test's length.
class ScopedEnv
{
public:
    // A null value unsets the variable and an empty one sets it to empty; the folder test tells
    // those two cases apart.
    ScopedEnv(const char *name, const std::optional<QByteArray> &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    // A variable that was unset before is unset again rather than left empty.
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; every use passes a string
    // literal.
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

TEST(Autostart, TheFolderFollowsXdgConfigHomeWhenItIsAnAbsolutePath)
{
    // HOME is fixed so that the fallback folder is known. An unset, empty or relative
    // XDG_CONFIG_HOME all fall back to $HOME/.config.
    ScopedEnv home("HOME", QByteArray("/home/hall"));
    struct Case
    {
        const char *name;
        std::optional<QByteArray> config;
        QString folder;
    };
    const Case cases[] = {
        {"set", QByteArray("/tmp/cfg"), QStringLiteral("/tmp/cfg/autostart")},
        {"unset", std::nullopt, QStringLiteral("/home/hall/.config/autostart")},
        {"empty", QByteArray(""), QStringLiteral("/home/hall/.config/autostart")},
        {"relative", QByteArray("cfg"), QStringLiteral("/home/hall/.config/autostart")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Made inside the loop, so each case puts the variable back before the next one.
        ScopedEnv config("XDG_CONFIG_HOME", c.config);
        EXPECT_EQ(hall::DefaultAutostartFolder(), c.folder);
    }
}

TEST(Autostart, TheCommandQuotesTheProgramPathByTheDesktopEntryRules)
{
    struct Case
    {
        QString program;
        QString command;
    };
    const Case cases[] = {
        {QStringLiteral("/opt/hall/Orvin"),
         QStringLiteral(R"("/opt/hall/Orvin" /minimize /delay=60)")},
        {QStringLiteral("/opt/my hall//Orvinsql"),
         QStringLiteral(R"("/opt/my hall/Orvinsql" /minimize /delay=60)")},
        {QStringLiteral(R"(/opt/a"b$c`d\e/Orvin)"),
         QStringLiteral(R"("/opt/a\"b\$c\`d\\e/Orvin" /minimize /delay=60)")},
        {QStringLiteral("/opt/100%/Orvin"),
         QStringLiteral(R"("/opt/100%%/Orvin" /minimize /delay=60)")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        EXPECT_EQ(hall::AutostartCommand(c.program), c.command);
    }
}

TEST(Autostart, WriteMakesTheFolderAndAnEntryThatReadsBack)
{
    TestDir dir;
    AutostartStore store(dir.File(QStringLiteral("autostart")));
    EXPECT_EQ(store.Read(), QString());
    // A backslash, already escaped by the quoting, is escaped again in the file.
    const QString command = hall::AutostartCommand(QStringLiteral(R"(/opt/x\y/Orvin)"));
    ASSERT_TRUE(store.Write(command)) << store.ErrorText().toStdString();
    EXPECT_EQ(store.FilePath(), dir.File(kEntry));
    // The path's x\y is x\\y after quoting and x\\\\y in the file; Read removes the file's level
    // of escapes and gives the command back.
    EXPECT_EQ(dir.Read(kEntry), QByteArray("[Desktop Entry]\n"
                                           "Type=Application\n"
                                           "Name=Orvin\n"
                                           R"(Exec="/opt/x\\\\y/Orvin" /minimize /delay=60)"
                                           "\n"
                                           "Terminal=false\n"));
    EXPECT_EQ(store.Read(), command);

    // A second write replaces the entry whole.
    ASSERT_TRUE(store.Write(QStringLiteral("/bin/true")));
    EXPECT_EQ(store.Read(), QStringLiteral("/bin/true"));
    // One Exec line after two writes shows that the file is replaced, not appended to.
    EXPECT_EQ(dir.Read(kEntry).count("Exec="), 1);
}

TEST(Autostart, ReadTakesTheExecOfTheDesktopEntryGroupOnly)
{
    struct Case
    {
        const char *name;
        QByteArray file;
        QString exec;
    };
    // Read skips comment lines, accepts CRLF, and trims blanks around the key, the = and the
    // value. It decodes \s, \t and \\, and takes Exec only from the [Desktop Entry] group and only
    // under that exact key. An empty Exec, a missing one or a file that is no entry gives an empty
    // string.
    const Case cases[] = {
        {"written by hand",
         "# mine\r\n[Desktop Entry]\r\nName=Other\r\nExec = /usr/bin/other -x \r\n",
         QStringLiteral("/usr/bin/other -x")},
        {"an action's Exec first",
         "[Desktop Action New]\nExec=/bin/new\n[Desktop Entry]\nExec=/bin/main\n",
         QStringLiteral("/bin/main")},
        {"an action's Exec only", "[Desktop Entry]\nName=x\n[Desktop Action New]\nExec=/bin/new\n",
         QString()},
        {"no Exec", "[Desktop Entry]\nType=Application\n", QString()},
        {"empty Exec", "[Desktop Entry]\nExec=\n", QString()},
        {"a localised key is another key", "[Desktop Entry]\nExec[vi]=/bin/vi\n", QString()},
        {"string escapes", "[Desktop Entry]\nExec=\\s/bin/a\\tb\\\\c\n",
         QStringLiteral(" /bin/a\tb\\c")},
        {"not a desktop entry", "\x01\x02\xff", QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case, so no case reads another's file.
        TestDir dir;
        dir.Write(kEntry, c.file);
        EXPECT_EQ(AutostartStore(dir.File(QStringLiteral("autostart"))).Read(), c.exec);
    }
}

TEST(Autostart, OkWritesWhenTickedAndRemovesOnlyAnEntryThatIsPresent)
{
    TestDir dir;
    const QString folder = dir.File(QStringLiteral("autostart"));
    AutostartStore store(folder);
    const QString command = hall::AutostartCommand(QStringLiteral("/opt/hall/Orvin"));

    // Unticked with no entry: nothing is made.
    ASSERT_TRUE(hall::ApplyAutostart(store, false, command));
    EXPECT_FALSE(QFileInfo::exists(folder));

    ASSERT_TRUE(hall::ApplyAutostart(store, true, command));
    EXPECT_EQ(store.Read(), command);
    ASSERT_TRUE(hall::ApplyAutostart(store, false, command));
    EXPECT_FALSE(QFileInfo::exists(store.FilePath()));
    EXPECT_TRUE(QFileInfo(folder).isDir());

    // An entry with an empty Exec is no entry: left as it is.
    dir.Write(kEntry, "[Desktop Entry]\nExec=\n");
    // Unticking removes only an entry whose Read gives a command. An empty Exec reads as no entry,
    // so the file stays.
    ASSERT_TRUE(hall::ApplyAutostart(store, false, command));
    EXPECT_TRUE(QFileInfo::exists(store.FilePath()));
}

TEST(Autostart, FailuresNameTheFileAndTheReason)
{
    TestDir dir;
    // A file where the folder should be: the folder cannot be made, even by root.
    dir.Write(QStringLiteral("autostart"), "not a folder");
    AutostartStore blocked(dir.File(QStringLiteral("autostart")));
    EXPECT_FALSE(blocked.Write(QStringLiteral("/bin/true")));
    // The text names the entry, then the folder that could not be made; the reason follows in
    // parentheses and is not checked.
    EXPECT_TRUE(blocked.ErrorText().startsWith(
        QStringLiteral(
            "The autostart entry %1 could not be written: the folder %2 cannot be made (")
            .arg(dir.File(kEntry), dir.File(QStringLiteral("autostart")))))
        << blocked.ErrorText().toStdString();

    // A folder where the entry should be: it cannot be removed as a file.
    ASSERT_TRUE(QDir(dir.Path()).mkpath(QStringLiteral("other/Orvin.desktop/x")));
    // The mkpath leaves other/Orvin.desktop as a non-empty folder, so neither a removal nor a
    // write can replace it.
    AutostartStore folderInPlace(dir.File(QStringLiteral("other")));
    EXPECT_FALSE(folderInPlace.Delete());
    EXPECT_TRUE(folderInPlace.ErrorText().startsWith(
        QStringLiteral("The autostart entry %1 could not be removed: ")
            .arg(dir.File(QStringLiteral("other/Orvin.desktop")))))
        << folderInPlace.ErrorText().toStdString();
    EXPECT_FALSE(folderInPlace.Write(QStringLiteral("/bin/true")));
    // The failed write leaves the folder where it was.
    EXPECT_TRUE(QFileInfo(folderInPlace.FilePath()).isDir());
}
