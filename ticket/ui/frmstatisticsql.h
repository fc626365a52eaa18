// The statistics window "Report": detail, daily totals and charts of the finished tickets
// of a period, and the monthly served counts, all from the main database where the hall's
// tickets are, each per service or per counter, shown in the report window. Opening the
// window loads it (opens the data environment's connection, fills the lists and date
// pickers, selects the options it starts with); closing it unloads it (cancels a request's
// query still running, closes that connection). While the connection is open it belongs to
// the restore's registry of Corbase.mdb connections. The main window creates it once and
// shows it modeless. Each request reads its rows on a worker with a connection of its own
// (ReportQuery, ticket/reports/reportquery.h), so the hall goes on while it runs; the
// window shows a busy pointer, and refuses (its print buttons greyed) a second request
// while one runs or the report window prints or exports. A query cancelled by the close
// (or the window's end) stops on the worker's connection, and its rows open nothing.
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

namespace Ui {
class frmStatisticSQL;
}

namespace hall {

class Clock;
class CorbaseRegistry;
class Database;
class frmRptReview;
class ReportLayout;
class ReportQuery;
struct DataEnvironment1;
struct MonthlyRequest;
struct PeriodRequest;
struct ReportRows;
struct UniVniTable;
enum class PeriodReport;

class frmStatisticSQL : public QWidget
{
    Q_OBJECT

public:
    // `db` is the main connection, `env` the run's data environment, `corbase` the program's
    // registry of Corbase.mdb connections, `uniVni` turns stored names into Unicode, `clock`
    // gives today; all must outlive the window. `dataPath` is the data folder that holds
    // Corbase.mdb.
    frmStatisticSQL(Database &db, DataEnvironment1 &env, CorbaseRegistry &corbase,
                    const UniVniTable &uniVni, const Clock &clock, QString dataPath,
                    QWidget *parent = nullptr);
    ~frmStatisticSQL() override;

    // The four requests, each reading its own frame. Each starts a query and returns; the
    // report, or the message, follows when the rows are in. Nothing while IsBusy().
    void ShowDetailReport();
    void ShowTotalReport();
    void ShowChartReport();
    void ShowMonthlyReport();
    // The monthly counts of `request` into the data environment's row set and the
    // built-in template CrptService (per service) or CRptCounter (per counter).
    void ViewRptService(const MonthlyRequest &request);
    void ViewRptCounter(const MonthlyRequest &request);

    // True while a request's query runs, or the report window prints or exports.
    bool IsBusy() const;

    // The report window while it exists (it deletes itself when closed).
    frmRptReview *ReportWindow() const { return m_review; }
    // The template the last detail, totals or chart request opened.
    const std::shared_ptr<ReportLayout> &CurrentReport() const { return m_currentReport; }

signals:
    // A request's query ended and what it brought was shown (report or message).
    void RequestFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Load();
    void Unload();
    void ShowPeriodReport(PeriodReport report, const QDate &first, const QDate &last);
    void OnPeriodRows(const PeriodRequest &request, bool ok, std::shared_ptr<ReportRows> rows,
                      const QString &error);
    void ViewMonthly(const MonthlyRequest &request, std::shared_ptr<ReportLayout> &builtIn,
                     const QString &templateName);
    void OnMonthlyRows(const MonthlyRequest &request, std::shared_ptr<ReportLayout> &builtIn,
                       const QString &templateName, bool ok, std::shared_ptr<ReportRows> rows,
                       const QString &error);
    void UpdateBusy();
    frmRptReview *Review();

    Ui::frmStatisticSQL *m_ui = nullptr;
    Database &m_db;
    DataEnvironment1 &m_env;
    CorbaseRegistry &m_corbase;
    const UniVniTable &m_uniVni;
    const Clock &m_clock;
    QString m_dataPath;
    bool m_loaded = false;
    QPointer<frmRptReview> m_review;
    ReportQuery *m_query = nullptr;
    std::shared_ptr<ReportLayout> m_currentReport;
    std::shared_ptr<const ReportRows> m_currentRows;
    std::shared_ptr<ReportLayout> m_crptService; // released when the report window closes
    std::shared_ptr<ReportLayout> m_crptCounter;
};

} // namespace hall
