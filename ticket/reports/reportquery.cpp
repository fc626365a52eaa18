// The report worker: one thread per query, ended when the query has its rows.
#include "ticket/reports/reportquery.h"

#include <QThread>

namespace hall {

ReportQuery::ReportQuery(::QObject *parent) : ::QObject(parent) {}

ReportQuery::~ReportQuery()
{
    if (m_thread != nullptr) {
        m_thread->wait();
        delete m_thread;
    }
}

bool ReportQuery::Start(const ReportSource &source, Work work)
{
    if (m_thread != nullptr)
        return false;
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
