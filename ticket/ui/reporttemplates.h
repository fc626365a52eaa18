// The report templates by name: the seven that the period reports open and the two built
// into the statistics window for the monthly counts. Each is a layout of this program; no
// file is read.
#pragma once

#include <QString>

#include <memory>

namespace hall {

class ReportLayout;
struct UniVniTable;

// The built-in monthly templates.
inline const QString kCrptService = QStringLiteral("CrptService");
inline const QString kCRptCounter = QStringLiteral("CRptCounter");

// A new layout for template `name` ("crptdetailservice.rpt", ..., kCrptService,
// kCRptCounter; the case of the name does not matter), or null for an unknown name.
// `uniVni` must outlive it.
std::shared_ptr<ReportLayout> OpenReportTemplate(const QString &name, const UniVniTable &uniVni);

} // namespace hall
