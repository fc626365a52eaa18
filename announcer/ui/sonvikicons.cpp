// Sonvik's pictures.
#include "announcer/ui/sonvikicons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace hall {
namespace {

// One pixmap of each size goes into the icon, so each place that shows it can pick the size that
// fits.
constexpr int kSizes[] = {16, 22, 32, 48, 64};
constexpr qreal kGrid = 32; // drawn on a 32 x 32 grid, scaled to each size

QPixmap Draw(int size, bool warning)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The scale maps the grid onto pixels: at size 16 the factor is 0.5 and the point (17, 27)
    // lands at (8.5, 13.5).
    p.scale(size / kGrid, size / kGrid);

    const QColor body(0x1f, 0x4e, 0x8c);
    QPainterPath speaker;
    speaker.moveTo(3, 12);
    speaker.lineTo(9, 12);
    speaker.lineTo(17, 5);
    speaker.lineTo(17, 27);
    speaker.lineTo(9, 20);
    speaker.lineTo(3, 20);
    speaker.closeSubpath();
    p.setPen(QPen(body.darker(130), 1.5));
    p.setBrush(body);
    p.drawPath(speaker);

    if (!warning) {
        p.setPen(QPen(QColor(0x2e, 0x8b, 0x3c), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree: each arc starts 50 degrees below the horizontal
        // and spans 100, the sound waves to the right of the cone.
        p.drawArc(QRectF(14, 10, 10, 12), -50 * 16, 100 * 16);
        p.drawArc(QRectF(13, 5, 16, 22), -50 * 16, 100 * 16);
        return pixmap;
    }
    // The warning picture draws a red cross instead of the sound waves.
    p.setPen(QPen(QColor(0xd0, 0x10, 0x10), 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(20, 10), QPointF(30, 22));
    p.drawLine(QPointF(30, 10), QPointF(20, 22));
    return pixmap;
}

} // namespace

QIcon SonvikIcon(bool warning)
{
    QIcon icon;
    for (int size : kSizes)
        icon.addPixmap(Draw(size, warning));
    return icon;
}

} // namespace hall
