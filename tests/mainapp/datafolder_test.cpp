// The shared data folder: filled on first use only, owner-only, missing sources skipped,
// and the program folder when the shared one cannot be made or others could change it.
#include "mainapp/datafolder.h"

#include "tests/support/printers.h"
#include "tests/support/testdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

using hall::test::TestDir;

namespace {

// Where the shared data folder is expected: two levels below the base handed to SetupDataFolder.
// Every test compares the returned path against this.
QString Shared(const TestDir &base)
{
    return base.File(QStringLiteral("Pelmora/Zel-Orv"));
}

QStringList Entries(const QString &folder)
{
    // Lists files and folders alike but leaves out "." and "..". An empty result therefore means
    // the folder holds nothing at all.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // The sort is case-sensitive, so capitals come first: "Data" sorts before "Log", and "Log"
    // before "voice.ini". This ordering is why the expected lists look the way they do.
    names.sort();
    return names;
}

// A program folder as an installer leaves it, names in the cases found in the field.
void FillProgramFolder(const TestDir &program)
{
    program.Write(QStringLiteral("data/Ticket1.bin"), "form one");
    program.Write(QStringLiteral("data/logo.bmp"), "logo");
    // A file one folder deeper than data/ must not be copied; the first-start test expects only
    // Ticket1.bin and logo.bmp in Data.
    program.Write(QStringLiteral("data/old/Ticket9.bin"), "one level only");
    // Written in capitals here but expected as Corsys.ini in the shared folder. Likewise,
    // Voice.ini below is expected as voice.ini, so sources are matched without regard to case and
    // given fixed names.
    program.Write(QStringLiteral("CORSYS.INI"), "[SQLLogin]\r\nUser=sa\r\n");
    program.Write(QStringLiteral("Voice.ini"), "[Comm]\r\nOrvType=net\r\n");
    program.Write(QStringLiteral("Corbase.mdb"), "database");
    // Not in the expected listing: only the known settings files, the database and the data
    // folder's files are copied.
    program.Write(QStringLiteral("Orvin"), "the program itself");
}

} // namespace

TEST(DataFolder, FirstStartCreatesAndFillsTheSharedFolder)
{
    TestDir program, base;
    FillProgramFolder(program);
    QList<QByteArray> problems;
    // Problems are appended to the list given. The returned path is the folder the program should
    // use.
    const QString dataPath = hall::SetupDataFolder(program.Path(), problems, base.Path());
    EXPECT_EQ(dataPath, Shared(base));
    EXPECT_TRUE(problems.isEmpty());

    // Log is expected even though the program folder has no such folder, so it is created empty.
    EXPECT_EQ(Entries(dataPath), QStringList({QStringLiteral("Corbase.mdb"),
                                              QStringLiteral("Corsys.ini"), QStringLiteral("Data"),
                                              QStringLiteral("Log"), QStringLiteral("voice.ini")}));
    EXPECT_EQ(Entries(dataPath + QStringLiteral("/Data")),
              QStringList({QStringLiteral("Ticket1.bin"), QStringLiteral("logo.bmp")}));
    EXPECT_EQ(base.Read(QStringLiteral("Pelmora/Zel-Orv/Data/Ticket1.bin")), "form one");
    EXPECT_EQ(base.Read(QStringLiteral("Pelmora/Zel-Orv/Corsys.ini")), "[SQLLogin]\r\nUser=sa\r\n");
    EXPECT_EQ(base.Read(QStringLiteral("Pelmora/Zel-Orv/voice.ini")), "[Comm]\r\nOrvType=net\r\n");
    EXPECT_EQ(base.Read(QStringLiteral("Pelmora/Zel-Orv/Corbase.mdb")), "database");

    // The folder and the file holding the database login are their owner's alone.
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // Masking with owner and other bits together, then comparing with ownerOnly, requires all
    // three owner bits set and every group and other bit clear.
    EXPECT_EQ(QFileInfo(dataPath).permissions() & (ownerOnly | others), ownerOnly);
    // Only the group and other bits of the login file are checked. Its owner bits may be anything.
    EXPECT_EQ(QFileInfo(dataPath + QStringLiteral("/Corsys.ini")).permissions() & others,
              QFile::Permissions());
}

TEST(DataFolder, SecondStartOnlyUsesTheFolder)
{
    TestDir program, base;
    FillProgramFolder(program);
    QList<QByteArray> problems;
    hall::SetupDataFolder(program.Path(), problems, base.Path());
    // Edits to both folders after the first start; the second call must leave the shared copy
    // alone and copy nothing new.
    base.Write(QStringLiteral("Pelmora/Zel-Orv/Corsys.ini"), "[options]\r\nWakeupTime=9\r\n");
    program.Write(QStringLiteral("CORSYS.INI"), "changed in the program folder");
    program.Write(QStringLiteral("data/new.bin"), "new");

    EXPECT_EQ(hall::SetupDataFolder(program.Path(), problems, base.Path()), Shared(base));
    EXPECT_TRUE(problems.isEmpty());
    EXPECT_EQ(base.Read(QStringLiteral("Pelmora/Zel-Orv/Corsys.ini")),
              "[options]\r\nWakeupTime=9\r\n");
    EXPECT_FALSE(QFileInfo::exists(Shared(base) + QStringLiteral("/Data/new.bin")));
}

