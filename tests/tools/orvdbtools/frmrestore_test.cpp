// The database tool's window offscreen: the backup list, the restore's question and
// messages, the compaction's messages, and both refused while a program has the file open.
#include "tools/orvdbtools/frmrestore.h"

#include "engine/db/database.h"
#include "engine/shared/clock.h"
#include "tests/cfgprog/cfgfolder.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/printers.h"
#include "tests/support/screenshot.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using hall::dbtools::frmRestore;
using hall::test::BoxAnswerer;
using hall::test::CfgFolder;
using namespace Qt::StringLiterals;

namespace {

const QString kCorbase = u"Corbase.mdb"_s;

class FrmRestoreTest : public ::testing::Test
{
protected:
    // Each database holds one marker message. The [Bakup] section lists only item1, so bak5.mdb
    // exists but is not offered in the list.
    void SetUp() override
    {
        ASSERT_TRUE(folder.MakeDatabase(kCorbase, CfgFolder::SmallHall(u"working"_s)));
        ASSERT_TRUE(folder.MakeDatabase(u"bak1.mdb"_s, CfgFolder::SmallHall(u"monday"_s)));
        ASSERT_TRUE(folder.MakeDatabase(u"bak5.mdb"_s, CfgFolder::SmallHall(u"thursday"_s)));
        folder.Write(u"Corsys.ini"_s, "[Bakup]\r\nitem1=07/12/2026\r\n");
    }
    // Open must run before List or Click, since both use the window through this pointer.
    frmRestore &Open()
    {
        window = std::make_unique<frmRestore>(folder.Path());
        window->show();
        return *window;
    }
    QListWidget *List() { return window->findChild<QListWidget *>(u"lstBakFiles"_s); }
    void Click(const char *button)
    {
        window->findChild<QPushButton *>(QString::fromLatin1(button))->click();
    }
    // Returns the first message of the file, or an empty string if it has none.
    QString Marker(const QString &file = kCorbase) const
    {
        const QStringList texts = folder.Column(file, uR"(SELECT "MsgText" FROM "Message")"_s);
        return texts.value(0);
    }

    CfgFolder folder;
    std::unique_ptr<frmRestore> window;
};

} // namespace

TEST_F(FrmRestoreTest, ListsTheBackupsOfTheRegister)
{
    Open();
    EXPECT_EQ(window->windowTitle(), u"Zel Orv Tools"_s);
    // Only item1 is listed, even though bak5.mdb is also in the folder.
    ASSERT_EQ(List()->count(), 1);
    EXPECT_EQ(List()->item(0)->text(), u"07/12/2026"_s);
    // The item's UserRole holds the number taken from the key item1.
    EXPECT_EQ(List()->item(0)->data(Qt::UserRole).toInt(), 1);
    hall::test::SaveScreenshot(window.get(), u"orvdbtools_frmRestore"_s);
}

TEST_F(FrmRestoreTest, RestoreAsksAndCopiesOnlyOnYes)
{
    Open();
    {
        // With no answers given, the only box is the warning for a restore with nothing selected.
        BoxAnswerer boxes;
        Click("cmdRestore");
        ASSERT_EQ(boxes.Boxes().size(), 1);
        EXPECT_EQ(boxes.Boxes()[0].icon, QMessageBox::Warning);
        EXPECT_EQ(boxes.Boxes()[0].text, u"Please select a backup item in the list!"_s);
    }
    List()->setCurrentRow(0);
    {
        // Answering No leaves the working database untouched.
        BoxAnswerer boxes({QMessageBox::No});
        Click("cmdRestore");
        ASSERT_EQ(boxes.Boxes().size(), 1);
        EXPECT_EQ(boxes.Boxes()[0].text,
                  u"Are you sure you want to overwrite current working database with this one?"_s);
        EXPECT_EQ(Marker(), u"working"_s);
    }
    {
        BoxAnswerer boxes({QMessageBox::Yes});
        Click("cmdRestore");
        // Answering Yes shows two boxes: the question, then the done message.
        ASSERT_EQ(boxes.Boxes().size(), 2);
        EXPECT_EQ(boxes.Boxes()[1].icon, QMessageBox::Warning);
        EXPECT_EQ(boxes.Boxes()[1].text, u"Restore database done."_s);
        EXPECT_EQ(Marker(), u"monday"_s);
    }
}

TEST_F(FrmRestoreTest, AFailedRestoreShowsTheErrorInsteadOfDone)
{
    Open();
    // Listed when the window opened, and no file to read by the time of the restore.
    ASSERT_TRUE(QFile::remove(folder.File(u"bak1.mdb"_s)));
    ASSERT_TRUE(QDir(folder.Path()).mkdir(u"bak1.mdb"_s));
    List()->setCurrentRow(0);
    BoxAnswerer boxes({QMessageBox::Yes});
    Click("cmdRestore");
    ASSERT_EQ(boxes.Boxes().size(), 2);
    // A failed restore shows the error text with no icon, where the done message carries a Warning
    // icon.
    EXPECT_EQ(boxes.Boxes()[1].icon, QMessageBox::NoIcon);
    EXPECT_TRUE(boxes.Boxes()[1].text.startsWith(u"5 - "_s)) << boxes.Boxes()[1].text.toStdString();
    EXPECT_TRUE(boxes.Boxes()[1].text.contains(u"bak1.mdb"_s));
    EXPECT_EQ(Marker(), u"working"_s);
}

TEST_F(FrmRestoreTest, CompactionMessages)
{
    Open();
    {
        BoxAnswerer boxes;
        Click("cmdCompact");
        ASSERT_EQ(boxes.Boxes().size(), 1);
        EXPECT_EQ(boxes.Boxes()[0].icon, QMessageBox::Information);
        EXPECT_EQ(boxes.Boxes()[0].text, u"Compact Complete!"_s);
        EXPECT_EQ(Marker(), u"working"_s);
    }
    // Once the working file is gone, compaction warns that it was not found.
    QFile::remove(folder.File(kCorbase));
    {
        BoxAnswerer boxes;
        Click("cmdCompact");
        ASSERT_EQ(boxes.Boxes().size(), 1);
        EXPECT_EQ(boxes.Boxes()[0].icon, QMessageBox::Warning);
        EXPECT_EQ(boxes.Boxes()[0].text, u"Corbase.mdb file not found."_s);
    }
}

TEST_F(FrmRestoreTest, BothRefuseWhileTheConfigurationProgramHasTheFileOpen)
{
    // The file is opened before the window, so both buttons find it in use.
    hall::Database orvincfg(folder.Path(), hall::DefaultClock());
    ASSERT_TRUE(orvincfg.OpenFile(folder.File(kCorbase)));
    Open();
    List()->setCurrentRow(0);
    BoxAnswerer boxes({QMessageBox::Yes});
    Click("cmdCompact");
    Click("cmdRestore");
    // Compaction gives one box. Restore gives its question, answered Yes, and then the error. That
    // makes three boxes, with the errors at 0 and 2.
    ASSERT_EQ(boxes.Boxes().size(), 3);
    for (int i : {0, 2}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(boxes.Boxes()[i].icon, QMessageBox::NoIcon);
        EXPECT_TRUE(boxes.Boxes()[i].text.startsWith(u"1 - "_s));
        EXPECT_TRUE(boxes.Boxes()[i].text.contains(u"in use by another program"_s));
    }
    // The file is closed before Marker reads it.
    orvincfg.CloseDatabase();
    EXPECT_EQ(Marker(), u"working"_s);
}
