// The hall during a long export: the main loop runs 30 keypads on the emulated bus, their
// replies paced at 9600 baud as a real line makes them, while the month's detail report
// of 80,000 tickets is read (on the report worker's own connection) and exported to PDF
// (about 2,400 pages, painted on the output worker). Prints the longest gap between two
// frames on the bus while the report runs (target: at most 100 ms; with the report on the
// hall's thread it was the whole export, 15 to 22 s), the query's time and the export's.
// Makes its own SQLite database in a temporary folder; needs no server. Run by hand:
// bench_hall_during_export.
#include "bench/benchdb.h"
#include "bench/benchsupport.h"
#include "bench/pacedhall.h"
#include "engine/db/database.h"
#include "engine/db/dbwork.h"
#include "engine/reports/reportconnection.h"
#include "engine/reports/reportqueries.h"
#include "mainapp/mainloop.h"
#include "ticket/reports/reportquery.h"
#include "ticket/ui/reportlayout.h"
#include "ticket/ui/reportoutput.h"
#include "ticket/ui/reporttemplates.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

using namespace std::chrono_literals;

namespace {

constexpr int kUnits = 30;
constexpr int kTickets = 80'000;
constexpr int kServices = 12;
constexpr int kCounters = 30;

// March 2023: 80,000 finished tickets over its 31 days, 07:30 to 17:30.
bool MakeTickets(hall::Database &db)
{
    hall::DbWork work(db, "HallExportBenchFill");
    bench::InsertServicesAndCounters(work, kServices, kCounters);
    const auto iso = [](const char *seconds) {
        return QStringLiteral("strftime('%Y-%m-%dT%H:%M:%S', %1, 'unixepoch') || '.000'")
            .arg(QLatin1String(seconds));
    };
    const int perDay = kTickets / 31 + 1;
    work.Exec(QStringLiteral(
                  R"(INSERT INTO "qData" ("ID", "TicketNo", "ServiceId", "DisplayId", "DateTime",
                         "DateTimeServ", "DateTimeFinish", "vote", "Action", "Flags")
                     WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x < %1)
                     SELECT x + 1, x % 999 + 1, x % %2 + 1, (x * 7) % %3 + 1, %4, %5, %6,
                            x % 4 + 1, 0, 0
                     FROM (SELECT x, 1677628800 + (x / %7) * 86400 + 27000
                                     + (x % %7) * 36000 / %7 AS t FROM n))")
                  .arg(kTickets - 1)
                  .arg(kServices)
                  .arg(kCounters)
                  .arg(iso("t"), iso("t + 300"), iso("t + 700"))
                  .arg(perDay));
    return work.Commit();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    hall::bench::PacedKeypadHall hall(kUnits);
    if (!hall.opened || !MakeTickets(hall.db)) {
        std::fprintf(stderr, "the database or the port did not open\n");
        return 1;
    }
    hall::MainLoop loop(hall.engine, {nullptr, nullptr, &hall.port, {}, {}});
    loop.Start();

    hall::bench::BusGaps gaps(hall.emulator);
    QEventLoop events;
    QTimer::singleShot(2s, &events, &QEventLoop::quit); // the walk settles
    events.exec();
    const qsizetype framesBefore = hall.emulator.Frames().size();

    gaps.Start();
    QElapsedTimer total;
    total.start();
    qint64 queryMs = 0;
    qint64 exportMs = 0;
    int pages = 0;
    bool ok = false;
    const QString pdf = QDir(hall.dir.path()).filePath(QStringLiteral("month.pdf"));
    std::shared_ptr<hall::ReportLayout> layout;
    hall::ReportQuery query;
    hall::ReportOutputJob output;
    QObject::connect(
        &query, &hall::ReportQuery::Finished,
        [&](bool read, std::shared_ptr<hall::ReportRows> rows, const QString &error) {
            queryMs = total.elapsed();
            if (!read) {
                std::fprintf(stderr, "query: %s\n", qPrintable(error));
                events.quit();
                return;
            }
            std::fprintf(stderr, "rows: %zu, %.1f MB held\n", rows->rows.size(),
                         double(rows->rows.MemoryBytes()) / 1e6);
            QElapsedTimer laying;
            laying.start();
            layout = hall::OpenReportTemplate(QStringLiteral("crptdetailservice.rpt"), hall.uni);
            layout->SetRows(rows);
            layout->Prepare();
            pages = layout->PageCount();
            std::fprintf(stderr, "laid out in %lld ms\n", static_cast<long long>(laying.elapsed()));
            output.StartPdf(layout, pdf);
        });
    QObject::connect(&output, &hall::ReportOutputJob::Finished,
                     [&](hall::OutputResult result, const QString &error) {
                         exportMs = total.elapsed() - queryMs;
                         ok = result == hall::OutputResult::Done;
                         if (!ok)
                             std::fprintf(stderr, "export: %s\n", qPrintable(error));
                         events.quit();
                     });
    const QDateTime after = QDate(2023, 3, 1).startOfDay();
    const QDateTime before = QDate(2023, 4, 1).startOfDay();
    query.Start(hall::ReportSourceOf(hall.db),
                [after, before](const QSqlDatabase &conn, hall::SqlDialect dialect,
                                hall::ReportRows &rows, QString &error) {
                    return hall::QueryPeriodReport(conn, dialect, hall::PeriodReport::DetailService,
                                                   after, before, rows, error);
                });
    events.exec();
    // The gap still open when the report ended counts too.
    const qint64 longestGap = gaps.Longest();
    const double seconds = double(total.elapsed()) / 1000;
    loop.Stop();

    std::printf("month's detail: %d tickets, %d pages, %.1f MB of PDF\n", kTickets, pages,
                double(QFileInfo(pdf).size()) / 1e6);
    std::printf("query: %lld ms; export: %lld ms\n", static_cast<long long>(queryMs),
                static_cast<long long>(exportMs));
    std::printf("bus frames during the report: %lld (%.1f a second)\n",
                static_cast<long long>(hall.emulator.Frames().size() - framesBefore),
                double(hall.emulator.Frames().size() - framesBefore) / seconds);
    std::printf("longest bus gap during export: %lld ms\n", static_cast<long long>(longestGap));
    return ok ? 0 : 1;
}