TEST(DataFolder, AnExistingEmptyFolderGetsNothing)
{
    TestDir program, base;
    FillProgramFolder(program);
    // An empty folder that already exists counts as filled. Not even Data or Log is created in it.
    ASSERT_TRUE(QDir().mkpath(Shared(base)));
    QList<QByteArray> problems;
    EXPECT_EQ(hall::SetupDataFolder(program.Path(), problems, base.Path()), Shared(base));
    EXPECT_TRUE(Entries(Shared(base)).isEmpty());
    EXPECT_TRUE(problems.isEmpty());
}

TEST(DataFolder, MissingSourcesAreSkipped)
{
    TestDir program, base;
    // A lower-case name is still found. Missing database, data folder and voice file add no
    // problem lines.
    program.Write(QStringLiteral("corsys.ini"), "x");
    QList<QByteArray> problems;
    const QString dataPath = hall::SetupDataFolder(program.Path(), problems, base.Path());
    EXPECT_EQ(dataPath, Shared(base));
    EXPECT_TRUE(problems.isEmpty());
    EXPECT_EQ(Entries(dataPath), QStringList({QStringLiteral("Corsys.ini"), QStringLiteral("Data"),
                                              QStringLiteral("Log")}));
    // Data is created even without a source folder to copy from.
    EXPECT_TRUE(Entries(dataPath + QStringLiteral("/Data")).isEmpty());
}

TEST(DataFolder, AFolderThatCannotBeMadeLeavesTheProgramFolder)
{
    TestDir program, base;
    // A file where the folder Pelmora should go.
    base.Write(QStringLiteral("Pelmora"), "in the way");
    QList<QByteArray> problems;
    EXPECT_EQ(hall::SetupDataFolder(program.Path(), problems, base.Path()), program.Path());
    // One line names the folder that failed; the second says the program folder is used instead.
    ASSERT_EQ(problems.size(), 2);
    EXPECT_TRUE(problems.at(0).startsWith("Cannot create the data folder "));
    EXPECT_TRUE(problems.at(0).endsWith("/Pelmora"));
    EXPECT_EQ(problems.at(1), "The program folder is the data folder");
}

TEST(DataFolder, AFolderOthersCouldChangeIsRefused)
{
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    struct Case
    {
        const char *name;
        QFile::Permissions permissions;
        bool otherOwner;
        QByteArray problem; // the end of the first problem line; empty when used
    };
    // Read and execute bits for others are accepted. Group or other write bits, or another owner,
    // cause refusal with the program folder as fallback.
    const Case cases[] = {
        {"owner only", owner, false, {}},
        {"readable by others",
         owner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther,
         false,
         {}},
        {"group may write", owner | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup, false,
         " can be written by other users and is not used"},
        {"anyone may write", owner | QFile::WriteOther | QFile::ExeOther, false,
         " can be written by other users and is not used"},
        {"another user's", owner, true, " belongs to another user and is not used"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestDir program, base;
        ASSERT_TRUE(QDir().mkpath(Shared(base)));
        // setPermissions replaces every bit, so each case starts from exactly the listed
        // permissions.
        ASSERT_TRUE(QFile::setPermissions(Shared(base), c.permissions));
        if (c.otherOwner) {
            // Only root can give a folder away; elsewhere this case cannot be set up.
            if (::geteuid() != 0)
                continue;
            constexpr uid_t kNobody = 65534;
            ASSERT_EQ(::chown(QFile::encodeName(Shared(base)).constData(), kNobody, kNobody), 0);
        }
        QList<QByteArray> problems;
        const QString dataPath = hall::SetupDataFolder(program.Path(), problems, base.Path());
        // An empty expected ending marks a case in which the folder must be used with no problems
        // reported.
        if (c.problem.isEmpty()) {
            EXPECT_EQ(dataPath, Shared(base));
            EXPECT_TRUE(problems.isEmpty());
            continue;
        }
        EXPECT_EQ(dataPath, program.Path());
        ASSERT_EQ(problems.size(), 2);
        // The first line joins the path in its file-system encoding with the case's ending.
        EXPECT_EQ(problems.at(0), "The data folder " + QFile::encodeName(Shared(base)) + c.problem);
        EXPECT_EQ(problems.at(1), "The program folder is the data folder");
    }
}

TEST(DataFolder, SettingsFilesAreFoundInAnyCase)
{
    TestDir dir;
    // With no file present, the names come back spelled Corsys.ini and voice.ini.
    EXPECT_EQ(hall::CorsysIniPath(dir.Path()), dir.File(QStringLiteral("Corsys.ini")));
    EXPECT_EQ(hall::VoiceIniPath(dir.Path()), dir.File(QStringLiteral("voice.ini")));
    dir.Write(QStringLiteral("CORSYS.INI"), "");
    dir.Write(QStringLiteral("Voice.ini"), "");
    // Once a file of either name exists in any case, its own spelling is returned.
    EXPECT_EQ(hall::CorsysIniPath(dir.Path()), dir.File(QStringLiteral("CORSYS.INI")));
    EXPECT_EQ(hall::VoiceIniPath(dir.Path()), dir.File(QStringLiteral("Voice.ini")));
}
