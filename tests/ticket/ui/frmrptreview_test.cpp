// The report window offscreen: a new report replaces the old in the same window, the page
// fills the window after a minimise, the pages turn, and a report exported to PDF turns
// into PNG pages (kept under the build's artifacts) whose text holds the title and period;
// a cancelled print or export to a PDF file leaves the chosen name as it was.
#include "ticket/ui/frmrptreview.h"

#include "engine/db/database.h"
#include "tests/engine/reports/reportdata.h"
#include "tests/support/fakeclock.h"
#include "tests/support/livedatabase.h"
#include "tests/support/printers.h"
#include "tests/support/screenshot.h"
#include "tests/support/testdir.h"
#include "tests/support/testpaths.h"
#include "tests/ticket/support/reportfixture.h"
#include "ticket/ui/reportlayout.h"
#include "ticket/ui/reportoutput.h"
#include "ticket/ui/reportpageview.h"
#include "ticket/ui/reporttemplates.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include <csignal>
#include <sys/resource.h>

using hall::frmRptReview;
using hall::ReportLayout;
using hall::ReportRows;
using hall::test::ProgramUniVni;
using hall::test::TestDir;

namespace {

// Builds a layout from a named template with rows supplied directly, with no database. Column
// names come from a pipe-separated list. Fields 1 and 2 are both set to 05/03/2024, which is the
// period the exported chart's text is checked for.
std::shared_ptr<ReportLayout> Report(const char *name, const char *columns,
                                     std::vector<QVariantList> rows)
{
    auto made = std::make_shared<ReportRows>();
    made->columns = QString::fromLatin1(columns).split(QLatin1Char('|'));
    made->rows = std::move(rows);
    // Every report here shares the UniVni table that ProgramUniVni loads once for the whole test
    // run.
    auto layout = hall::OpenReportTemplate(QString::fromLatin1(name), ProgramUniVni());
    layout->SetRows(made);
    layout->SetParameterField(1, QStringLiteral("05/03/2024"));
    layout->SetParameterField(2, QStringLiteral("05/03/2024"));
    return layout;
}

// The three service quantities are 17, 9 and 12; their sum, 38, is the total that the exported
// chart's text must show.
std::shared_ptr<ReportLayout> ServiceChart()
{
    // Names go in as their raw bytes, one byte per character through fromLatin1, and are not
    // decoded as UTF-8.
    const auto name = [](const QByteArray &vni) { return QVariant(QString::fromLatin1(vni)); };
    return Report("chartbyservice.rpt", "ServiceId|q_Name|Quantity",
                  {{1, name(hall::test::kDeposit), 17},
                   {2, name("Chuye\xE5n khoa\xFBn"), 9},
                   {3, name(hall::test::kWithdraw), 12}});
}

// Builds a detail report of `tickets` rows, enough to span several pages. Each row is issued 37
// seconds after the one before it, served 95 s after issue and finished 400 s after issue.
std::shared_ptr<ReportLayout> LongDetail(int tickets)
{
    std::vector<QVariantList> rows;
    for (int i = 0; i < tickets; ++i) {
        const QDateTime issued(QDate(2024, 3, 5), QTime(7, 30).addSecs(37 * i));
        // Counter and display cycle through 1 to 3, and the service id steps every 30 rows. For i
        // = 31 that gives counter 2, display 2, ticket 131 and service id 2 (1 + 31 / 30).
        rows.push_back({1 + i % 3, QString::fromLatin1("Qua\xE0y %1").arg(1 + i % 3),
                        QString::fromLatin1(hall::test::kDeposit), issued, issued.addSecs(95),
                        issued.addSecs(400), 100 + i, QStringLiteral("Rat tot"), 0, 0, QString(),
                        1 + i % 3, 1 + i / 30});
    }
    // The 13 column names match the 13 values of each row above, in the same order.
    return Report("crptdetailservice.rpt",
                  "d_Number|d_name|q_Name|DateTime|DateTimeServ|DateTimeFinish|TicketNo|Vote|"
                  "Action|Flags|q_Description|DisplayId|ServiceId",
                  std::move(rows));
}

// Output is kept under the build tree for inspection; mkpath creates the folder on first use and
// leaves it alone when it already exists.
QString ArtifactDir()
{
    const QString dir = hall::test::BuildPath("artifacts/reports");
    QDir().mkpath(dir);
    return dir;
}

// Runs a poppler tool; its standard output, or empty when it failed.
QByteArray RunTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A tool still running after 60 seconds or exiting non-zero fails the test with its error
    // output. The caller then gets empty bytes, so its own text checks fail as well.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << ": "
                      << process.readAllStandardError().toStdString();
        return {};
    }
    return process.readAllStandardOutput();
}

} // namespace

