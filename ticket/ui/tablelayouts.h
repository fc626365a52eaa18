// The built-in table layouts: the detail of finished tickets grouped per service or
// counter, the daily totals per service or counter with their sums, and the monthly
// counts of services or counters by month.
#pragma once

#include "ticket/ui/tablelayout.h"

#include <QDate>

#include <array>
#include <vector>

namespace hall {

// Detail rows (ReadPeriodReport's detail lists), one line per ticket under a header per
// service (by service) or counter, with a count per group and for the whole period.
class DetailLayout final : public TableLayout
{
public:
    DetailLayout(QString templateName, QString heading, bool byService, const UniVniTable &uniVni);

private:
    void BuildTable(std::vector<TableColumn> &columns, std::vector<TableLine> &lines) override;
    QStringList Cells(const TableLine &line) const override;
    QString GroupTitle(int row) const;

    bool m_byService;
    std::vector<int> m_groupSizes; // by the index of the group's first row
};

// Daily totals (ReadPeriodReport's totals): a block per day with the count of each service
// or counter and the day's sum, then the period's sum per service or counter.
class TotalLayout final : public TableLayout
{
public:
    TotalLayout(QString templateName, QString heading, bool byService, const UniVniTable &uniVni);

private:
    struct Sum
    {
        QString label;
        qint64 quantity = 0;
    };

    void BuildTable(std::vector<TableColumn> &columns, std::vector<TableLine> &lines) override;
    QStringList Cells(const TableLine &line) const override;
    QString Label(int row) const;

    bool m_byService;
    std::map<qint64, QString> m_serviceLabels;
    std::vector<QDate> m_days;
    std::vector<qint64> m_daySums;
    std::vector<Sum> m_periodSums;
    qint64 m_total = 0;
};

// Monthly counts (ReadMonthlyCounts): one line per service or counter, a column per month
// and the sums, under the title the statistics window sets.
class MonthlyLayout final : public TableLayout
{
public:
    MonthlyLayout(QString templateName, QString heading, bool byService, const UniVniTable &uniVni);

private:
    struct Line
    {
        QString label;
        std::array<qint64, 13> counts{}; // by month, 0 unused
    };

    void BuildTable(std::vector<TableColumn> &columns, std::vector<TableLine> &lines) override;
    QStringList Cells(const TableLine &line) const override;

    bool m_byService;
    std::vector<int> m_months;
    std::vector<Line> m_lines;
    Line m_sums;
};

} // namespace hall
