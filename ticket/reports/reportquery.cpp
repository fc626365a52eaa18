// The report worker: one thread per query, ended when the query has its rows or was
// cancelled.
#include "ticket/reports/reportquery.h"

#include "engine/db/statementdeadline.h"
#include "engine/reports/reportnative.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <vector>

namespace hall {

ReportQuery::ReportQuery(::QObject *parent) : ::QObject(parent) {}

namespace {

// Workers given up while they ran (cancelled, or their ReportQuery gone). The hall's
// thread never waits for a running query: the worker's statement is cancelled (or its wait
// for its connection's open ended), it ends on its own with rows nobody reads (it holds
// nothing of its owner's), and its thread object is deleted here once it has ended: at the
// next start of a query, or when the application object goes. That end waits for them at
// most kWorkerStopWait (a cancelled statement ends within a round trip or two, a silent
// server's within two answers' bounds) and leaves any still running to the process's end:
// a host that never answers must not keep the hall down.
std::vector<QThread *> &GivenUp()
{
    static std::vector<QThread *> threads;
    return threads;
}

// Deletes the threads that have ended; waits for the others until `deadline`.
bool ReapGivenUp(QDeadlineTimer deadline)
{
    bool allEnded = true;
    std::erase_if(GivenUp(), [&](QThread *thread) {
        if (!thread->wait(deadline)) {
            allEnded = false;
            return false;
        }
        delete thread;
        return true;
    });
    return allEnded;
}

void ReapAllAtExit()
{
    ReapGivenUp(QDeadlineTimer(kWorkerStopWait));
}

} // namespace

ReportQuery::~ReportQuery()
{
    Cancel();
}

bool ReportQuery::WaitForGivenUp(QDeadlineTimer deadline)
{
    return ReapGivenUp(deadline);
}

void ReportQuery::Cancel()
{
    if (m_thread == nullptr)
        return;
    m_cancel->Cancel();
    disconnect(m_thread, nullptr, this, nullptr);
    static const bool reapAtExit = [] {
        qAddPostRoutine(ReapAllAtExit);
        return true;
    }();
    Q_UNUSED(reapAtExit);
    GivenUp().push_back(m_thread);
    m_thread = nullptr;
    m_result.reset();
    m_cancel.reset();
    ReapGivenUp(QDeadlineTimer(0));
}

bool ReportQuery::Start(const ReportSource &source, Work work)
{
    if (m_thread != nullptr)
        return false;
    ReapGivenUp(QDeadlineTimer(0));
    auto result = std::make_shared<Result>();
    auto cancel = std::make_shared<ReportCancel>();
    m_result = result;
    m_cancel = cancel;
    m_thread = QThread::create([source, work = std::move(work), result, cancel] {
        auto rows = std::make_shared<ReportRows>();
        QString error;
        bool ok = false;
        {
            // The connection detaches itself from the cancel as it closes.
            ReportConnection connection;
            ok = connection.Open(source, error, cancel.get());
            if (ok) {
                // A server that never answers ends the read as soon as it would end the
                // hall's work (one busy with the report has until the report's bound), and
                // so does one sending the answer to nobody: a worker left waiting for it
                // would hold the program's end.
                AskedEnd end;
                ok = RunBoundedAsking(
                    connection.Connection(), connection.Dialect(), kReportStatements.answer,
                    kReportCall, connection.BackendPid(),
                    [&] {
                        return work(connection.Connection(), connection.Dialect(), *rows, error);
                    },
                    &end);
                // The box says how long the report waited, in whole seconds.
                const auto waited = std::chrono::ceil<std::chrono::seconds>(end.waited);
                if (end.expired)
                    error =
                        QString::fromUtf8(end.sentToNobody ? SentToNobodyText(waited)
                                                           : GiveUpText(GiveUp::NoAnswer, waited));
            }
        }
        result->ok = ok;
        result->rows = ok ? std::move(rows) : nullptr;
        result->error = error;
    });
    m_thread->setObjectName(QStringLiteral("report query"));
    // Emitted on the worker as it ends; the slot runs here, after it has ended. A query
    // cancelled after its end was posted is no longer the one running.
    const unsigned run = ++m_run;
    connect(
        m_thread, &QThread::finished, this, [this, run] { OnThreadFinished(run); },
        Qt::QueuedConnection);
    m_thread->start(QThread::LowPriority);
    return true;
}

void ReportQuery::OnThreadFinished(unsigned run)
{
    if (m_thread == nullptr || run != m_run)
        return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_cancel.reset();
    const std::shared_ptr<Result> result = std::move(m_result);
    emit Finished(result->ok, result->rows, result->error);
}

} // namespace hall