// rtpType only stores the layout. The view keeps the first report until ShowReport is called
// again, then shows the second from page 1, and the label counts the new report's pages.
TEST(frmRptReview, ASecondReportReplacesTheFirstInTheSameWindow)
{
    frmRptReview window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Report"));
    auto first = ServiceChart();
    window.rtpType(first);
    window.ShowReport();
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.PageView()->Report(), first);

    auto second = LongDetail(100);
    window.rtpType(second);
    EXPECT_EQ(window.PageView()->Report(), first) << "replaced only when viewed again";
    window.ShowReport();
    EXPECT_EQ(window.PageView()->Report(), second);
    // The page-turn checks below only mean something if 100 tickets take more than one page.
    EXPECT_GT(second->PageCount(), 1);
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("lblPage"))->text(),
              QStringLiteral("Page 1 / %1").arg(second->PageCount()));

    // The view counts pages from zero, while the label counts from one. Last page is therefore
    // PageCount()-1, and previous page goes one before that.
    window.findChild<QAction *>(QStringLiteral("actLastPage"))->trigger();
    EXPECT_EQ(window.PageView()->Page(), second->PageCount() - 1);
    window.findChild<QAction *>(QStringLiteral("actPreviousPage"))->trigger();
    EXPECT_EQ(window.PageView()->Page(), second->PageCount() - 2);
    EXPECT_FALSE(window.findChild<QAction *>(QStringLiteral("actFirstPage")) == nullptr);

    // A fixed size and the first page make the screenshot the same on every run.
    window.resize(1000, 740);
    window.PageView()->SetPage(0);
    hall::test::SaveScreenshot(&window, QStringLiteral("frmRptReview"));
}

TEST(frmRptReview, ThePageFillsTheWindowAfterAMinimiseAndARestore)
{
    frmRptReview window;
    window.rtpType(ServiceChart());
    window.ShowReport();
    window.resize(900, 650);
    window.showMinimized();
    window.showNormal();
    window.resize(1000, 700);
    // qWait(0) lets the queued resize and layout events run before any geometry is read.
    QTest::qWait(0);
    auto *viewer = window.findChild<QScrollArea *>(QStringLiteral("CRViewer1"));
    ASSERT_NE(viewer, nullptr);
    // The scroll area must cover the whole central widget. The central widget's rect is moved to
    // the origin so both rects are compared in the same coordinates.
    EXPECT_EQ(viewer->geometry(), window.centralWidget()->geometry().translated(
                                      -window.centralWidget()->geometry().topLeft()));
    // The page view takes the viewport's size, not the page's, and the page is scaled inside it.
    EXPECT_EQ(window.PageView()->size(), viewer->viewport()->size());
    const QRectF page = window.PageView()->PageRect();
    // The page keeps its shape and takes the whole height or the whole width.
    EXPECT_NEAR(page.width() / page.height(), hall::kPageWidth / hall::kPageHeight, 0.01);
    // Up to 30 pixels are allowed for the margin left on the side the scaled page does not fill.
    EXPECT_TRUE(page.height() > viewer->viewport()->height() - 30 ||
                page.width() > viewer->viewport()->width() - 30);
}

