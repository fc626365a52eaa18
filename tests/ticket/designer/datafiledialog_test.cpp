// The file dialogs of the ticket designer and the logo editor: they start in the data
// folder's Data, and browsing to the data folder leaves the locks of its databases.
#include "ticket/ui/datafiledialog.h"

#include "engine/db/database.h"
#include "engine/shared/inifile.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/fakeclock.h"
#include "tests/support/livedatafolder.h"
#include "tests/ticket/forms/ticketdata.h"
#include "ticket/forms/bitmapfile.h"
#include "ticket/forms/layoutfile.h"
#include "ticket/ui/frmeditlogo.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>

#include <unistd.h>

#include <gtest/gtest.h>

using hall::test::BoxAnswerer;
using hall::test::BrowseCheck;
using hall::test::BrowseToDataFolder;
using hall::test::DialogAnswerer;
using hall::test::LiveDataFolder;

TEST(DataFileDialog, OpenAndSaveStartInDataAndLeaveTheLocksOfWhatTheyList)
{
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "save" : "open");
        LiveDataFolder live;
        ASSERT_TRUE(live.IsLive());
        BrowseCheck check;
        DialogAnswerer<QFileDialog> answer(BrowseToDataFolder(live, check));
        EXPECT_TRUE(hall::ChooseDataFile(nullptr, live.Path(),
                                         QStringLiteral("Printer Form File (*.rtf)"),
                                         QStringLiteral("rtf"), save)
                        .isEmpty());
        EXPECT_EQ(check.shown, 1);
        EXPECT_EQ(check.startFolder, QDir(live.Path()).filePath(QStringLiteral("Data")));
        EXPECT_TRUE(check.listed);
        EXPECT_EQ(check.locksAfter, live.HeldLocks());
    }
}

TEST(DataFileDialog, TheLogoEditorsOpenLeavesTheLocksOfWhatItLists)
{
    LiveDataFolder live;
    ASSERT_TRUE(live.IsLive());
    hall::IniFile corsys(QDir(live.Path()).filePath(QStringLiteral("Corsys.ini")));
    hall::frmEditLogo window(corsys, live.Path());
    BrowseCheck check;
    DialogAnswerer<QFileDialog> answer(BrowseToDataFolder(live, check));
    window.Open();
    EXPECT_EQ(check.shown, 1);
    EXPECT_TRUE(check.listed);
    EXPECT_EQ(check.locksAfter, live.HeldLocks());
}

namespace {

// The program's own database open in a data folder, and the names a user could pick for
// it: the file, its companions, a link to it and another name of it in Data.
struct ProgramDatabase
{
    ProgramDatabase()
    {
        hall::SqlLogin login; // Orv6.8, SQLite
        open = db.OpenDatabase(login, nullptr);
        file = data.File(QStringLiteral("Orv6.8.sqlite"));
        QDir().mkpath(data.File(QStringLiteral("Data")));
        linked = data.File(QStringLiteral("Data/form.rtf"));
        sameFile = data.File(QStringLiteral("Data/logo.bmp"));
        open = open &&
               ::symlink(QFile::encodeName(file).constData(),
                         QFile::encodeName(linked).constData()) == 0 &&
               ::link(QFile::encodeName(file).constData(),
                      QFile::encodeName(sameFile).constData()) == 0;
    }
    int Locks() const { return hall::test::OwnSqliteLocks(file); }
    QStringList Picks() const
    {
        return {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm"), linked,
                sameFile};
    }

    hall::test::TestDir data;
    hall::test::FakeClock clock;
    hall::Database db{data.Path(), clock};
    QString file;
    QString linked;
    QString sameFile;
    bool open = false;
};

} // namespace

// A file of the program's live database picked in the designer's or the logo editor's Open
// or Save is refused with a box that says so, before anything opens it: the locks stay and
// the file is as it was.
TEST(DataFileDialog, TheProgramsDatabasePickedToOpenOrSaveIsRefused)
{
    ProgramDatabase live;
    ASSERT_TRUE(live.open);
    const int held = live.Locks();
    ASSERT_EQ(held, 2);
    const qint64 size = QFileInfo(live.file).size();
    for (const bool save : {false, true}) {
        for (const QString &pick : live.Picks()) {
            SCOPED_TRACE((save ? "save " : "open ") + pick.toStdString());
            DialogAnswerer<QFileDialog> answer([&pick](QFileDialog &dialog) {
                dialog.selectFile(pick);
                static_cast<QDialog &>(dialog).accept();
            });
            BoxAnswerer boxes{QMessageBox::Yes}; // a save over a file asks first
            EXPECT_TRUE(hall::ChooseDataFile(nullptr, live.data.Path(),
                                             QStringLiteral("All files (*)"), QString(), save)
                            .isEmpty());
            EXPECT_EQ(answer.Shown(), 1);
            ASSERT_FALSE(boxes.Boxes().isEmpty());
            EXPECT_EQ(boxes.Boxes().constLast().icon, QMessageBox::Critical);
            EXPECT_TRUE(
                boxes.Boxes().constLast().text.contains(QStringLiteral("the program's database")))
                << boxes.Boxes().constLast().text.toStdString();
            EXPECT_EQ(live.Locks(), held);
        }
    }
    EXPECT_EQ(QFileInfo(live.file).size(), size);
}

// The readers and writers of layouts and logos refuse those files too, whatever gave them
// the path (a name typed, the last layout remembered): nothing read, nothing replaced.
TEST(DataFileDialog, LayoutAndLogoFilesNeverReadOrWriteTheProgramsDatabase)
{
    ProgramDatabase live;
    ASSERT_TRUE(live.open);
    const int held = live.Locks();
    ASSERT_EQ(held, 2);
    const qint64 size = QFileInfo(live.file).size();
    QStringList picks = live.Picks();
    picks << live.file + QStringLiteral("-journal"); // not there yet: by folder and name
    for (const QString &pick : picks) {
        SCOPED_TRACE(pick.toStdString());
        hall::Layout layout;
        QString error;
        EXPECT_FALSE(
            hall::ReadPrinterFormFile(pick, hall::test::GeneratedUniVni(), layout, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("the program's database")))
            << error.toStdString();
        hall::Bitmap24 bitmap;
        EXPECT_EQ(hall::ReadBitmap24(pick, bitmap), QFileInfo::exists(pick)
                                                        ? hall::BitmapStatus::FileError
                                                        : hall::BitmapStatus::Missing);
        EXPECT_FALSE(hall::WritePrinterFormFile(pick, hall::Layout{}));
        EXPECT_FALSE(hall::WriteBitmap24(hall::test::LogoPicture(8, 8), pick));
        EXPECT_EQ(live.Locks(), held);
    }
    EXPECT_EQ(QFileInfo(live.file).size(), size);
    EXPECT_FALSE(QFileInfo::exists(live.file + QStringLiteral("-journal")));
    // Another file in the same folder is written and read as ever.
    const QString other = live.data.File(QStringLiteral("Data/other.rtf"));
    EXPECT_TRUE(hall::WritePrinterFormFile(other, hall::Layout{}));
    hall::Layout layout;
    EXPECT_TRUE(hall::ReadPrinterFormFile(other, hall::test::GeneratedUniVni(), layout));
}
