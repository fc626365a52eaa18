// Printing and PDF export of the report layouts, and the job that runs them on a worker.
#include "ticket/ui/reportoutput.h"

#include "engine/db/livefiles.h"
#include "ticket/ui/reportlayout.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace hall {

namespace {

// The PDF's resolution: fine enough for the thin rules of the tables.
constexpr int kPdfResolution = 600;

// Pages `first` to `last` (from 0) on a painter that is already on `device`; Cancelled as
// soon as `progress` says so, after a whole page.
OutputResult PaintPages(const ReportLayout &report, QPainter &painter, QPagedPaintDevice &device,
                        const QRectF &target, int first, int last, const PageProgress &progress)
{
    const int count = last - first + 1;
    for (int page = first; page <= last; ++page) {
        if (page > first)
            device.newPage();
        report.PaintPage(painter, page, target);
        if (progress && !progress(page - first + 1, count))
            return page == last ? OutputResult::Done : OutputResult::Cancelled;
    }
    return OutputResult::Done;
}

QString CannotWrite(const QString &path)
{
    return QStringLiteral("The file cannot be written: ") + path;
}

// The most of a PDF's end that holds its "startxref", the offset and "%%EOF".
constexpr qint64 kPdfTailBytes = 1024;
constexpr char kStartXref[] = "startxref";

// Whether the PDF the printer's engine wrote to `file` is all on disk. The engine tells
// nothing of a failed write (a full disk, a size limit: QPainter::end() is still true):
// the file is flushed to disk, and it must end with the engine's last lines, whose
// cross-reference offset lands on the table that the engine wrote just before them. A
// write that failed on the way leaves the file short, or its later bytes out of place.
// On failure `reason` says what is wrong.
bool PdfFileIsWhole(QFile &file, QString &reason)
{
    if (!file.open(QIODevice::ReadOnly)) {
        reason = file.errorString();
        return false;
    }
    if (::fsync(file.handle()) != 0) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const qint64 size = file.size();
    const qint64 tailStart = std::max<qint64>(0, size - kPdfTailBytes);
    QByteArray tail;
    if (file.seek(tailStart))
        tail = file.read(kPdfTailBytes);
    const QByteArray end = tail.trimmed();
    const qsizetype mark = tail.lastIndexOf(kStartXref);
    bool ok = false;
    const qint64 table = mark < 0 ? -1
                                  : tail.mid(mark + qsizetype(sizeof kStartXref) - 1)
                                        .trimmed()
                                        .split('\n')
                                        .value(0)
                                        .trimmed()
                                        .toLongLong(&ok);
    QByteArray atTable;
    if (ok && table >= 0 && table < size && file.seek(table))
        atTable = file.read(4);
    if (size == 0 || !end.endsWith("%%EOF") || atTable != "xref") {
        reason = QStringLiteral("the file was not written whole (%1 bytes)").arg(size);
        return false;
    }
    return true;
}

// The pages on `printer`, as PrintReport says.
OutputResult PrintPages(const ReportLayout &report, QPrinter &printer, const PageProgress &progress)
{
    printer.setPageLayout(ReportLayout::PageLayout());
    int first = 0;
    int last = report.PageCount() - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::clamp(printer.fromPage() - 1, 0, last);
        last = std::clamp(printer.toPage() > 0 ? printer.toPage() - 1 : last, first, last);
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return OutputResult::Failed;
    // The painter's origin is the printable area's corner.
    const QRectF target(QPointF(0, 0), printer.pageRect(QPrinter::DevicePixel).size());
    const OutputResult result = PaintPages(report, painter, printer, target, first, last, progress);
    if (result == OutputResult::Cancelled) {
        printer.abort();
        painter.end();
        return result;
    }
    return painter.end() ? OutputResult::Done : OutputResult::Failed;
}

} // namespace

OutputResult PrintReport(const ReportLayout &report, QPrinter &printer,
                         const PageProgress &progress, QString *error)
{
    const QString path = printer.outputFileName();
    if (printer.outputFormat() != QPrinter::PdfFormat || path.isEmpty())
        return PrintPages(report, printer, progress);
    const auto fail = [error](const QString &reason) {
        if (error != nullptr)
            *error = reason;
        return OutputResult::Failed;
    };
    // The file named is never opened, nor replaced, when it belongs to the live database.
    if (!LiveDatabaseOf(path).isEmpty())
        return fail(LiveDatabaseText(path));
    // A printer that writes a PDF file (the print dialog's "Print to File (PDF)") writes it
    // beside the chosen name and renames it over that name only when every page is in.
    QTemporaryFile part(path + QStringLiteral(".XXXXXX.part"));
    if (!part.open())
        return fail(CannotWrite(path));
    part.close();
    printer.setOutputFileName(part.fileName());
    OutputResult result = PrintPages(report, printer, progress);
    printer.setOutputFileName(path);
    if (result == OutputResult::Failed)
        return fail(CannotWrite(path));
    if (result != OutputResult::Done)
        return result; // the temporary file goes with `part`
    QString reason;
    if (!PdfFileIsWhole(part, reason))
        return fail(CannotWrite(path) + QStringLiteral(": ") + reason);
    part.close();
    // The file as a new file of the user's gets it (a temporary file is the owner's only).
    part.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    if (std::rename(QFile::encodeName(part.fileName()).constData(),
                    QFile::encodeName(path).constData()) != 0)
        return fail(CannotWrite(path) + QStringLiteral(": ") +
                    QString::fromLocal8Bit(std::strerror(errno)));
    part.setAutoRemove(false);
    return OutputResult::Done;
}

