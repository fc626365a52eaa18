// The report window: the page view in a scroll area, the toolbar's print, export, pages
// and zoom.
#include "ticket/ui/frmrptreview.h"

#include "engine/shared/ui/filedialogs.h"
#include "ticket/ui/datafiledialog.h"
#include "ticket/ui/printdialog.h"
#include "ticket/ui/reportlayout.h"
#include "ticket/ui/reportoutput.h"
#include "ticket/ui/reportpageview.h"
#include "ui_frmrptreview.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QStatusBar>
#include <QStyle>

#include <algorithm>

namespace hall {

namespace {

// Zoom steps multiply or divide by 1.25 between 1 and 4: from 1 it goes 1.25, 1.5625, … 3.8147,
// and the seventh step (4.77) is clamped to 4.
constexpr double kZoomStep = 1.25;
constexpr double kMaxZoom = 4;

} // namespace

frmRptReview::frmRptReview(QWidget *parent)
    : QMainWindow(parent), m_ui(new Ui::frmRptReview), m_view(new ReportPageView)
{
    m_ui->setupUi(this);
    // Once a close goes through the window deletes itself, so holders of a pointer to it must
    // watch destroyed.
    setAttribute(Qt::WA_DeleteOnClose);
    // m_view was made in the initialiser list; the scroll area now owns it.
    m_ui->CRViewer1->setWidget(m_view);
    m_ui->CRViewer1->setAlignment(Qt::AlignCenter);

    const QStyle *look = style();
    m_ui->actFirstPage->setIcon(look->standardIcon(QStyle::SP_MediaSkipBackward));
    m_ui->actPreviousPage->setIcon(look->standardIcon(QStyle::SP_MediaSeekBackward));
    m_ui->actNextPage->setIcon(look->standardIcon(QStyle::SP_MediaSeekForward));
    m_ui->actLastPage->setIcon(look->standardIcon(QStyle::SP_MediaSkipForward));
    m_ui->actExportPdf->setIcon(look->standardIcon(QStyle::SP_DialogSaveButton));
    for (QAction *action :
         {m_ui->actFirstPage, m_ui->actPreviousPage, m_ui->actNextPage, m_ui->actLastPage}) {
        // The page buttons show icons only, with their text moved to the tooltip.
        m_ui->toolBar->widgetForAction(action)->setProperty("toolButtonStyle",
                                                            int(Qt::ToolButtonIconOnly));
        action->setToolTip(action->text());
    }
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("lblPage"));
    m_pageLabel->setContentsMargins(8, 0, 8, 0);
    // The page label sits between Previous and Next.
    m_ui->toolBar->insertWidget(m_ui->actNextPage, m_pageLabel);

