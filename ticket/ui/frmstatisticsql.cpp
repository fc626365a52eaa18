// The statistics window: reads its frames, starts the request's query on a worker, and
// hands the report over when the rows are in.
#include "ticket/ui/frmstatisticsql.h"

#include "engine/db/corbaseregistry.h"
#include "engine/db/database.h"
#include "engine/reports/reportconnection.h"
#include "engine/reports/reportqueries.h"
#include "engine/shared/clock.h"
#include "engine/shared/logwriter.h"
#include "ticket/reports/dataenvironment.h"
#include "ticket/reports/reportquery.h"
#include "ticket/reports/reportrequest.h"
#include "ticket/ui/frmrptreview.h"
#include "ticket/ui/reportlayout.h"
#include "ticket/ui/reporttemplates.h"
#include "ui_frmstatisticsql.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QShowEvent>

namespace hall {

namespace {

// Years listed before the current one.
constexpr int kYearsBack = 5;

// Every message box of the window takes the application's display name as its title.
QString BoxTitle()
{
    return QGuiApplication::applicationDisplayName();
}

// A plain box with no icon that waits for OK before the request's end is signalled.
void NoRecordToView(QWidget *parent)
{
    QMessageBox box(QMessageBox::NoIcon, BoxTitle(), QStringLiteral("No record to view."),
                    QMessageBox::Ok, parent);
    box.exec();
}

void ErrorOnOpenDatabase(QWidget *parent)
{
    QMessageBox::warning(parent, BoxTitle(), QStringLiteral("Error on open database."));
}

// The picture of the print buttons: a page with lines of text and a small bar chart.
QIcon ReportIcon()
{
    // Drawn once in the constructor and shared by the four print buttons: three text lines at y =
    // 7, 10 and 13, and three bars of heights 5, 9 and 7 standing on y = 26.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.2));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(5.5, 2.5, 21, 27));
    painter.setPen(QPen(QColor(0x60, 0x60, 0x60), 1.5));
    for (int y = 7; y <= 13; y += 3)
        painter.drawLine(QPointF(9, y), QPointF(23, y));
    const QColor bar(0x3b, 0x6e, 0xa8);
    painter.fillRect(QRectF(9, 21, 3, 5), bar);
    painter.fillRect(QRectF(14, 17, 3, 9), bar);
    painter.fillRect(QRectF(19, 19, 3, 7), bar);
    return QIcon(pixmap);
}

} // namespace

// Qt::Window makes it a window of its own even with a parent.
frmStatisticSQL::frmStatisticSQL(Database &db, DataEnvironment1 &env, CorbaseRegistry &corbase,
                                 const UniVniTable &uniVni, const Clock &clock, QString dataPath,
                                 QWidget *parent)
    : QWidget(parent, Qt::Window), m_ui(new Ui::frmStatisticSQL), m_db(db), m_env(env),
      m_corbase(corbase), m_uniVni(uniVni), m_clock(clock), m_dataPath(std::move(dataPath))
{
    m_ui->setupUi(this);
    const QIcon icon = ReportIcon();
    for (QPushButton *button : {m_ui->cmdPrint1, m_ui->cmdPrint2, m_ui->cmdPrint3, m_ui->cmdPrint4})
        button->setIcon(icon);
    connect(m_ui->cmdPrint1, &QPushButton::clicked, this, &frmStatisticSQL::ShowDetailReport);
    connect(m_ui->cmdPrint2, &QPushButton::clicked, this, &frmStatisticSQL::ShowTotalReport);
    connect(m_ui->cmdPrint3, &QPushButton::clicked, this, &frmStatisticSQL::ShowMonthlyReport);
    connect(m_ui->cmdPrint4, &QPushButton::clicked, this, &frmStatisticSQL::ShowChartReport);
    // The query object is a child of the window; it runs one request at a time.
    m_query = new ReportQuery(this);
}

frmStatisticSQL::~frmStatisticSQL()
{
    // Unload cancels the query and closes the database before anything goes; m_ui is deleted last
    // because deleting the review runs the destroyed handler, which calls UpdateBusy and touches
    // m_ui.
    Unload();
    delete m_review;
    delete m_ui;
}

void frmStatisticSQL::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // m_loaded is cleared by Unload when the window closes, so each new opening loads again.
    if (!m_loaded)
        Load();
}

