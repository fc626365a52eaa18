// The built-in layouts over rows made by hand: groups and their counts, sums, months,
// bars, and the cut into pages.
#include "ticket/ui/chartlayouts.h"
#include "ticket/ui/reporttemplates.h"
#include "ticket/ui/tablelayouts.h"

#include "tests/engine/reports/reportdata.h"
#include "tests/support/printers.h"
#include "tests/ticket/support/reportfixture.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <set>

using hall::LineKind;
using hall::ReportRows;
using hall::TableLayout;
using hall::test::kDeposit;
using hall::test::kWithdraw;
using hall::test::ProgramUniVni;

namespace {

// Wraps the raw bytes with QString::fromLatin1, so each byte becomes one character with the same
// code (0 to 255). The expected cells below show the layouts turning these names into Unicode
// text.
QVariant Name(const QByteArray &vni)
{
    return QString::fromLatin1(vni);
}

// Builds a shared row set whose column names come from one '|'-separated string. Each row's values
// must follow that column order, because nothing here checks that the counts match.
std::shared_ptr<ReportRows> MakeRows(const char *columns, std::vector<QVariantList> rows)
{
    auto made = std::make_shared<ReportRows>();
    made->columns = QString::fromLatin1(columns).split(QLatin1Char('|'));
    made->rows = std::move(rows);
    return made;
}

// Every time falls on one fixed day, so the date printed in the detail rows never changes from run
// to run. Seconds default to zero.
QDateTime At(int h, int m, int s = 0)
{
    return QDateTime(QDate(2024, 3, 5), QTime(h, m, s));
}

// Detail rows per service: `sizes` tickets in each of as many services.
std::shared_ptr<ReportRows> DetailRows(const std::vector<int> &sizes)
{
    std::vector<QVariantList> rows;
    // Ticket numbers run across all services, from 1 up to the total. They also drive the issue
    // times, so no two rows share a time.
    int ticket = 0;
    for (int service = 0; service < int(sizes.size()); ++service) {
        for (int i = 0; i < sizes[service]; ++i) {
            ++ticket;
            // Ticket n is issued n minutes after 08:00. For example, ticket 1 reads 08:01:00 and
            // ticket 3 reads 08:03:00.
            const QDateTime issued = At(8, 0).addSecs(60 * ticket);
            // Service starts 150 s after issue, giving a 02:30 wait. It finishes 3750 s after
            // issue, which is 3600 s of service (1:00:00). Only the first service gets a
            // description, and ServiceId is the service index plus one.
            rows.push_back({1, Name("Qua\xE0y 1"), Name(kDeposit), issued, issued.addSecs(150),
                            issued.addSecs(3750), ticket, QStringLiteral("Tot"), 0, 0,
                            Name(service == 0 ? QByteArray("VIP") : QByteArray()), 1, service + 1});
        }
    }
    // The thirteen column names match, in order, the thirteen values pushed for each row above.
    return MakeRows("d_Number|d_name|q_Name|DateTime|DateTimeServ|DateTimeFinish|TicketNo|Vote|"
                    "Action|Flags|q_Description|DisplayId|ServiceId",
                    std::move(rows));
}

// The EXPECT reports the template name when it fails to open, but the possibly null layout is
// still returned. Callers that go on to use it assert first.
std::shared_ptr<hall::ReportLayout> Open(const char *name)
{
    auto layout = hall::OpenReportTemplate(QString::fromLatin1(name), ProgramUniVni());
    EXPECT_NE(layout, nullptr) << name;
    return layout;
}

// Collects the cells of every line of one kind, in line order, each joined with '|'. An empty cell
// therefore shows as two adjacent bars. LineCells takes the line's index into Lines().
std::vector<std::string> AllCells(const TableLayout &layout, LineKind kind)
{
    std::vector<std::string> cells;
    for (int i = 0; i < int(layout.Lines().size()); ++i) {
        if (layout.Lines()[i].kind == kind)
            cells.push_back(layout.LineCells(i).join(QLatin1Char('|')).toStdString());
    }
    return cells;
}

} // namespace

