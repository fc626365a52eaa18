// The nine templates and the layout each stands for.
#include "ticket/ui/reporttemplates.h"

#include "ticket/ui/chartlayouts.h"
#include "ticket/ui/tablelayouts.h"

namespace hall {

std::shared_ptr<ReportLayout> OpenReportTemplate(const QString &name, const UniVniTable &uniVni)
{
    // Both the file names and the two built-in names are compared lowercased, so "CrptService" and
    // "CRptCounter" match "crptservice" and "crptcounter", and any case of a name works.
    const QString key = name.toLower();
    auto is = [&](const char *templateName) { return key == QLatin1String(templateName); };
    // The bool passed to the detail, total and monthly layouts is true with each service template
    // and false with each counter one.
    if (is("crptdetailservice.rpt"))
        return std::make_shared<DetailLayout>(
            name, QStringLiteral("BÁO CÁO CHI TIẾT GIAO DỊCH THEO DỊCH VỤ"), true, uniVni);
    if (is("crptdetailcounter.rpt"))
        return std::make_shared<DetailLayout>(
            name, QStringLiteral("BÁO CÁO CHI TIẾT GIAO DỊCH THEO QUẦY"), false, uniVni);
    if (is("crpttotalservice.rpt"))
        return std::make_shared<TotalLayout>(
            name, QStringLiteral("TỔNG HỢP GIAO DỊCH THEO NGÀY - THEO DỊCH VỤ"), true, uniVni);
    if (is("crpttotalcounter.rpt"))
        return std::make_shared<TotalLayout>(
            name, QStringLiteral("TỔNG HỢP GIAO DỊCH THEO NGÀY - THEO QUẦY"), false, uniVni);
    // The three chart templates differ only in their ChartBy value.
    if (is("chartbyservice.rpt"))
        return std::make_shared<ChartLayout>(name, QStringLiteral("BIỂU ĐỒ GIAO DỊCH THEO DỊCH VỤ"),
                                             ChartBy::Service, uniVni);
    if (is("chartbycounter.rpt"))
        return std::make_shared<ChartLayout>(name, QStringLiteral("BIỂU ĐỒ GIAO DỊCH THEO QUẦY"),
                                             ChartBy::Counter, uniVni);
    if (is("chartbytime.rpt"))
        return std::make_shared<ChartLayout>(
            name, QStringLiteral("BIỂU ĐỒ GIAO DỊCH THEO THỜI ĐIỂM"), ChartBy::Time, uniVni);
    // The two built-in monthly names carry no ".rpt" ending.
    if (is("crptservice"))
        return std::make_shared<MonthlyLayout>(
            name, QStringLiteral("TỔNG HỢP GIAO DỊCH THEO THÁNG - THEO DỊCH VỤ"), true, uniVni);
    if (is("crptcounter"))
        return std::make_shared<MonthlyLayout>(
            name, QStringLiteral("TỔNG HỢP GIAO DỊCH THEO THÁNG - THEO QUẦY"), false, uniVni);
    // An unknown name yields null, so every caller must check before using the layout.
    return nullptr;
}

} // namespace hall