void frmStatisticSQL::closeEvent(QCloseEvent *event)
{
    // After Unload the query is no longer running, so UpdateBusy clears the busy cursor and
    // releases the review's hold.
    Unload();
    UpdateBusy();
    QWidget::closeEvent(event);
}

void frmStatisticSQL::Load()
{
    m_loaded = true;
    // Each opening starts from the choices the window starts with, not the last ones.
    for (QRadioButton *start : {m_ui->optQueueCounter_0, m_ui->optQueueCounter_2,
                                m_ui->optQueueCounter_5, m_ui->optChart_0})
        start->setChecked(true);
    m_ui->cboMonth->clear();
    m_ui->cboYear->clear();
    // Every request reads the main database: a configuration file that cannot be opened
    // (logged) leaves the window as it is.
    if (m_env.Statistic.Open(m_dataPath))
        m_corbase.Join(m_env.Statistic);
    for (int month = 1; month <= 12; ++month)
        m_ui->cboMonth->addItem(QString::number(month));
    // The all-months entry follows the twelve months, so index 0 is month 1.
    m_ui->cboMonth->addItem(kAllMonths);
    const QDate today = m_clock.Today();
    // For year Y this lists Y-5 to Y, six entries, and the last (the current year) is selected.
    for (int year = today.year() - kYearsBack; year <= today.year(); ++year)
        m_ui->cboYear->addItem(QString::number(year));
    m_ui->cboYear->setCurrentIndex(m_ui->cboYear->count() - 1);
    for (QDateEdit *picker : {m_ui->DTPicker1_0, m_ui->DTPicker1_1, m_ui->DTPicker1_2,
                              m_ui->DTPicker1_3, m_ui->DTPicker1_4, m_ui->DTPicker1_5})
        picker->setDate(today);
    m_ui->cboMonth->setCurrentIndex(0);
}

void frmStatisticSQL::Unload()
{
    // A request's rows are the window's: they never open a report after it closed.
    m_query->Cancel();
    // Any single-shot Finished handler of a pending request is removed, so its rows never reach
    // OnPeriodRows or OnMonthlyRows.
    disconnect(m_query, &ReportQuery::Finished, this, nullptr);
    // Leave comes before Close, the reverse of the Open and Join in Load.
    m_corbase.Leave(m_env.Statistic);
    m_env.Statistic.Close();
    m_loaded = false;
}

frmRptReview *frmStatisticSQL::Review()
{
    if (!m_review) {
        // Beside this window, not inside it: the report stays open when this one closes.
        m_review = new frmRptReview(parentWidget());
        connect(m_review, &::QObject::destroyed, this, [this] {
            // Emitted while the window is being taken down: nothing of it may be used.
            m_review.clear();
            // The built-in monthly layouts were handed to that review; dropping them makes the
            // next monthly request open the template and bind it again.
            m_crptService.reset();
            m_crptCounter.reset();
            UpdateBusy();
        });
        // A print or export in the review makes this window busy too, so its buttons follow.
        connect(m_review, &frmRptReview::BusyChanged, this, &frmStatisticSQL::UpdateBusy);
    }
    return m_review;
}

void frmStatisticSQL::ShowDetailReport()
{
    // Service detail when optQueueCounter_5 is checked, counter detail otherwise, between the
    // dates of pickers 2 and 3.
    ShowPeriodReport(m_ui->optQueueCounter_5->isChecked() ? PeriodReport::DetailService
                                                          : PeriodReport::DetailCounter,
                     m_ui->DTPicker1_2->date(), m_ui->DTPicker1_3->date());
}

void frmStatisticSQL::ShowTotalReport()
{
    // optDate clears both options of its frame: the totals are then per counter.
    ShowPeriodReport(m_ui->optQueueCounter_0->isChecked() ? PeriodReport::TotalService
                                                          : PeriodReport::TotalCounter,
                     m_ui->DTPicker1_0->date(), m_ui->DTPicker1_1->date());
}

