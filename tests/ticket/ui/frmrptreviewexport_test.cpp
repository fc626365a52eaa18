// The report window's file dialogs over a data folder in use: "Export PDF" starts in the
// user's Documents or home folder, never the working folder, and listing the data folder,
// from it or from the print dialog's file button, leaves the locks SQLite holds on the
// hall's database and Corbase.mdb.
#include "ticket/ui/frmrptreview.h"

#include "tests/support/dialoganswerer.h"
#include "tests/support/livedatafolder.h"
#include "tests/ticket/support/reportfixture.h"
#include "ticket/ui/reportlayout.h"
#include "ticket/ui/reporttemplates.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QPrintDialog>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using hall::test::BrowseCheck;
using hall::test::BrowseToDataFolder;
using hall::test::DialogAnswerer;
using hall::test::LiveDataFolder;

namespace {

std::shared_ptr<hall::ReportLayout> ChartReport()
{
    auto rows = std::make_shared<hall::ReportRows>();
    rows->columns = QStringList{QStringLiteral("ServiceId"), QStringLiteral("q_Name"),
                                QStringLiteral("Quantity")};
    rows->rows = {{1, QStringLiteral("Deposit"), 17}};
    auto report =
        hall::OpenReportTemplate(QStringLiteral("chartbyservice.rpt"), hall::test::ProgramUniVni());
    report->SetRows(rows);
    return report;
}

} // namespace

TEST(frmRptReviewExport, TheDialogStartsAtHomeAndLeavesTheLocksOfWhatItLists)
{
    LiveDataFolder live; // the working folder is the data folder; home has no Documents
    ASSERT_TRUE(live.IsLive());
    hall::frmRptReview window;
    window.rtpType(ChartReport());
    window.ShowReport();

    BrowseCheck check;
    QString proposed;
    DialogAnswerer<QFileDialog> answer(
        [&, browse = BrowseToDataFolder(live, check)](QFileDialog &dialog) {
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

// The print dialog's button beside its output file opens a file dialog of Qt's own making:
// browsed to the data folder, it too leaves the locks.
TEST(frmRptReviewExport, ThePrintDialogsFileButtonLeavesTheLocksOfWhatItLists)
{
    LiveDataFolder live;
    ASSERT_TRUE(live.IsLive());
    hall::frmRptReview window;
    window.rtpType(ChartReport());
    window.ShowReport();

    BrowseCheck check;
    DialogAnswerer<QFileDialog> files(BrowseToDataFolder(live, check));
    bool clicked = false;
    DialogAnswerer<QPrintDialog> print([&clicked](QPrintDialog &dialog) {
        // Offscreen there is no printer but the file: its button is on.
        auto *browse = dialog.findChild<QToolButton *>(QStringLiteral("fileBrowser"));
        if (browse != nullptr && browse->isEnabled()) {
            clicked = true;
            browse->click();
        }
        dialog.reject();
    });
    window.findChild<QAction *>(QStringLiteral("actPrint"))->trigger();
    EXPECT_EQ(print.Shown(), 1);
    ASSERT_TRUE(clicked);
    EXPECT_EQ(check.shown, 1);
    EXPECT_TRUE(check.listed);
    EXPECT_EQ(check.locksAfter, live.HeldLocks());
}