    // The job is a child of the window; closeEvent keeps the window alive while it runs.
    m_output = new ReportOutputJob(this);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("prgOutput"));
    m_progress->setFormat(QStringLiteral("%v / %m"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cmdCancelOutput"));
    statusBar()->addPermanentWidget(m_progress, 1);
    statusBar()->addPermanentWidget(m_cancel);
    // The status bar, with the progress bar and Cancel, shows only while a run is going.
    statusBar()->hide();
    connect(m_cancel, &QPushButton::clicked, this, &frmRptReview::CancelOutput);
    connect(m_output, &ReportOutputJob::Progress, this, &frmRptReview::OnOutputProgress);
    connect(m_output, &ReportOutputJob::Finished, this, &frmRptReview::OnOutputFinished);

    connect(m_ui->actPrint, &QAction::triggered, this, &frmRptReview::OnPrint);
    connect(m_ui->actExportPdf, &QAction::triggered, this, &frmRptReview::OnExportPdf);
    // OnPageChanged disables these buttons at the first and last page, so Page() - 1 or + 1 is not
    // asked off the ends.
    connect(m_ui->actFirstPage, &QAction::triggered, this, [this] { m_view->SetPage(0); });
    connect(m_ui->actPreviousPage, &QAction::triggered, this,
            [this] { m_view->SetPage(m_view->Page() - 1); });
    connect(m_ui->actNextPage, &QAction::triggered, this,
            [this] { m_view->SetPage(m_view->Page() + 1); });
    connect(m_ui->actLastPage, &QAction::triggered, this,
            [this] { m_view->SetPage(m_view->PageCount() - 1); });
    connect(m_ui->actZoomIn, &QAction::triggered, this, [this] { SetZoom(m_zoom * kZoomStep); });
    connect(m_ui->actZoomOut, &QAction::triggered, this, [this] { SetZoom(m_zoom / kZoomStep); });
    connect(m_ui->actFitPage, &QAction::triggered, this, [this] { SetZoom(1); });
    connect(m_view, &ReportPageView::PageChanged, this, &frmRptReview::OnPageChanged);
    // With no report yet: "Page 0 / 0", and every page, print and export button disabled.
    OnPageChanged(0, 0);
}

frmRptReview::~frmRptReview()
{
    delete m_ui;
}

void frmRptReview::rtpType(std::shared_ptr<ReportLayout> report)
{
    // Only stored; it is laid out and shown by ShowReport.
    m_source = std::move(report);
}

void frmRptReview::ShowReport()
{
    // The run paints the report shown: it is laid out again only once the run is over.
    if (m_source && !IsBusy()) {
        m_source->Prepare();
        m_view->SetReport(m_source);
    }
    // A minimised window is restored; raise and activateWindow bring it in front of the statistics
    // window.
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

bool frmRptReview::ExportPdf(const QString &path, QString &error)
{
    // Runs on this thread at once, with no progress or busy state, and is not stopped by
    // HoldOutput.
    const std::shared_ptr<ReportLayout> &report = m_view->Report();
    if (!report) {
        error = QStringLiteral("No report is shown.");
        return false;
    }
    return ExportReportPdf(*report, path, error) == OutputResult::Done;
}

bool frmRptReview::StartExportPdf(const QString &path)
{
    const std::shared_ptr<ReportLayout> &report = m_view->Report();
    // A held window or a job that refuses to start leaves everything unchanged; otherwise the bar
    // counts pages, e.g. 0 / 12 for a 12-page report.
    if (!report || m_held || !m_output->StartPdf(report, path))
        return false;
    m_progress->setRange(0, report->PageCount());
    m_progress->setValue(0);
    SetBusy(true);
    return true;
}

bool frmRptReview::StartPrint(std::unique_ptr<QPrinter> printer)
{
    const std::shared_ptr<ReportLayout> &report = m_view->Report();
    if (!report || m_held || !m_output->StartPrint(report, std::move(printer)))
        return false;
    m_progress->setRange(0, report->PageCount());
    m_progress->setValue(0);
    SetBusy(true);
    return true;
}

void frmRptReview::CancelOutput()
{
    m_output->Cancel();
}

bool frmRptReview::IsBusy() const
{
    return m_output->IsRunning();
}

void frmRptReview::HoldOutput(bool hold)
{
    m_held = hold;
    // OnPageChanged reads m_held, so the print and export buttons follow the hold at once.
    OnPageChanged(m_view->Page(), m_view->PageCount());
}

void frmRptReview::SetBusy(bool busy)
{
    // The buttons refreshed by OnPageChanged follow IsBusy, read from the job, not the busy
    // argument.
    statusBar()->setVisible(busy);
    m_cancel->setEnabled(busy);
    OnPageChanged(m_view->Page(), m_view->PageCount());
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
    // The statistics window listens to this to enable or disable its own print buttons.
    emit BusyChanged(busy);
}

void frmRptReview::OnOutputProgress(int done, int count)
{
    // The maximum is taken from each report, since the job knows the page count of the run.
    m_progress->setMaximum(count);
    m_progress->setValue(done);
}

void frmRptReview::OnOutputFinished(OutputResult result, const QString &error)
{
    SetBusy(false);
    emit OutputFinished(result);
    // A close asked for during the run goes through now that nothing runs, and the window deletes
    // itself; no failure box is shown then, but OutputFinished has been emitted first.
    if (m_closeWhenDone) {
        close();
        return;
    }
    // Only a failure is shown; a finished or cancelled run ends silently.
    if (result == OutputResult::Failed)
        QMessageBox::critical(this, windowTitle(), error);
}

void frmRptReview::closeEvent(QCloseEvent *event)
{
    if (IsBusy()) {
        // The run paints this window's report: it stops at its next page, and the window
        // closes (and goes) when it has.
        m_closeWhenDone = true;
        CancelOutput();
        // Hidden at once so the window looks closed while the run stops.
        hide();
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void frmRptReview::OnPrint()
{
    const std::shared_ptr<ReportLayout> &report = m_view->Report();
    if (!report || IsBusy() || m_held)
        return;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPageLayout(ReportLayout::PageLayout());
    printer->setDocName(report->Heading());
    QPrintDialog dialog(printer.get(), this);
    // The dialog offers pages 1 to the report's count and lets a range be chosen.
    dialog.setMinMax(1, report->PageCount());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    if (ExecPrintDialog(dialog) != QDialog::Accepted)
        return;
    // The printer, with the chosen settings, is handed over to the job.
    StartPrint(std::move(printer));
}

void frmRptReview::OnExportPdf()
{
    const std::shared_ptr<ReportLayout> &report = m_view->Report();
    if (!report || IsBusy())
        return;
    // The user's Documents (or home) folder: never the working folder, which may be the data
    // folder with the live database in it.
    QString path = AskSaveFileName(this, QStringLiteral("Export PDF"), DefaultDialogFolder(),
                                   report->TemplateName().section(QLatin1Char('.'), 0, 0) +
                                       QStringLiteral(".pdf"),
                                   QStringLiteral("PDF files (*.pdf)"));
    if (path.isEmpty())
        return;
    // The extension is added only when missing, ignoring case: "out.PDF" stays, "out" becomes
    // "out.pdf".
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    // A path that RefusedAsLiveDatabase turns down ends the export before anything is written.
    if (RefusedAsLiveDatabase(this, path))
        return;
    StartExportPdf(path);
}

void frmRptReview::OnPageChanged(int page, int count)
{
    // page is zero-based: the third of five pages reads "Page 3 / 5"; Next stays enabled while
    // page + 1 < count, so it goes off at page index 4.
    m_pageLabel->setText(count > 0 ? QStringLiteral("Page %1 / %2").arg(page + 1).arg(count)
                                   : QStringLiteral("Page 0 / 0"));
    m_ui->actFirstPage->setEnabled(page > 0);
    m_ui->actPreviousPage->setEnabled(page > 0);
    m_ui->actNextPage->setEnabled(page + 1 < count);
    m_ui->actLastPage->setEnabled(page + 1 < count);
    m_ui->actPrint->setEnabled(count > 0 && !IsBusy() && !m_held);
    m_ui->actExportPdf->setEnabled(count > 0 && !IsBusy() && !m_held);
}

void frmRptReview::SetZoom(double zoom)
{
    // The zoom never drops below 1 (the whole page) or rises above 4.
    m_zoom = std::clamp(zoom, 1.0, kMaxZoom);
    m_ui->actZoomOut->setEnabled(m_zoom > 1);
    m_ui->actFitPage->setEnabled(m_zoom > 1);
    m_ui->actZoomIn->setEnabled(m_zoom < kMaxZoom);
    UpdateViewSize();
}

void frmRptReview::UpdateViewSize()
{
    // At 1 the page view is the viewport's size (the scroll area keeps it so); larger
    // zooms make it bigger than the viewport, and the scroll bars appear.
    const QSize viewport = m_ui->CRViewer1->maximumViewportSize();
    // The size is rounded per side: an 800×600 viewport at 1.5625 gives a minimum of 1250×938.
    m_view->setMinimumSize(m_zoom > 1 ? viewport * m_zoom : QSize(0, 0));
}

void frmRptReview::resizeEvent(QResizeEvent *event)
{
    // The viewport changes with the window, so the zoomed minimum size is computed again.
    QMainWindow::resizeEvent(event);
    UpdateViewSize();
}

} // namespace hall
