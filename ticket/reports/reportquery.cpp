// The report worker: one thread per query, ended when the query has its rows.
#include "ticket/reports/reportquery.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <vector>

namespace hall {

ReportQuery::ReportQuery(::QObject *parent) : ::QObject(parent) {}

namespace {

// Workers whose ReportQuery went away while they ran. The hall's thread never waits for a
// running query: the worker ends on its own with rows nobody reads (it holds nothing of
// its owner's), and its thread object is deleted here once it has ended: at the next
// start of a query, or, at the latest, when the application object goes, so that no
// worker outlives the program's objects.
std::vector<QThread *> &Orphans()
{
    static std::vector<QThread *> orphans;
    return orphans;
}

void ReapOrphans(bool waitForRunning)
{
    std::erase_if(Orphans(), [waitForRunning](QThread *thread) {
        if (!waitForRunning && !thread->isFinished())
            return false;
        thread->wait();
        delete thread;
        return true;
    });
}

void ReapAllOrphans()
{
    ReapOrphans(true);
}

} // namespace

ReportQuery::~ReportQuery()
{
    if (m_thread == nullptr)
        return;
    disconnect(m_thread, nullptr, this, nullptr);
    static const bool reapAtExit = [] {
        qAddPostRoutine(ReapAllOrphans);
        return true;
    }();
    Q_UNUSED(reapAtExit);
    Orphans().push_back(m_thread);
    ReapOrphans(false);
}

bool ReportQuery::Start(const ReportSource &source, Work work)
{
    if (m_thread != nullptr)
        return false;
    ReapOrphans(false);
    auto result = std::make_shared<Result>();
    m_result = result;
    m_thread = QThread::create([source, work = std::move(work), result] {
        auto rows = std::make_shared<ReportRows>();
        QString error;
        bool ok = false;
        {
            ReportConnection connection;
            ok = connection.Open(source, error) &&
                 work(connection.Connection(), connection.Dialect(), *rows, error);
        }
        result->ok = ok;
        result->rows = ok ? std::move(rows) : nullptr;
        result->error = error;
    });
    m_thread->setObjectName(QStringLiteral("report query"));
    // Emitted on the worker as it ends; the slot runs here, after it has ended.
    connect(m_thread, &QThread::finished, this, &ReportQuery::OnThreadFinished,
            Qt::QueuedConnection);
    m_thread->start(QThread::LowPriority);
    return true;
}

void ReportQuery::OnThreadFinished()
{
    if (m_thread == nullptr)
        return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    const std::shared_ptr<Result> result = std::move(m_result);
    emit Finished(result->ok, result->rows, result->error);
}

} // namespace hall