OutputResult ExportReportPdf(const ReportLayout &report, const QString &path, QString &error,
                             const PageProgress &progress)
{
    error.clear();
    // As a printed file: never over the live database.
    if (!LiveDatabaseOf(path).isEmpty()) {
        error = LiveDatabaseText(path);
        return OutputResult::Failed;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = CannotWrite(path);
        return OutputResult::Failed;
    }
    OutputResult result = OutputResult::Failed;
    {
        QPdfWriter writer(&file);
        writer.setPageLayout(ReportLayout::PageLayout());
        writer.setResolution(kPdfResolution);
        writer.setTitle(report.Heading());
        writer.setCreator(QStringLiteral("Orvin"));
        QPainter painter;
        if (!painter.begin(&writer)) {
            error = CannotWrite(path);
            file.cancelWriting();
            return OutputResult::Failed;
        }
        result = PaintPages(report, painter, writer, QRectF(0, 0, writer.width(), writer.height()),
                            0, report.PageCount() - 1, progress);
        if (!painter.end() && result == OutputResult::Done)
            result = OutputResult::Failed;
    }
    if (result != OutputResult::Done) {
        // The temporary file goes; the chosen name keeps what it held before.
        file.cancelWriting();
        if (result == OutputResult::Failed)
            error = CannotWrite(path);
        return result;
    }
    if (!file.commit() || QFileInfo(path).size() == 0) {
        error = CannotWrite(path);
        return OutputResult::Failed;
    }
    return OutputResult::Done;
}

ReportOutputJob::ReportOutputJob(::QObject *parent) : ::QObject(parent) {}

ReportOutputJob::~ReportOutputJob()
{
    if (m_thread != nullptr) {
        m_state->cancel = true;
        m_thread->wait();
        delete m_thread;
    }
}

bool ReportOutputJob::StartPdf(std::shared_ptr<const ReportLayout> report, const QString &path)
{
    if (!report)
        return false;
    const bool offThread = report->PaintsOnAnyThread();
    return Start(offThread, [report, path](State &state, const PageProgress &progress) {
        state.result = ExportReportPdf(*report, path, state.error, progress);
    });
}

bool ReportOutputJob::StartPrint(std::shared_ptr<const ReportLayout> report,
                                 std::unique_ptr<QPrinter> printer)
{
    if (!report || !printer)
        return false;
    const bool offThread = report->PaintsOnAnyThread();
    std::shared_ptr<QPrinter> shared(std::move(printer));
    return Start(offThread, [report, shared](State &state, const PageProgress &progress) {
        QString reason;
        state.result = PrintReport(*report, *shared, progress, &reason);
        if (state.result == OutputResult::Failed)
            state.error = QStringLiteral("The report cannot be printed.") +
                          (reason.isEmpty() ? QString() : QLatin1Char('\n') + reason);
    });
}

void ReportOutputJob::Cancel()
{
    if (m_state)
        m_state->cancel = true;
}

bool ReportOutputJob::Start(bool offThread, Run run)
{
    if (m_running)
        return false;
    m_running = true;
    auto state = std::make_shared<State>();
    m_state = state;
    // Called on the painting thread after each page: the count goes to this job's thread
    // as a posted call, and the answer is the cancel flag.
    const PageProgress progress = [this, state](int done, int count) {
        QMetaObject::invokeMethod(
            this, [this, done, count] { emit Progress(done, count); }, Qt::QueuedConnection);
        return !state->cancel.load();
    };
    if (!offThread) {
        run(*state, progress);
        QMetaObject::invokeMethod(this, &ReportOutputJob::OnRunEnded, Qt::QueuedConnection);
        return true;
    }
    m_thread = QThread::create([run = std::move(run), state, progress] { run(*state, progress); });
    m_thread->setObjectName(QStringLiteral("report output"));
    connect(m_thread, &QThread::finished, this, &ReportOutputJob::OnRunEnded, Qt::QueuedConnection);
    m_thread->start(QThread::LowPriority);
    return true;
}

void ReportOutputJob::OnRunEnded()
{
    if (!m_running)
        return;
    if (m_thread != nullptr) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    m_running = false;
    const std::shared_ptr<State> state = std::move(m_state);
    emit Finished(state->result, state->error);
}

} // namespace hall
