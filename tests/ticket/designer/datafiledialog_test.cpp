// The file dialogs of the ticket designer and the logo editor: they start in the data
// folder's Data, and browsing to the data folder leaves the locks of its databases.
#include "ticket/ui/datafiledialog.h"

#include "engine/shared/inifile.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/livedatafolder.h"
#include "ticket/ui/frmeditlogo.h"

#include <QDir>
#include <QFileDialog>

#include <gtest/gtest.h>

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