void frmStatisticSQL::ShowChartReport()
{
    // Time is the chart when neither the service nor the counter option is checked.
    PeriodReport report = PeriodReport::ChartTime;
    if (m_ui->optChart_0->isChecked())
        report = PeriodReport::ChartService;
    else if (m_ui->optChart_1->isChecked())
        report = PeriodReport::ChartCounter;
    ShowPeriodReport(report, m_ui->DTPicker1_4->date(), m_ui->DTPicker1_5->date());
}

bool frmStatisticSQL::IsBusy() const
{
    // Busy while a query runs or the review prints or exports; no new request starts then.
    return m_query->IsRunning() || (m_review && m_review->IsBusy());
}

void frmStatisticSQL::UpdateBusy()
{
    const bool busy = IsBusy();
    for (QPushButton *button : {m_ui->cmdPrint1, m_ui->cmdPrint2, m_ui->cmdPrint3, m_ui->cmdPrint4})
        button->setEnabled(!busy);
    if (m_query->IsRunning())
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
    // While a query runs the review is held, so no print or export can start before the new rows
    // arrive.
    if (m_review)
        m_review->HoldOutput(m_query->IsRunning());
}

void frmStatisticSQL::ShowPeriodReport(PeriodReport report, const QDate &first, const QDate &last)
{
    if (IsBusy())
        return;
    const PeriodRequest request = MakePeriodRequest(report, first, last);
    // The query function gets copies of the report kind and bounds, not the request or the window,
    // since it runs away from this thread.
    const QDateTime after = request.after;
    const QDateTime before = request.before;
    const bool started = m_query->Start(
        ReportSourceOf(m_db), [report, after, before](const QSqlDatabase &conn, SqlDialect dialect,
                                                      ReportRows &rows, QString &error) {
            return QueryPeriodReport(conn, dialect, report, after, before, rows, error);
        });
    // A refused start makes no connection and leaves the buttons as they were.
    if (!started)
        return;
    connect(
        m_query, &ReportQuery::Finished, this,
        [this, request](bool ok, std::shared_ptr<ReportRows> rows, const QString &error) {
            OnPeriodRows(request, ok, std::move(rows), error);
        },
        Qt::SingleShotConnection);
    // Disables the print buttons, shows the busy cursor and holds the review's output.
    UpdateBusy();
}

void frmStatisticSQL::OnPeriodRows(const PeriodRequest &request, bool ok,
                                   std::shared_ptr<ReportRows> rows, const QString &error)
{
    // The query has ended, so the buttons come back and the review's hold is released before any
    // message is shown.
    UpdateBusy();
    if (!ok) {
        AddLog(QByteArray(PeriodRoutine(request.report)) + ": " + error.toUtf8(), LogStyle::Error);
        QMessageBox::critical(this, BoxTitle(), error);
        emit RequestFinished();
        return;
    }
    // The template is opened and filled even when no rows came; m_currentRows keeps the rows alive
    // beside the report.
    m_currentReport = OpenReportTemplate(request.templateName, m_uniVni);
    m_currentRows = rows;
    m_currentReport->SetRows(rows);
    // Parameter fields are numbered from 1: field 1 gets parameterFields[0].
    for (int field = 1; field <= int(request.parameterFields.size()); ++field)
        m_currentReport->SetParameterField(field, request.parameterFields[field - 1]);
    // With no rows only the message is shown; the review keeps what it had.
    if (rows->empty()) {
        NoRecordToView(this);
        emit RequestFinished();
        return;
    }
    frmRptReview *review = Review();
    // The review was held for the whole query and could not start a run, so ShowReport lays the
    // new report out.
    review->rtpType(m_currentReport);
    review->ShowReport();
    emit RequestFinished();
}

