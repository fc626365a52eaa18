// A report query on a worker thread, so the hall's thread keeps serving the bus, the
// clients and the announcer while a long report is read. The worker opens a read-only
// connection of its own from a ReportSource (reportconnection.h), runs one query into rows
// of its own, closes the connection and ends; the rows reach the owner's thread in
// Finished. The worker touches nothing else: no engine table, no bus, no window, no log
// (the owner logs the error it hands back). One query at a time: Start refuses a second
// while one runs.
#pragma once

#include "engine/db/reportconnection.h"
#include "engine/db/reportrows.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QThread;

namespace hall {

class ReportQuery final : public ::QObject
{
    Q_OBJECT

public:
    // What the worker runs on its connection: fills `rows`, or gives the reason in `error`.
    // It must own what it reads (values captured by copy), never the caller's state.
    using Work = std::function<bool(const QSqlDatabase &conn, SqlDialect dialect, ReportRows &rows,
                                    QString &error)>;

    explicit ReportQuery(::QObject *parent = nullptr);
    // Never waits: a query that still runs ends on its own and its rows go unread.
    ~ReportQuery() override;
    ReportQuery(const ReportQuery &) = delete;
    ReportQuery &operator=(const ReportQuery &) = delete;

    // Starts `work` on a new worker with a connection made from `source`. False, and
    // nothing started, while a query runs.
    bool Start(const ReportSource &source, Work work);
    bool IsRunning() const { return m_thread != nullptr; }

signals:
    // On the owner's thread once the worker has ended: `ok` with the rows, or the reason.
    void Finished(bool ok, std::shared_ptr<hall::ReportRows> rows, QString error);

private:
    void OnThreadFinished();

    QThread *m_thread = nullptr;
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
