// The legend of the queue tiles.
#include "setup/ui/tileslegend.h"

#include "setup/queuetiles.h"
#include "setup/ui/queuetile.h"

#include <QPainter>
#include <QPixmap>

namespace hall {

namespace {

constexpr int kWidth = 170; // wide enough for the lines' names beside a tile
// The gap between blocks. Half of it separates a tile from its text.
constexpr int kGap = 8;
// The green sample's count, which also picks its fill through TileFill.
constexpr int kSampleWaiting = 3;
const QString kEmptyText = QStringLiteral("Empty queue");
const QString kNumberText = QStringLiteral("Queue number");
const QString kNameText = QStringLiteral("Queue name");
const QString kCountText = QStringLiteral("Queue count");
const QString kDragHint =
    QStringLiteral("Drag a source queue onto a destination queue to move all its tickets there.");
const QString kClickHint =
    QStringLiteral("Double-click a queue to enable or disable ticket printing for it.");

} // namespace

TilesLegend::TilesLegend(int tileSize, double radius, QWidget *parent)
    : QWidget(parent), m_tileSize(tileSize), m_radius(radius)
{
    setFont(TileFont(font()));
}

QSize TilesLegend::sizeHint() const
{
    // Draw returns the height it used, so the size hint measures by drawing into a 1×1 scratch
    // pixmap with the widget's font. Layout and painting therefore share one calculation.
    QPixmap scratch(1, 1);
    QPainter painter(&scratch);
    painter.setFont(font());
    return {kWidth, Draw(painter)};
}

void TilesLegend::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    Draw(painter);
}

int TilesLegend::Draw(QPainter &painter) const
{
    const int line = painter.fontMetrics().height();
    // For example, tile size 60 puts the text at x = 64 and gives it 106 pixels.
    const int textLeft = m_tileSize + kGap / 2;
    const int textWidth = kWidth - textLeft;
    int top = 0;

    TileLook empty;
    empty.number = QStringLiteral("1");
    empty.name = QStringLiteral("Name");
    empty.fill = TileFill(0);
    painter.save();
    // The translation lets DrawTile draw at its own origin, and restore undoes it before the text
    // is placed.
    painter.translate(0, top);
    DrawTile(painter, m_tileSize, m_radius, empty);
    painter.restore();
    // A box as tall as the disc's diameter centres the text beside the disc.
    painter.drawText(QRect(textLeft, top, textWidth, static_cast<int>(2 * m_radius)),
                     Qt::AlignVCenter | Qt::TextWordWrap, kEmptyText);
    top += m_tileSize + kGap;

    TileLook waiting = empty;
    waiting.waiting = kSampleWaiting;
    waiting.fill = TileFill(kSampleWaiting);
    painter.save();
    painter.translate(0, top);
    DrawTile(painter, m_tileSize, m_radius, waiting);
    painter.restore();
    // Each name beside its line: the lines start two lines above the disc's centre.
    int y = top + static_cast<int>(m_radius) - 2 * line;
    for (const QString &name : {kNumberText, kNameText, kCountText}) {
        painter.drawText(QRect(textLeft, y, textWidth, line), Qt::AlignVCenter,
                         QStringLiteral("\u2190 ") + name);
        y += line;
    }
    // A double gap separates the samples from the hints.
    top += m_tileSize + 2 * kGap;

    for (const QString &hint : {kDragHint, kClickHint}) {
        // Measures the wrapped hint in a box 1000 pixels tall. The hint is then drawn in a box of
        // the measured height.
        const QRect box =
            painter.fontMetrics().boundingRect(QRect(0, top, kWidth, 1000), Qt::TextWordWrap, hint);
        painter.drawText(QRect(0, top, kWidth, box.height()), Qt::TextWordWrap, hint);
        top += box.height() + kGap;
    }
    // The height includes the gap after the last hint.
    return top;
}

} // namespace hall
