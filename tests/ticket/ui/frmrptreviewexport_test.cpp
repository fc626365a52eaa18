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
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QTest>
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

// The print dialog's "Output file" box has a completer over a file model of the dialog's
// own: the data folder typed into it, or the name Qt proposes there (the working folder's,
// which is the data folder) shortened by its suffix, lists the folder, and that listing
// too leaves the locks.
TEST(frmRptReviewExport, ThePrintDialogsOutputFileBoxLeavesTheLocksOfWhatItLists)
{
    struct Case
    {
        const char *name;
        bool shorten; // else typed
    };
    for (const Case &c : {Case{"the folder typed", false}, Case{"a name shortened", true}}) {
        SCOPED_TRACE(c.name);
        LiveDataFolder live;
        ASSERT_TRUE(live.IsLive());
        hall::frmRptReview window;
        window.rtpType(ChartReport());
        window.ShowReport();

        bool found = false;
        bool listed = false;
        int locksAfter = -1;
        DialogAnswerer<QPrintDialog> print([&](QPrintDialog &dialog) {
            auto *box = dialog.findChild<QLineEdit *>(QStringLiteral("filename"));
            auto *model = box != nullptr ? box->findChild<QFileSystemModel *>() : nullptr;
            found = model != nullptr && box->isEnabled();
            if (found) {
                if (c.shorten) {
                    box->setText(QDir(live.Path()).filePath(QStringLiteral("chartbyservice.pdf")));
                    for (int i = 0; i < 4; ++i)
                        QTest::keyClick(box, Qt::Key_Backspace);
                } else {
                    box->clear();
                    QTest::keyClicks(box, live.Path() + QLatin1Char('/'));
                }
                // Every entry of the folder in the model: each one's icon and type were asked.
                const qsizetype entries =
                    QDir(live.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
                listed = QTest::qWaitFor(
                    [&] {
                        const QModelIndex folder = model->index(live.Path());
                        return folder.isValid() && model->rowCount(folder) >= entries;
                    },
                    10000);
                locksAfter = live.Locks();
            }
            dialog.reject();
        });
        window.findChild<QAction *>(QStringLiteral("actPrint"))->trigger();
        EXPECT_EQ(print.Shown(), 1);
        ASSERT_TRUE(found);
        EXPECT_TRUE(listed);
        EXPECT_EQ(locksAfter, live.HeldLocks());
    }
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
