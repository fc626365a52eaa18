// The report window "Report": shows one report at a time, page by page, with a toolbar to
// print it or export it to PDF. The statistics window hands it a report with rtpType and
// has it shown with ShowReport. Deletes itself when closed.
#pragma once

#include <QMainWindow>

#include <memory>

class QLabel;

namespace Ui {
class frmRptReview;
}

namespace hall {

class ReportLayout;
class ReportPageView;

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

    // Writes the report shown to `path`; false with the reason in `error`.
    bool ExportPdf(const QString &path, QString &error);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void OnPrint();
    void OnExportPdf();
    void OnPageChanged(int page, int count);
    void SetZoom(double zoom);
    void UpdateViewSize();

    Ui::frmRptReview *m_ui = nullptr;
    ReportPageView *m_view = nullptr;
    QLabel *m_pageLabel = nullptr;
    std::shared_ptr<ReportLayout> m_source;
    double m_zoom = 1; // 1: the whole page fits the window
};

} // namespace hall
