// The product's logo and title.
#include "engine/shared/ui/productlogo.h"

#include <QLabel>
#include <QPainter>

namespace hall {

namespace {

// The drawing's own square; other sizes scale it.
constexpr qreal kDrawnSize = 64;
// Each label gets this margin on opposite sides (shadow left and top, title right and bottom), so
// in a shared cell the shadow's text sits 2 px right of and below the title's.
constexpr int kShadowOffset = 2;

} // namespace

QPixmap ProductLogoPixmap(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // kDrawnSize is a qreal, so the division is not truncated: for size 32 the scale is 0.5, and
    // every coordinate below is in the 64-unit square.
    painter.scale(size / kDrawnSize, size / kDrawnSize);
    const QColor ink(0x1f, 0x4e, 0x8c);
    painter.setPen(QPen(ink, 3));
    painter.setBrush(QColor(0xe8, 0xf0, 0xfa));
    painter.drawRoundedRect(QRectF(6, 10, 52, 44), 6, 6);
    painter.setPen(QPen(ink, 2, Qt::DashLine));
    // The dashed line at x 20 splits the ticket, and the number is centred in the part right of it
    // (x 22 to 56).
    painter.drawLine(QPointF(20, 12), QPointF(20, 52));
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(22);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRectF(22, 10, 34, 44), Qt::AlignCenter, QStringLiteral("12"));
    return pixmap;
}

void ShowShadowTitle(QLabel *title, QLabel *shadow, int pointSize)
{
    QFont font = title->font();
    font.setPointSize(pointSize);
    font.setBold(true);
    title->setFont(font);
    shadow->setFont(font);
    shadow->setContentsMargins(kShadowOffset, kShadowOffset, 0, 0);
    QPalette palette = shadow->palette();
    palette.setColor(QPalette::WindowText, title->palette().color(QPalette::Mid));
    shadow->setPalette(palette);
    title->setContentsMargins(0, 0, kShadowOffset, kShadowOffset);
    // The title is raised so it paints over the shadow in their shared cell.
    title->raise();
}

} // namespace hall
