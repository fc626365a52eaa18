// Painting one report page in a widget.
#include "ticket/ui/reportpageview.h"

#include "ticket/ui/reportlayout.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace hall {

namespace {

constexpr double kDeskMargin = 10; // pixels of desk around the page
// The shadow's offset down and right of the page; PageRect keeps this much extra room on the right
// and bottom so the shadow stays inside the widget.
constexpr double kShadow = 3;

} // namespace

ReportPageView::ReportPageView(QWidget *parent) : QWidget(parent)
{
    // Safe to mark opaque because paintEvent fills its whole update rectangle with the desk grey
    // before anything else.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ReportPageView::SetReport(std::shared_ptr<ReportLayout> report)
{
    m_report = std::move(report);
    m_page = 0;
    update();
    // Emitted even when the page was already 0, so the viewer's page counter follows the new
    // report's count (0 with null).
    emit PageChanged(m_page, PageCount());
}

int ReportPageView::PageCount() const
{
    return m_report ? m_report->PageCount() : 0;
}

void ReportPageView::SetPage(int page)
{
    // With no report the count is 0; max keeps the upper bound at 0, so clamp still gets a valid
    // range. With 7 pages, SetPage(9) gives 6.
    const int clamped = std::clamp(page, 0, std::max(0, PageCount() - 1));
    if (clamped == m_page)
        return;
    m_page = clamped;
    update();
    emit PageChanged(m_page, PageCount());
}

QRectF ReportPageView::PageRect() const
{
    const QRectF room = QRectF(rect()).adjusted(kDeskMargin, kDeskMargin, -kDeskMargin - kShadow,
                                                -kDeskMargin - kShadow);
    if (room.isEmpty())
        return {};
    // The smaller ratio makes the page fit both ways; the spare room on the other axis is split
    // evenly by centring on the room.
    const double scale = std::min(room.width() / kPageWidth, room.height() / kPageHeight);
    const QSizeF size(kPageWidth * scale, kPageHeight * scale);
    return QRectF(room.center() - QPointF(size.width(), size.height()) / 2, size);
}

void ReportPageView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor(0x80, 0x80, 0x80));
    const QRectF page = PageRect();
    // Too small a widget or no report leaves only the grey desk.
    if (page.isEmpty() || !m_report)
        return;
    painter.fillRect(page.translated(kShadow, kShadow), QColor(0x40, 0x40, 0x40));
    painter.fillRect(page, Qt::white);
    m_report->PaintPage(painter, m_page, page);
}

} // namespace hall