// Exports the chart, rasterises it at 60 dpi and reads its text layer. A one-page chart must give
// prefix-1.png and no prefix-2.png.
TEST(frmRptReview, ExportedChartTurnsIntoPngPagesWithTheTitleAndPeriodInItsText)
{
    frmRptReview window;
    window.rtpType(ServiceChart());
    window.ShowReport();
    const QString pdf = ArtifactDir() + QStringLiteral("/chartbyservice.pdf");
    // Removing the earlier file means the PDF examined below is this run's export.
    QFile::remove(pdf);
    QString error;
    ASSERT_TRUE(window.ExportPdf(pdf, error)) << error.toStdString();

    const QString prefix = ArtifactDir() + QStringLiteral("/chartbyservice");
    RunTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), pdf, prefix});
    EXPECT_TRUE(QFile::exists(prefix + QStringLiteral("-1.png")));
    EXPECT_FALSE(QFile::exists(prefix + QStringLiteral("-2.png")));

    // -layout keeps each line's words together, so whole title and period phrases can be matched.
    const QString text = QString::fromUtf8(RunTool(
        QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    EXPECT_TRUE(text.contains(QStringLiteral("BIỂU ĐỒ GIAO DỊCH THEO DỊCH VỤ")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Từ ngày 05/03/2024 đến ngày 05/03/2024")))
        << text.toStdString();
    // 38 is 17 + 9 + 12 from ServiceChart.
    EXPECT_TRUE(text.contains(QStringLiteral("Tổng cộng: 38 phiếu"))) << text.toStdString();
}

TEST(frmRptReview, ExportWritesEveryPageAndRefusesAFolderItCannotWrite)
{
    TestDir dir;
    frmRptReview window;
    auto detail = LongDetail(130);
    window.rtpType(detail);
    window.ShowReport();
    const QString pdf = ArtifactDir() + QStringLiteral("/crptdetailservice.pdf");
    QString error;
    ASSERT_TRUE(window.ExportPdf(pdf, error)) << error.toStdString();
    // pdfinfo's page count must equal the layout's own PageCount, so every page was written.
    const QString info = QString::fromUtf8(RunTool(QStringLiteral("pdfinfo"), {pdf}));
    EXPECT_TRUE(
        info.contains(QRegularExpression(QStringLiteral("Pages: +%1\\n").arg(detail->PageCount()))))
        << info.toStdString();
    const QString text =
        QString::fromUtf8(RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}));
    EXPECT_TRUE(text.contains(QStringLiteral("Tổng cộng: 130 phiếu")));
    // Only the first two pages are rasterised (-l 2) to keep the artifacts small.
    RunTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
             QStringLiteral("-l"), QStringLiteral("2"), pdf,
             ArtifactDir() + QStringLiteral("/crptdetailservice")});

    // The folders in this path do not exist inside the test directory, so the export must fail and
    // its error must name the path.
    EXPECT_FALSE(window.ExportPdf(dir.File(QStringLiteral("no/such/folder/x.pdf")), error));
    EXPECT_TRUE(error.contains(QStringLiteral("no/such/folder"))) << error.toStdString();
}

// A print to a printer that writes a PDF file (the print dialog's "Print to File (PDF)")
// is all or nothing, as the export is: a run cancelled after its first page leaves the
// chosen name as it was (no file, or the file it held) and nothing beside it; a whole run
// writes every page under that name.
TEST(ReportOutput, ACancelledRunLeavesTheChosenFileAsItWasAndAWholeOneWritesEveryPage)
{
    // Prepare lays out the pages up front, so PageCount is known before output. More than two
    // pages are required so that a cancel after the first still leaves pages unwritten.
    auto detail = LongDetail(130);
    detail->Prepare();
    ASSERT_GT(detail->PageCount(), 2);
    // Sends the report either through ExportReportPdf or through PrintReport on a printer writing
    // PDF, with the same progress callback. When printing, it also checks that the printer still
    // names the chosen file afterwards.
    const auto run = [&](bool print, const QString &pdf, const hall::PageProgress &progress) {
        if (!print) {
            QString error;
            return hall::ExportReportPdf(*detail, pdf, error, progress);
        }
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        const hall::OutputResult result = hall::PrintReport(*detail, printer, progress);
        EXPECT_EQ(printer.outputFileName(), pdf);
        return result;
    };
    // The callback continues while no page is done and stops once one page is done, so every run
    // using it is cancelled after its first page.
    const auto firstPageOnly = [](int done, int) { return done < 1; };
    for (const bool print : {false, true}) {
        // Both output paths are tried against a fresh name and against a file that already holds
        // other bytes.
        for (const bool existed : {false, true}) {
            SCOPED_TRACE(std::string(print ? "print" : "export") +
                         (existed ? ", over a file" : ", new file"));
            TestDir dir;
            const QString pdf = dir.File(QStringLiteral("report.pdf"));
            if (existed) {
                QFile before(pdf);
                ASSERT_TRUE(before.open(QIODevice::WriteOnly));
                before.write("the report of last week");
            }
            EXPECT_EQ(run(print, pdf, firstPageOnly), hall::OutputResult::Cancelled);
            // Hidden files are listed too, so a leftover file whose name starts with a dot is also
            // caught.
            const QStringList left = QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden);
            if (existed) {
                EXPECT_EQ(left, QStringList{QStringLiteral("report.pdf")});
                QFile after(pdf);
                ASSERT_TRUE(after.open(QIODevice::ReadOnly));
                const QByteArray kept = after.readAll();
                EXPECT_TRUE(kept == "the report of last week") << kept.left(40).toStdString();
            } else {
                EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
            }
        }
        TestDir dir;
        const QString pdf = dir.File(QStringLiteral("report.pdf"));
        // With an empty progress callback nothing cancels, so the run must write every page.
        EXPECT_EQ(run(print, pdf, {}), hall::OutputResult::Done);
        EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("report.pdf")});
        const QString info = QString::fromUtf8(RunTool(QStringLiteral("pdfinfo"), {pdf}));
        EXPECT_TRUE(info.contains(
            QRegularExpression(QStringLiteral("Pages: +%1\\n").arg(detail->PageCount()))))
            << info.toStdString();
    }
}