TEST(ReportLayouts, DetailPagesHoldEveryRowOnceAndNeverEndOnAGroupHeader)
{
    // Single-row groups sit next to groups longer than a page, so groups must split across pages.
    // The sizes add up to 185 rows.
    const std::vector<int> sizes = {1, 40, 3, 75, 2, 30, 1, 33};
    auto layout = std::static_pointer_cast<TableLayout>(Open("crptdetailservice.rpt"));
    layout->SetRows(DetailRows(sizes));
    layout->Prepare();
    // More than three pages ensures that page breaks fall inside several different groups.
    ASSERT_GT(layout->PageCount(), 3);

    // A multiset counts a row printed on two pages twice, and the per-row count check below then
    // catches it.
    std::multiset<int> rowsSeen;
    for (int page = 0; page < layout->PageCount(); ++page) {
        SCOPED_TRACE(page);
        const std::vector<int> lines = layout->PageLines(page);
        ASSERT_FALSE(lines.empty());
        // A page ending on a group header would leave that header apart from its group's rows,
        // which sit on the next page.
        EXPECT_NE(layout->Lines()[lines.back()].kind, LineKind::GroupHeader);
        EXPECT_NE(layout->Lines()[lines.front()].kind, LineKind::Spacer);
        for (int line : lines) {
            if (layout->Lines()[line].kind == LineKind::Row)
                rowsSeen.insert(layout->Lines()[line].index);
        }
        // Every page paints, its heads included.
        QImage image(297, 210, QImage::Format_RGB32);
        // The image has a 297 by 210 shape. Only the fact that painting returns is checked, not
        // the pixels.
        image.fill(Qt::white);
        QPainter painter(&image);
        layout->PaintPage(painter, page, QRectF(image.rect()));
    }
    int total = 0;
    for (int size : sizes)
        total += size;
    // The size check rules out extra rows, and the loop below rules out missing or repeated rows.
    // Together they prove that rows 0 to 184 each appear exactly once.
    ASSERT_EQ(int(rowsSeen.size()), total);
    for (int row = 0; row < total; ++row)
        EXPECT_EQ(rowsSeen.count(row), 1u) << row;
}

TEST(ReportLayouts, DetailGroupsCountTheirTicketsWithNamesInUnicode)
{
    auto layout = std::static_pointer_cast<TableLayout>(Open("crptdetailservice.rpt"));
    // Two services are used: the first has two tickets and the description VIP, the second has one
    // ticket and no description. So only the first header carries the parenthesised description.
    layout->SetRows(DetailRows({2, 1}));
    layout->Prepare();
    EXPECT_EQ(AllCells(*layout, LineKind::GroupHeader),
              std::vector<std::string>({"Dịch vụ: Gửi tiền (VIP)", "Dịch vụ: Gửi tiền"}));
    EXPECT_EQ(AllCells(*layout, LineKind::GroupFooter),
              std::vector<std::string>({"Cộng: 2 phiếu", "Cộng: 1 phiếu"}));
    EXPECT_EQ(AllCells(*layout, LineKind::GrandTotal),
              std::vector<std::string>({"Tổng cộng: 3 phiếu"}));
    // Number in the group, ticket, counter, its name, the times, the wait (2 min 30 s), the
    // service time (1 h), the rating.
    EXPECT_EQ(AllCells(*layout, LineKind::Row).front(),
              "1|1|1|Quầy 1|05/03/2024 08:01:00|08:03:30|09:03:30|02:30|1:00:00|Tot");

    auto counter = std::static_pointer_cast<TableLayout>(Open("crptdetailcounter.rpt"));
    auto rows = DetailRows({1});
    // The counter layout takes no TicketNo column. The name is dropped from the columns here, and
    // the value at index 6, TicketNo's place in DetailRows, is dropped from the row below.
    rows->columns.removeAt(rows->Column(QStringLiteral("TicketNo")));
    QVariantList first = rows->rows[0];
    first.removeAt(6);
    // Replacing the rows with the shortened one keeps columns and values aligned.
    rows->rows = std::vector<QVariantList>{first};
    counter->SetRows(rows);
    counter->Prepare();
    EXPECT_EQ(AllCells(*counter, LineKind::GroupHeader),
              std::vector<std::string>({"Quầy 1 - Quầy 1"}));
    // In place of the ticket number, this row shows the service name.
    EXPECT_EQ(AllCells(*counter, LineKind::Row).front(),
              "1|Gửi tiền|05/03/2024 08:01:00|08:03:30|09:03:30|02:30|1:00:00|Tot");
}

