// A report query on a worker thread, so the hall's thread keeps serving the bus, the
// clients and the announcer while a long report is read. The worker opens a read-only
// connection of its own from a ReportSource (reportconnection.h), runs one query into rows
// of its own, closes the connection and ends; the rows reach the owner's thread in
// Finished. The worker touches nothing else: no engine table, no bus, no window, no log
// (the owner logs the error it hands back). One query at a time: Start refuses a second
// while one runs. A query is cancelled on the worker's own connection (ReportCancel,
// reportnative.h) when its owner cancels it or goes away: its statement stops (or its wait
// for the connection's open, which is bounded as well: kReportOpenWait), no Finished
// follows, and the worker ends on its own soon after.
#pragma once

#include "engine/reports/reportconnection.h"
#include "engine/reports/reportrows.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QThread;

namespace hall {

class ReportCancel;

class ReportQuery final : public ::QObject
{
    Q_OBJECT

public:
    // What the worker runs on its connection: fills `rows`, or gives the reason in `error`.
    // It must own what it reads (values captured by copy), never the caller's state.
    using Work = std::function<bool(const QSqlDatabase &conn, SqlDialect dialect, ReportRows &rows,
                                    QString &error)>;

    explicit ReportQuery(::QObject *parent = nullptr);
    // Cancels a query that still runs (Cancel); never waits for it.
    ~ReportQuery() override;
    ReportQuery(const ReportQuery &) = delete;
    ReportQuery &operator=(const ReportQuery &) = delete;

    // Starts `work` on a new worker with a connection made from `source`. False, and
    // nothing started, while a query runs.
    bool Start(const ReportSource &source, Work work);
    bool IsRunning() const { return m_thread != nullptr; }
    // Cancels the running query: its statement stops, its rows are never read and no
    // Finished follows; the next Start may follow at once. Never waits for the worker.
    void Cancel();

    // Waits until every worker given up (cancelled, or its owner gone) has ended, at most
    // until `deadline`: true when none runs. The application's end waits for them the same
    // way, at most kWorkerStopWait, and leaves one still running to the process's end.
    static bool WaitForGivenUp(QDeadlineTimer deadline);

signals:
    // On the owner's thread once the worker has ended: `ok` with the rows, or the reason.
    void Finished(bool ok, std::shared_ptr<hall::ReportRows> rows, QString error);

private:
    void OnThreadFinished(unsigned run);

    QThread *m_thread = nullptr;
    unsigned m_run = 0; // counts the queries started: a cancelled one's end is passed over
    std::shared_ptr<ReportCancel> m_cancel;
    // Written by the worker only, read here only after it ended.
    struct Result
    {
        bool ok = false;
        std::shared_ptr<ReportRows> rows;
        QString error;
    };
    std::shared_ptr<Result> m_result;
};

} // namespace hall
