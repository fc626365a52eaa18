// The report window "Report": shows one report at a time, page by page, with a toolbar to
// print it or export it to PDF. The statistics window hands it a report with rtpType and
// has it shown with ShowReport. Deletes itself when closed. A print or an export runs as
// a ReportOutputJob (reportoutput.h), its pages painted away from the hall's thread, with
// a progress bar in pages and a Cancel button in the status bar; while it runs the window
// keeps its report (IsBusy), and closing the window cancels the run first.
#pragma once

#include <QMainWindow>

#include <memory>

class QLabel;
class QPrinter;
class QProgressBar;
class QPushButton;

namespace Ui {
class frmRptReview;
}

namespace hall {

class ReportLayout;
class ReportOutputJob;
class ReportPageView;
enum class OutputResult;

class frmRptReview : public QMainWindow
{
    Q_OBJECT

public:
    explicit frmRptReview(QWidget *parent = nullptr);
    ~frmRptReview() override;

    // The report to show from the next ShowReport on; the one shown stays until then.
    void rtpType(std::shared_ptr<ReportLayout> report);
    // Lays out the report handed over last, shows its first page and shows the window
    // (a window already shown stays shown).
    void ShowReport();

    // The report handed over and the one shown (null before the first).
    const std::shared_ptr<ReportLayout> &ReportSource() const { return m_source; }
    ReportPageView *PageView() const { return m_view; }

    // Writes the report shown to `path` here and now; false with the reason in `error`.
    bool ExportPdf(const QString &path, QString &error);
    // Starts writing the report shown to `path` (the export button's work once the file
    // is chosen), or printing it on `printer`; OutputFinished tells the end. False when
    // there is no report or a run is going.
    bool StartExportPdf(const QString &path);
    bool StartPrint(std::unique_ptr<QPrinter> printer);
    // Stops the running print or export before its next page.
    void CancelOutput();
    // True while a print or an export runs: the report shown must not change meanwhile.
    bool IsBusy() const;
    // While held, no print or export starts: the statistics window holds them while a
    // query runs whose rows may replace the report's.
    void HoldOutput(bool hold);

signals:
    void BusyChanged(bool busy);
    void OutputFinished(hall::OutputResult result);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void OnPrint();
    void OnExportPdf();
    void OnOutputProgress(int done, int count);
    void OnOutputFinished(hall::OutputResult result, const QString &error);
    void SetBusy(bool busy);
    void OnPageChanged(int page, int count);
    void SetZoom(double zoom);
    void UpdateViewSize();

    Ui::frmRptReview *m_ui = nullptr;
    ReportPageView *m_view = nullptr;
    QLabel *m_pageLabel = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_cancel = nullptr;
    ReportOutputJob *m_output = nullptr;
    bool m_closeWhenDone = false;
    bool m_held = false;
    std::shared_ptr<ReportLayout> m_source;
    double m_zoom = 1; // 1: the whole page fits the window
};

} // namespace hall