void frmStatisticSQL::ShowMonthlyReport()
{
    if (IsBusy())
        return;
    // The database is checked before the form's month and year are read.
    if (!m_db.IsOpen()) {
        ErrorOnOpenDatabase(this);
        return;
    }
    const MonthlyBy by =
        m_ui->optQueueCounter_2->isChecked() ? MonthlyBy::Service : MonthlyBy::Counter;
    MonthlyRequest request;
    // A month or year that MakeMonthlyRequest cannot turn into a request ends with the year-format
    // warning.
    if (!MakeMonthlyRequest(by, m_ui->cboMonth->currentText(), m_ui->cboYear->currentText(),
                            request)) {
        QMessageBox::warning(this, BoxTitle(),
                             QStringLiteral("Please enter year as 'yyyy' format."));
        return;
    }
    if (by == MonthlyBy::Service)
        ViewRptService(request);
    else
        ViewRptCounter(request);
}

void frmStatisticSQL::ViewRptService(const MonthlyRequest &request)
{
    ViewMonthly(request, m_crptService, kCrptService);
}

void frmStatisticSQL::ViewRptCounter(const MonthlyRequest &request)
{
    ViewMonthly(request, m_crptCounter, kCRptCounter);
}

void frmStatisticSQL::ViewMonthly(const MonthlyRequest &request,
                                  std::shared_ptr<ReportLayout> &builtIn,
                                  const QString &templateName)
{
    // The checks are repeated for callers that reach this without ShowMonthlyReport.
    if (IsBusy())
        return;
    // The monthly counts are of the tickets the hall served: its own database, as every
    // other report reads.
    if (!m_db.IsOpen()) {
        ErrorOnOpenDatabase(this);
        return;
    }
    const MonthlyBy by = request.by;
    const int year = request.year;
    const int month = request.month;
    const bool started = m_query->Start(
        ReportSourceOf(m_db), [by, year, month](const QSqlDatabase &conn, SqlDialect dialect,
                                                ReportRows &rows, QString &error) {
            return QueryMonthlyCounts(conn, dialect, by, year, month, rows, error);
        });
    if (!started)
        return;
    // builtIn is a member (m_crptService or m_crptCounter): it outlives the query.
    std::shared_ptr<ReportLayout> *slot = &builtIn;
    connect(
        m_query, &ReportQuery::Finished, this,
        [this, request, slot, templateName](bool ok, std::shared_ptr<ReportRows> rows,
                                            const QString &error) {
            OnMonthlyRows(request, *slot, templateName, ok, std::move(rows), error);
        },
        Qt::SingleShotConnection);
    UpdateBusy();
}

void frmStatisticSQL::OnMonthlyRows(const MonthlyRequest &request,
                                    std::shared_ptr<ReportLayout> &builtIn,
                                    const QString &templateName, bool ok,
                                    std::shared_ptr<ReportRows> rows, const QString &error)
{
    UpdateBusy();
    // The row set the built-in template is bound to takes the new rows now, in one step
    // on this thread: a report shown from it never sees it half filled.
    ReportRows &bound = MonthlyRows(m_env, request);
    // Cleared even on failure, so a failed request leaves the built-in report with no rows rather
    // than the old ones.
    bound.clear();
    if (!ok) {
        AddLog(QByteArray(MonthlyRoutine(request.by)) + ": " + error.toUtf8(), LogStyle::Error);
        QMessageBox::critical(this, BoxTitle(), error);
        emit RequestFinished();
        return;
    }
    // The worker's rows are moved in; the shared_ptr it handed over is left empty.
    bound = std::move(*rows);
    // Made once and bound to its row set, which each request refills.
    if (!builtIn) {
        // Opened once per review and bound to the row set; the destroyed handler resets it.
        builtIn = OpenReportTemplate(templateName, m_uniVni);
        builtIn->BindRows(&bound);
    }
    frmRptReview *review = Review();
    // The title is set on the same shared layout after it is handed over, so ShowReport shows it.
    review->rtpType(builtIn);
    builtIn->SetTitle(request.title);
    // With no rows the review has still been handed the layout, but it is not shown; the review's
    // report changes only at its next ShowReport.
    if (!bound.empty())
        review->ShowReport();
    else
        NoRecordToView(this);
    emit RequestFinished();
}

} // namespace hall