TEST(ReportLayouts, TotalsSumEachDayAndEachServiceOverThePeriod)
{
    auto layout = std::static_pointer_cast<TableLayout>(Open("crpttotalservice.rpt"));
    // Services 1 and 2 share a name: the description tells them apart, or the number.
    layout->SetRows(MakeRows("mDay|ServiceId|q_Name|Quantity|q_Description",
                             {{QStringLiteral("2024-03-05"), 1, Name(kDeposit), 7, Name("VIP")},
                              {QStringLiteral("2024-03-05"), 3, Name(kWithdraw), 2, Name("VIP")},
                              {QStringLiteral("2024-03-06"), 2, Name(kDeposit), 4, QVariant()}}));
    // Prepare rebuilds every line from the rows that SetRows gave the layout.
    layout->Prepare();
    // There is one group per day, followed by one more group covering the whole period, broken
    // down by service.
    EXPECT_EQ(
        AllCells(*layout, LineKind::GroupHeader),
        std::vector<std::string>({"Ngày 05/03/2024", "Ngày 06/03/2024", "Cả kỳ, theo dịch vụ"}));
    // Each day footer sums its Quantity values: 7 + 2 = 9 on the first day and 4 on the second.
    EXPECT_EQ(AllCells(*layout, LineKind::GroupFooter),
              std::vector<std::string>({"|Cộng ngày|9", "|Cộng ngày|4"}));
    // The first cell numbers the row within its group. Service 2 shares service 1's name but has
    // no description, so its label differs without needing a number.
    EXPECT_EQ(AllCells(*layout, LineKind::Row),
              std::vector<std::string>({"1|Gửi tiền (VIP)|7", "2|Rút tiền|2", "1|Gửi tiền|4",
                                        // the period: services 1, 3 and 2 apart
                                        "1|Gửi tiền (VIP)|7", "2|Rút tiền|2", "3|Gửi tiền|4"}));
    // The grand total sums every row once: 7 + 2 + 4 = 13. The period section is not counted a
    // second time.
    EXPECT_EQ(AllCells(*layout, LineKind::GrandTotal), std::vector<std::string>({"|Tổng cộng|13"}));

    // Without a description that tells them apart, the number does.
    layout->SetRows(MakeRows("mDay|ServiceId|q_Name|Quantity|q_Description",
                             {{QStringLiteral("2024-03-05"), 1, Name(kDeposit), 7, Name("VIP")},
                              {QStringLiteral("2024-03-05"), 2, Name(kDeposit), 4, Name("VIP")},
                              {QStringLiteral("2024-03-05"), 3, Name(kWithdraw), 1, Name("")}}));
    // Services 1 and 2 now share both name and description, so both labels get '#' and the
    // ServiceId. Service 3 has an empty description, so it shows no parentheses.
    layout->Prepare();
    EXPECT_EQ(AllCells(*layout, LineKind::Row),
              std::vector<std::string>({"1|Gửi tiền (VIP) #1|7", "2|Gửi tiền (VIP) #2|4",
                                        "3|Rút tiền|1", "1|Gửi tiền (VIP) #1|7",
                                        "2|Gửi tiền (VIP) #2|4", "3|Rút tiền|1"}));
}

