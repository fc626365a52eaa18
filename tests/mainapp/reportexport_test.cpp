// The report window's export beside the running hall: the month's detail of 80,000
// tickets goes to PDF on a worker while the main loop serves an emulated keypad, and
// Cancel stops the export and leaves no file.
#include "mainapp/mainloop.h"
#include "tests/setup/hallwindowfixture.h"
#include "tests/support/screenshot.h"
#include "ticket/ui/frmrptreview.h"
#include "ticket/ui/reportlayout.h"
#include "ticket/ui/reportoutput.h"
#include "ticket/ui/reporttemplates.h"

#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <optional>

using hall::OutputResult;
using hall::test::Answer;
using hall::test::UnitKind;
using namespace std::chrono_literals;
namespace seeded = hall::test::seeded;

namespace {

// A month's detail at a busy hall's density: `tickets` rows over three services and
// counters, in the order the query gives them (by service, then time of issue), so that
// each service is one group: about 2,400 pages for 80,000.
std::shared_ptr<hall::ReportLayout> MonthDetail(int tickets, const hall::UniVniTable &uniVni)
{
    auto rows = std::make_shared<hall::ReportRows>();
    rows->columns = QStringLiteral("d_Number|d_name|q_Name|DateTime|DateTimeServ|DateTimeFinish|"
                                   "TicketNo|Vote|Action|Flags|q_Description|DisplayId|ServiceId")
                        .split(QLatin1Char('|'));
    // Ticket i: service and counter 1 + i % 3, issued on day 1 + i % 31 at 07:30 + i % 36000 s.
    std::vector<std::array<int, 4>> order; // service, day, second, i
    order.reserve(std::size_t(tickets));
    for (int i = 0; i < tickets; ++i)
        order.push_back({1 + i % 3, 1 + i % 31, i % 36000, i});
    std::sort(order.begin(), order.end());
    rows->rows.reserve(std::size_t(tickets));
    for (const auto &[unit, day, second, i] : order) {
        const QDateTime issued(QDate(2024, 3, day), QTime(7, 30).addSecs(second));
        rows->rows.push_back({unit, QStringLiteral("Quay %1").arg(unit),
                              QStringLiteral("Gui tien %1").arg(unit), issued, issued.addSecs(95),
                              issued.addSecs(400), 1 + i % 999, QStringLiteral("Tot"), 0, 0,
                              QString(), unit, unit});
    }
    auto layout = hall::OpenReportTemplate(QStringLiteral("crptdetailservice.rpt"), uniVni);
    layout->SetRows(rows);
    return layout;
}

} // namespace

class ReportExport : public hall::test::HallWindowFixture
{
};

TEST_P(ReportExport, TheHallIsServedWhileAnExportRunsAndCancelLeavesNoFile)
{
    hall::test::EmulatedUnit &keypad = AddUnit(1, UnitKind::CounterKeypad);
    KeepOnly({seeded::Counter1});
    Issue(seeded::A, 5, 100);
    run.QueueStarted = true;
    run.ClockCountdown = 5; // no date broadcast in the way
    hall::MainLoop loop(engine, hall::MainLoopParts{});
    loop.Start();

    hall::frmRptReview window;
    window.rtpType(MonthDetail(80'000, uniVni));
    window.ShowReport();
    const int pages = window.ReportSource()->PageCount();
    ASSERT_GT(pages, 2000);
    std::optional<OutputResult> result;
    QObject::connect(&window, &hall::frmRptReview::OutputFinished,
                     [&](OutputResult r) { result = r; });
    const QString folder = m_dir.File(QStringLiteral("export"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString pdf = QDir(folder).filePath(QStringLiteral("month.pdf"));
    ASSERT_TRUE(window.StartExportPdf(pdf));
    EXPECT_TRUE(window.IsBusy());
    EXPECT_FALSE(window.StartExportPdf(pdf)) << "a second run while one runs";
    EXPECT_EQ(window.cursor().shape(), Qt::BusyCursor);
    auto *progress = window.findChild<QProgressBar *>(QStringLiteral("prgOutput"));
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->maximum(), pages);

    // The counter's Next comes while the pages are painted; the hall answers it with the
    // "H" that shows ticket 5. The export is far from its end then (it takes seconds).
    keypad.QueueAnswer(Answer::Reply("0e0000"));
    QTimer due;
    QObject::connect(&due, &QTimer::timeout, [&] { m_clock.Advance(250ms); });
    due.start(20ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Received(1, 'H').isEmpty() || result; }, 30000));
    EXPECT_FALSE(result.has_value()) << "the export ended before the key was answered";
    ASSERT_FALSE(Received(1, 'H').isEmpty());
    EXPECT_EQ(Received(1, 'H').last().data, "0005");
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress->value() > 0 || result; }, 30000));
    window.resize(1000, 700);
    hall::test::SaveScreenshot(&window, QStringLiteral("frmRptReview-exporting"));

    auto *cancel = window.findChild<QPushButton *>(QStringLiteral("cmdCancelOutput"));
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 30000));
    due.stop();
    loop.Stop();
    EXPECT_EQ(*result, OutputResult::Cancelled);
    EXPECT_LT(progress->value(), pages);
    EXPECT_FALSE(window.IsBusy());
    EXPECT_FALSE(progress->isVisible());
    EXPECT_NE(window.cursor().shape(), Qt::BusyCursor);
    // Neither the chosen file nor the temporary one it was written through.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Engines, ReportExport, ::testing::Values(hall::test::Engine::Sqlite),
                         hall::test::EngineName);
