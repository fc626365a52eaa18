// Printing and PDF export of the report layouts.
#include "ticket/ui/reportoutput.h"

#include "ticket/ui/reportlayout.h"

#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <algorithm>

namespace hall {

namespace {

// Pages `first` to `last` (from 0) on a painter that is already on `device`.
void PaintPages(const ReportLayout &report, QPainter &painter, QPagedPaintDevice &device,
                const QRectF &target, int first, int last)
{
    for (int page = first; page <= last; ++page) {
        if (page > first)
            device.newPage();
        report.PaintPage(painter, page, target);
    }
}

} // namespace

bool PrintReport(const ReportLayout &report, QPrinter &printer)
{
    printer.setPageLayout(ReportLayout::PageLayout());
    int first = 0;
    int last = report.PageCount() - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::clamp(printer.fromPage() - 1, 0, last);
        last = std::clamp(printer.toPage() > 0 ? printer.toPage() - 1 : last, first, last);
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // The painter's origin is the printable area's corner.
    const QRectF target(QPointF(0, 0), printer.pageRect(QPrinter::DevicePixel).size());
    PaintPages(report, painter, printer, target, first, last);
    return painter.end();
}

bool ExportReportPdf(const ReportLayout &report, const QString &path, QString &error)
{
    QPdfWriter writer(path);
    writer.setPageLayout(ReportLayout::PageLayout());
    writer.setResolution(600);
    writer.setTitle(report.Heading());
    writer.setCreator(QStringLiteral("Orvin"));
    QPainter painter;
    if (!painter.begin(&writer)) {
        error = QStringLiteral("The file cannot be written: ") + path;
        return false;
    }
    PaintPages(report, painter, writer, QRectF(0, 0, writer.width(), writer.height()), 0,
               report.PageCount() - 1);
    if (!painter.end() || QFileInfo(path).size() == 0) {
        error = QStringLiteral("The file cannot be written: ") + path;
        return false;
    }
    return true;
}

} // namespace hall
