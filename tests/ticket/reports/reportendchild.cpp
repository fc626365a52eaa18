// A program that starts a report query whose work can never end, gives it up as a closed
// window does, and returns from main: its end (the application object's) must come all the
// same. Exit code 0 when it ends; 3 when the query never got under way.
#include "ticket/reports/reportquery.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <future>

int main(int argc, char **argv)
{
    // Never kept, and never destroyed: the work waits for it for as long as the process lives.
    auto *const never = new std::promise<void>;
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("hall.sqlite"));
    if (!dir.isValid() || !QFile(file).open(QIODevice::WriteOnly))
        return 3;
    hall::ReportSource source;
    source.dialect = hall::SqlDialect::Sqlite;
    source.driver = QStringLiteral("QSQLITE");
    source.database = file;
    std::promise<void> inWork;
    std::future<void> started = inWork.get_future();
    hall::ReportQuery query;
    const bool running = query.Start(
        source, [held = never->get_future().share(),
                 &inWork](const QSqlDatabase &, hall::SqlDialect, hall::ReportRows &, QString &) {
            inWork.set_value();
            held.wait();
            return false;
        });
    if (!running || started.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
        return 3;
    query.Cancel();
    return 0;
}
