// A report on paper and in a PDF file, through the layout's one paint routine, and the job
// that does it away from the window's thread. A table layout is fixed once prepared and
// paints through a QPainter alone, so its pages are painted on a worker while the hall's
// thread goes on serving the bus; a chart (a graphics scene, which belongs to the window's
// thread) is one page and is painted where the job was started. A PDF is written to a
// temporary file beside the chosen one and renamed over it only when every page is in, so
// a cancelled or failed export leaves no half-written file under the chosen name; so does a
// print to a printer that writes a PDF file.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QPrinter;
class QThread;

namespace hall {

class ReportLayout;

enum class OutputResult {
    Done,
    Cancelled,
    Failed,
};

// Asked after each page with the pages done and the pages to do; false stops the run
// before the next page.
using PageProgress = std::function<bool(int done, int count)>;

// Prints the pages of `report` (prepared) in the printer's page range, each page fitted to
// the printable area. Failed when the printer cannot be started; a cancelled run is
// aborted (nothing more reaches the printer). A printer that writes a PDF file writes it
// through a temporary file beside it, renamed at the end only when the file is flushed
// and whole (the PDF engine does not report failed writes): Cancelled or Failed leave the
// printer's file as it was, and Failed says why in `error` (when given). A file of the
// program's live database is refused before anything is written.
OutputResult PrintReport(const ReportLayout &report, QPrinter &printer,
                         const PageProgress &progress = {}, QString *error = nullptr);

// Writes every page of `report` (prepared) to the PDF file `path`, A4 landscape, fonts
// embedded, through a temporary file renamed at the end. Failed, with the reason in
// `error`, when the file cannot be written; Cancelled leaves `path` as it was. A file of the
// program's live database is refused before anything is written.
OutputResult ExportReportPdf(const ReportLayout &report, const QString &path, QString &error,
                             const PageProgress &progress = {});

// One print or export at a time, painted on a worker thread when the layout allows it.
// Progress and Finished arrive on the thread that owns the job.
class ReportOutputJob final : public ::QObject
{
    Q_OBJECT

public:
    explicit ReportOutputJob(::QObject *parent = nullptr);
    // Cancels a run still going and waits for its page to end.
    ~ReportOutputJob() override;
    ReportOutputJob(const ReportOutputJob &) = delete;
    ReportOutputJob &operator=(const ReportOutputJob &) = delete;

    // The report must stay prepared, and unchanged, until Finished. False while a run is
    // going (nothing started).
    bool StartPdf(std::shared_ptr<const ReportLayout> report, const QString &path);
    bool StartPrint(std::shared_ptr<const ReportLayout> report, std::unique_ptr<QPrinter> printer);
    // Stops the run before its next page.
    void Cancel();
    bool IsRunning() const { return m_running; }

signals:
    void Progress(int done, int count);
    void Finished(hall::OutputResult result, QString error);

private:
    struct State
    {
        std::atomic<bool> cancel{false};
        OutputResult result = OutputResult::Failed;
        QString error;
    };
    using Run = std::function<void(State &state, const PageProgress &progress)>;
    bool Start(bool offThread, Run run);
    void OnRunEnded();

    bool m_running = false;
    QThread *m_thread = nullptr;
    std::shared_ptr<State> m_state;
};

} // namespace hall
