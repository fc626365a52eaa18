// The report window's "Export PDF" dialog over a data folder in use: it starts in the
// user's Documents or home folder, never the working folder, and listing the data folder
// leaves the locks SQLite holds on the hall's database and Corbase.mdb.
#include "ticket/ui/frmrptreview.h"

#include "tests/support/dialoganswerer.h"
#include "tests/support/livedatafolder.h"
#include "tests/ticket/support/reportfixture.h"
#include "ticket/ui/reportlayout.h"
#include "ticket/ui/reporttemplates.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>

#include <gtest/gtest.h>

#include <memory>

using hall::test::BrowseCheck;
using hall::test::BrowseToDataFolder;
using hall::test::DialogAnswerer;
using hall::test::LiveDataFolder;

TEST(frmRptReviewExport, TheDialogStartsAtHomeAndLeavesTheLocksOfWhatItLists)
{
    LiveDataFolder live; // the working folder is the data folder; home has no Documents
    ASSERT_TRUE(live.IsLive());
    auto rows = std::make_shared<hall::ReportRows>();
    rows->columns = QStringList{QStringLiteral("ServiceId"), QStringLiteral("q_Name"),
                                QStringLiteral("Quantity")};
    rows->rows = {{1, QStringLiteral("Deposit"), 17}};
    auto report = hall::OpenReportTemplate(QStringLiteral("chartbyservice.rpt"),
                                           hall::test::ProgramUniVni());
    report->SetRows(rows);
    hall::frmRptReview window;
    window.rtpType(report);
    window.ShowReport();

    BrowseCheck check;
    QString proposed;
    DialogAnswerer<QFileDialog> answer([&, browse = BrowseToDataFolder(live, check)](
                                           QFileDialog &dialog) {
        proposed = dialog.selectedFiles().value(0);
        browse(dialog);
    });
    window.findChild<QAction *>(QStringLiteral("actExportPdf"))->trigger();
    EXPECT_EQ(check.shown, 1);
    EXPECT_EQ(check.startFolder, QDir(live.Home()).absolutePath());
    EXPECT_EQ(proposed, QDir(live.Home()).filePath(QStringLiteral("chartbyservice.pdf")));
    EXPECT_TRUE(check.listed);
    EXPECT_EQ(check.locksAfter, live.HeldLocks());
}
