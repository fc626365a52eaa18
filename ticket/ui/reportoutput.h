// A report on paper and in a PDF file, through the layout's one paint routine.
#pragma once

#include <QString>

class QPrinter;

namespace hall {

class ReportLayout;

// Prints the pages of `report` (prepared) in the printer's page range, each page fitted to
// the printable area. False when the printer cannot be started.
bool PrintReport(const ReportLayout &report, QPrinter &printer);

// Writes every page of `report` (prepared) to the PDF file `path`, A4 landscape, fonts
// embedded. False, with the reason in `error`, when the file cannot be written.
bool ExportReportPdf(const ReportLayout &report, const QString &path, QString &error);

} // namespace hall
