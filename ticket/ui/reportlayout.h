// A report as pages: rows, parameter fields 1 to 3 and a title, laid out on A4 landscape
// pages and painted by one routine for the screen, the printer and PDF files. The built-in
// layouts derive from it (tablelayouts.h, chartlayouts.h).
#pragma once

#include "engine/reports/reportqueries.h"

#include <QFont>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

class QPainter;

namespace hall {

struct UniVniTable;

// Layout units are tenths of a millimetre on an A4 landscape page.
inline constexpr double kPageWidth = 2970;
inline constexpr double kPageHeight = 2100;
inline constexpr double kPageMargin = 110;

// The report font at `size` layout units (35 is about 10 points), without hinting so that
// text measures the same on every device.
QFont ReportFont(int size, bool bold = false);

class ReportLayout
{
public:
    // `uniVni` turns the stored names into Unicode and must outlive the layout.
    ReportLayout(QString templateName, QString heading, const UniVniTable &uniVni);
    virtual ~ReportLayout();
    ReportLayout(const ReportLayout &) = delete;
    ReportLayout &operator=(const ReportLayout &) = delete;

    const QString &TemplateName() const { return m_templateName; }
    // The fixed heading of the template, at the top of every page.
    const QString &Heading() const { return m_heading; }

    // Parameter fields 1 to 3; other numbers are ignored.
    void SetParameterField(int number, const QString &value);
    QString ParameterField(int number) const;
    // The title text object.
    void SetTitle(const QString &title) { m_title = title; }
    const QString &Title() const { return m_title; }

    // The rows as the layout's own, or bound to a row set that is refilled between views
    // (a built-in template's; it must outlive the layout).
    void SetRows(std::shared_ptr<const ReportRows> rows);
    void BindRows(const ReportRows *rows);
    const ReportRows &Rows() const;

    // Lays the current rows out as pages, with the title and parameter fields as they are
    // now: what is painted stays as it was viewed until the next call. The viewer calls it
    // each time it views the report; painting before the first call shows nothing.
    void Prepare();
    int PageCount() const { return m_pageCount; }
    // Paints page `page` (from 0) into `target`, in the painter's coordinates, scaled so
    // the page keeps its shape and fits.
    void PaintPage(QPainter &painter, int page, const QRectF &target) const;

    // True when PaintPage uses nothing but the painter and the prepared layout, so a print
    // or an export may paint the pages on a worker thread while the window shows them.
    virtual bool PaintsOnAnyThread() const { return true; }

    // A4 landscape without margins: the layout keeps its own inside the page.
    static QPageLayout PageLayout();

protected:
    // The text of a stored name (VNI bytes) in Unicode.
    QString NameText(const QVariant &value) const;
    // Lays out the rows in `body` (layout units); returns the number of pages (1 or more).
    virtual int LayOut(const QRectF &body) = 0;
    virtual void PaintBody(QPainter &painter, int page, const QRectF &body) const = 0;

private:
    // The lines under the heading: the title, the period, parameter field 3.
    QStringList SubHeadings() const;

    QString m_templateName;
    QString m_heading;
    const UniVniTable &m_uniVni;
    std::array<QString, 3> m_fields;
    QString m_title;
    std::shared_ptr<const ReportRows> m_ownRows;
    const ReportRows *m_rows = nullptr;
    QStringList m_subHeadings; // as of the last Prepare
    QRectF m_body;
    int m_pageCount = 0;
};

} // namespace hall