TEST(ReportLayouts, MonthlyShowsAYearAsTwelveMonthsAndOneMonthAsOne)
{
    auto layout = std::static_pointer_cast<TableLayout>(Open("CrptService"));
    ReportRows rows;
    // BindRows ties the layout to a row set the test owns. Later edits to that set reach the next
    // Prepare without calling SetRows again, so the set must outlive the layout's use of it.
    layout->BindRows(&rows);
    rows.columns = QStringLiteral("q_Name|mDate|Quantity|ServiceId").split(QLatin1Char('|'));
    // Each row gives a name, a month number, a quantity and a ServiceId. Services 1 and 2 share a
    // name, so both are numbered.
    rows.rows = {{Name(kDeposit), 1, 2, 1},
                 {Name(kDeposit), 2, 1, 1},
                 {Name(kDeposit), 1, 1, 2},
                 {Name(kWithdraw), 12, 1, 3}};
    layout->Prepare();
    // Each row has twelve month cells followed by a total, and months without data stay empty
    // rather than showing zero. For example, service 1 has January 2 and February 1, for a total
    // of 3.
    EXPECT_EQ(AllCells(*layout, LineKind::Row),
              std::vector<std::string>({"Gửi tiền #1|2|1|||||||||||3", "Gửi tiền #2|1||||||||||||1",
                                        "Rút tiền||||||||||||1|1"}));
    // The grand total sums each month across services: January 2 + 1 = 3, February 1, December 1,
    // and 5 overall.
    EXPECT_EQ(AllCells(*layout, LineKind::GrandTotal),
              std::vector<std::string>({"Tổng cộng|3|1||||||||||1|5"}));

    // The bound set refilled with one month: one month column.
    rows.rows = {{Name(kDeposit), 3, 4, 1}};
    layout->Prepare();
    // With only one month present, there is one month cell plus the total. With only one service,
    // the name needs no number.
    EXPECT_EQ(AllCells(*layout, LineKind::Row), std::vector<std::string>({"Gửi tiền|4|4"}));

    // Emptied after the layout was made (a request that found nothing): painting stays safe.
    rows.rows.clear();
    QImage image(297, 210, QImage::Format_RGB32);
    QPainter painter(&image);
    // This paints page 0 after the bound rows were emptied, without calling Prepare again. Only
    // the fact that the call returns is checked.
    layout->PaintPage(painter, 0, QRectF(image.rect()));
}

TEST(ReportLayouts, ChartBarsKeepEqualNamesApartAndFillQuietHours)
{
    auto service = std::static_pointer_cast<hall::ChartLayout>(Open("chartbyservice.rpt"));
    service->SetRows(
        MakeRows("ServiceId|q_Name|Quantity",
                 {{1, Name(kDeposit), 2}, {2, Name(kDeposit), 4}, {3, Name(kWithdraw), 1}}));
    service->Prepare();
    std::vector<std::string> bars;
    for (const auto &bar : service->Bars())
        bars.push_back(bar.label.toStdString() + "=" + std::to_string(bar.quantity));
    EXPECT_EQ(bars, std::vector<std::string>({"Gửi tiền=2", "Gửi tiền #2=4", "Rút tiền=1"}));

    auto time = std::static_pointer_cast<hall::ChartLayout>(Open("chartbytime.rpt"));
    // Only hours 8 and 11 have data.
    time->SetRows(MakeRows("mHour|Quantity", {{8, 3}, {11, 1}}));
    time->Prepare();
    bars.clear();
    for (const auto &bar : time->Bars())
        bars.push_back(bar.label.toStdString() + "=" + std::to_string(bar.quantity));
    // The bars run from the first hour given to the last, and the hours in between are filled with
    // zero bars.
    EXPECT_EQ(bars, std::vector<std::string>({"8h=3", "9h=0", "10h=0", "11h=1"}));
}

TEST(ReportLayouts, EveryTemplateNameOpensALayoutAndNoOtherDoes)
{
    // The list includes names without the .rpt suffix and names in different letter case. All of
    // them must open a layout.
    for (const char *name :
         {"crptdetailservice.rpt", "crptdetailcounter.rpt", "crpttotalservice.rpt",
          "crpttotalcounter.rpt", "chartbyservice.rpt", "chartbycounter.rpt", "chartbytime.rpt",
          "CrptService", "CRptCounter", "CHARTBYTIME.RPT"}) {
        SCOPED_TRACE(name);
        auto layout = Open(name);
        ASSERT_NE(layout, nullptr);
        layout->Prepare(); // no rows: one empty page
        EXPECT_EQ(layout->PageCount(), 1);
    }
    // A name with a parent-directory component opens nothing.
    EXPECT_EQ(hall::OpenReportTemplate(QStringLiteral("../crptdetailservice.rpt"), ProgramUniVni()),
              nullptr);
}