// Print to File's target is never a file of the program's live database: refused before
// anything is written, the locks kept and the file as it was; the PDF export too.
TEST(ReportOutput, PrintToFileRefusesTheProgramsDatabase)
{
    auto detail = LongDetail(10);
    detail->Prepare();
    TestDir data;
    hall::test::FakeClock clock;
    hall::Database db(data.Path(), clock);
    // The default login opens the SQLite database whose file is Orv6.8.sqlite in the test folder.
    hall::SqlLogin login; // Orv6.8, SQLite
    ASSERT_TRUE(db.OpenDatabase(login, nullptr));
    const QString file = data.File(QStringLiteral("Orv6.8.sqlite"));
    const int held = hall::test::OwnSqliteLocks(file);
    // The database holds two locks before any output, and each refused target must leave that
    // count unchanged.
    ASSERT_EQ(held, 2);
    const qint64 size = QFileInfo(file).size();
    // The database file and its -wal and -shm companions are each tried as the target.
    for (const QString &target :
         {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm")}) {
        SCOPED_TRACE(target.toStdString());
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(target);
        QString error;
        EXPECT_EQ(hall::PrintReport(*detail, printer, {}, &error), hall::OutputResult::Failed);
        EXPECT_TRUE(error.contains(QStringLiteral("the program's database")))
            << error.toStdString();
        EXPECT_EQ(hall::test::OwnSqliteLocks(file), held);
        // The PDF export, whoever calls it, the same.
        EXPECT_EQ(hall::ExportReportPdf(*detail, target, error), hall::OutputResult::Failed);
        EXPECT_TRUE(error.contains(QStringLiteral("the program's database")))
            << error.toStdString();
        EXPECT_EQ(hall::test::OwnSqliteLocks(file), held);
    }
    // The database keeps its size and no .part file is left beside it, so nothing was written
    // there at all.
    EXPECT_EQ(QFileInfo(file).size(), size);
    EXPECT_EQ(QDir(data.Path()).entryList(QStringList{QStringLiteral("*.part")}, QDir::Files),
              QStringList{});
}

// A PDF that could not be written whole (a size limit here, a full disk for a user) is not
// renamed over the chosen file: the print says "The report cannot be printed" and why,
// and the earlier file stays. The PDF engine itself reports success.
TEST(ReportOutput, PrintToFileThatCannotBeWrittenWholeKeepsTheEarlierFile)
{
    auto detail = LongDetail(130);
    detail->Prepare();
    TestDir dir;
    const QString pdf = dir.Write(QStringLiteral("report.pdf"), "the report of last week");
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf);

    // Files of this process may grow to 16 KiB; a write past that fails (EFBIG) instead of
    // ending the process.
    constexpr rlim_t kFileSizeLimit = 16 * 1024;
    // The current limit is saved so that it can be put back as soon as the job ends.
    struct rlimit before
    {
    };
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // SIGXFSZ is ignored before the limit is lowered, so no write made after the change can raise
    // the signal under its default action.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = before;
    limited.rlim_cur = kFileSizeLimit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The job prints in the background and reports through Finished, whose first argument is the
    // result and whose second is the error text.
    hall::ReportOutputJob job;
    QSignalSpy finished(&job, &hall::ReportOutputJob::Finished);
    const bool started = job.StartPrint(detail, std::move(printer));
    // The wait only happens when StartPrint accepted the job, and it lasts up to 60 seconds.
    const bool ended = started && finished.wait(60000);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_TRUE(ended);
    // The result must be Failed even though the PDF engine reports success, and the error must
    // start with the printing message and name the chosen file.
    EXPECT_EQ(finished.at(0).at(0).value<hall::OutputResult>(), hall::OutputResult::Failed);
    const QString error = finished.at(0).at(1).toString();
    EXPECT_TRUE(error.startsWith(QStringLiteral("The report cannot be printed")));
    EXPECT_TRUE(error.contains(pdf)) << error.toStdString();
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("report.pdf")});
    QFile after(pdf);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    const QByteArray kept = after.readAll();
    EXPECT_TRUE(kept == "the report of last week") << kept.left(40).toStdString();
}
