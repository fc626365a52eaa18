// The zoomed editing area.
#include "ticket/ui/zoomedview.h"

#include "ticket/design/zoomedpicture.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace hall {

namespace {

// The background beyond the picture, as the editing area's own colour.
const QColor kAreaColour(0xc0, 0xc0, 0xc0);

// Whole pixels, rounded down, so a pointer left of or above the area stays outside it.
QPoint Twips(const QMouseEvent *event)
{
    const QPointF p = event->position();
    return {static_cast<int>(std::floor(p.x())) * kTwipsPerPixel,
            static_cast<int>(std::floor(p.y())) * kTwipsPerPixel};
}

} // namespace

ZoomedView::ZoomedView(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    FitToPicture();
}

void ZoomedView::Draw(const Bitmap24 &bitmap)
{
    DrawBitmapToPicture(m_picture, bitmap);
    update();
}

void ZoomedView::SetDot(int16_t x, int16_t y, QRgb colour)
{
    SetZoomedPixel(m_picture, x, y, colour);
    update(QRect(x * kPixelsPerDot, y * kPixelsPerDot, kPixelsPerDot, kPixelsPerDot));
}

void ZoomedView::FitToPicture()
{
    setFixedSize((m_picture.width() + 1) * kPixelsPerDot, (m_picture.height() + 1) * kPixelsPerDot);
    update();
}

void ZoomedView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), kAreaColour);
    if (m_picture.isNull())
        return;
    // Only the dots of the exposed cells are scaled up, each to a whole cell.
    const QRect dots(event->rect().left() / kPixelsPerDot, event->rect().top() / kPixelsPerDot,
                     event->rect().width() / kPixelsPerDot + 2,
                     event->rect().height() / kPixelsPerDot + 2);
    const QRect shown = dots.intersected(m_picture.rect());
    if (shown.isEmpty())
        return;
    painter.drawImage(QRect(shown.topLeft() * kPixelsPerDot, shown.size() * kPixelsPerDot),
                      m_picture, shown);
}

void ZoomedView::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = Twips(event);
    emit PenDown(event->buttons(), at.x(), at.y());
}

void ZoomedView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = Twips(event);
    emit PenMoved(event->buttons(), at.x(), at.y());
}

void ZoomedView::mouseReleaseEvent(QMouseEvent *)
{
    emit PenUp();
}

} // namespace hall
