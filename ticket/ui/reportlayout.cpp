// The page frame every report shares: heading, title and period, page number.
#include "ticket/ui/reportlayout.h"

#include "engine/db/dbwork.h"
#include "engine/vni/univni.h"

#include <QPageSize>
#include <QPainter>

#include <algorithm>

namespace hall {

namespace {

constexpr int kHeadingFont = 60;
constexpr double kHeadingHeight = 90;
constexpr int kSubHeadingFont = 38;
constexpr double kSubHeadingHeight = 55;
constexpr double kHeadingGap = 35;
constexpr int kFooterFont = 28;
constexpr double kFooterHeight = 45;

const ReportRows &NoRows()
{
    static const ReportRows empty;
    return empty;
}

} // namespace

// Pixel size rather than point size, so the size is in the painter's units and grows or shrinks
// with the scale PaintPage sets.
QFont ReportFont(int size, bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(size);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

ReportLayout::ReportLayout(QString templateName, QString heading, const UniVniTable &uniVni)
    : m_templateName(std::move(templateName)), m_heading(std::move(heading)), m_uniVni(uniVni)
{
}

ReportLayout::~ReportLayout() = default;

void ReportLayout::SetParameterField(int number, const QString &value)
{
    if (number >= 1 && number <= int(m_fields.size()))
        m_fields[number - 1] = value;
}

// Numbers outside 1 to 3 give an empty string.
QString ReportLayout::ParameterField(int number) const
{
    return number >= 1 && number <= int(m_fields.size()) ? m_fields[number - 1] : QString();
}

void ReportLayout::SetRows(std::shared_ptr<const ReportRows> rows)
{
    // m_rows is what every read goes through; here it points into the set the layout now holds,
    // which lives until the next SetRows or BindRows.
    m_ownRows = std::move(rows);
    m_rows = m_ownRows.get();
}

void ReportLayout::BindRows(const ReportRows *rows)
{
    // The owned set is dropped and the bare pointer kept: the caller keeps the bound set alive,
    // and rows refilled there show at the next Prepare.
    m_ownRows.reset();
    m_rows = rows;
}

const ReportRows &ReportLayout::Rows() const
{
    return m_rows != nullptr ? *m_rows : NoRows();
}

QStringList ReportLayout::SubHeadings() const
{
    QStringList lines;
    if (!m_title.isEmpty())
        lines << m_title;
    // The period line appears when either date is set, so one blank date still gives the line with
    // that side empty.
    if (!m_fields[0].isEmpty() || !m_fields[1].isEmpty())
        lines << QStringLiteral("Từ ngày %1 đến ngày %2").arg(m_fields[0], m_fields[1]);
    if (!m_fields[2].isEmpty())
        lines << m_fields[2];
    return lines;
}

void ReportLayout::Prepare()
{
    m_subHeadings = SubHeadings();
    // Worked example with a title and a period (two lines): top = 110 + 90 + 2 × 55 + 35 = 345,
    // bottom = 2100 − 110 − 45 = 1945, so the body is 2750 by 1600 units.
    const double top = kPageMargin + kHeadingHeight +
                       kSubHeadingHeight * double(m_subHeadings.size()) + kHeadingGap;
    const double bottom = kPageHeight - kPageMargin - kFooterHeight;
    m_body = QRectF(kPageMargin, top, kPageWidth - 2 * kPageMargin, bottom - top);
    // At least one page, so page 0 always paints the heading and footer even when LayOut reports
    // none.
    m_pageCount = std::max(1, LayOut(m_body));
}

void ReportLayout::PaintPage(QPainter &painter, int page, const QRectF &target) const
{
    // Before the first Prepare m_pageCount is 0, so every page number is refused here.
    if (page < 0 || page >= m_pageCount || target.isEmpty())
        return;
    painter.save();
    // The smaller ratio keeps the page's shape: a 1485 × 1050 target gives 0.5 both ways, while a
    // 1000 × 1000 target gives min(0.337, 0.476) = 0.337 and leaves bands above and below.
    const double scale = std::min(target.width() / kPageWidth, target.height() / kPageHeight);
    painter.translate(target.center() - QPointF(kPageWidth, kPageHeight) * scale / 2);
    painter.scale(scale, scale);
    // Anything the body draws past the page edge is cut off here.
    painter.setClipRect(QRectF(0, 0, kPageWidth, kPageHeight));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::black);

    const double width = kPageWidth - 2 * kPageMargin;
    double y = kPageMargin;
    painter.setFont(ReportFont(kHeadingFont, true));
    painter.drawText(QRectF(kPageMargin, y, width, kHeadingHeight), Qt::AlignHCenter | Qt::AlignTop,
                     m_heading);
    y += kHeadingHeight;
    painter.setFont(ReportFont(kSubHeadingFont));
    for (const QString &line : m_subHeadings) {
        painter.drawText(QRectF(kPageMargin, y, width, kSubHeadingHeight),
                         Qt::AlignHCenter | Qt::AlignVCenter, line);
        y += kSubHeadingHeight;
    }

    if (!m_body.isEmpty())
        PaintBody(painter, page, m_body);

    // The rule sits 10 units into the footer band: 2100 − 110 − 45 + 10 = 1955.
    const double footerTop = kPageHeight - kPageMargin - kFooterHeight + 10;
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(QPointF(kPageMargin, footerTop), QPointF(kPageWidth - kPageMargin, footerTop));
    painter.setFont(ReportFont(kFooterFont));
    // Pages are counted from 0, so the first of three reads 1/3; the heading is drawn at the left
    // of the same band.
    painter.drawText(QRectF(kPageMargin, footerTop, width, kFooterHeight),
                     Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("Trang %1/%2").arg(page + 1).arg(m_pageCount));
    painter.drawText(QRectF(kPageMargin, footerTop, width, kFooterHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, m_heading);
    painter.restore();
}

QPageLayout ReportLayout::PageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0));
}

QString ReportLayout::NameText(const QVariant &value) const
{
    return VniToUnicode(m_uniVni, ValueBytes(value));
}

} // namespace hall
