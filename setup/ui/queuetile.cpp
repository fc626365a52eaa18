// The queue tiles and their drawing.
#include "setup/ui/queuetile.h"

#include "engine/queue/halltables.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace hall {

namespace {

constexpr double kTilePointSize = 8.25;
// Red for the count line. The three mark colours are grey for the printer's body, a light grey for
// the paper and the slot, and red for the cross.
const QColor kCountColour(255, 0, 0);
const QColor kMarkGrey(128, 128, 128);
const QColor kMarkPaper(240, 240, 240);
const QColor kMarkCross(255, 0, 0);

// Accepts only data of the tile's own type whose payload parses as a decimal number within [0,
// kServiceSlots). For example, "7" gives 7, while "-1", "abc" or an empty payload are refused. On
// refusal `service` is left untouched.
bool ReadService(const QMimeData *mime, int16_t &service)
{
    if (mime == nullptr || !mime->hasFormat(QueueTile::MimeType()))
        return false;
    bool ok = false;
    const int value = mime->data(QueueTile::MimeType()).toInt(&ok);
    // The range is checked on the int, before the narrowing to int16_t, so a large number cannot
    // wrap into a valid index.
    if (!ok || value < 0 || value >= kServiceSlots)
        return false;
    service = static_cast<int16_t>(value);
    return true;
}

} // namespace

// Bold and italic are cleared so that a styled parent font does not carry into the tiles.
QFont TileFont(const QFont &base)
{
    QFont font = base;
    font.setPointSizeF(kTilePointSize);
    font.setBold(false);
    font.setItalic(false);
    return font;
}

void Printcenter(QPainter &painter, int width, int &y, const QString &text)
{
    const QFontMetrics metrics = painter.fontMetrics();
    // Uses half the free width. For example, width 60 and text 40 give x = 10. A wider text gives
    // a negative x, which cuts it evenly at both edges.
    const int x = (width - metrics.horizontalAdvance(text)) / 2;
    // drawText takes the baseline, so the ascent is added to the line's top.
    painter.drawText(x, y + metrics.ascent(), text);
    y += metrics.height();
}

void DrawRefusalMark(QPainter &painter, const QRect &where)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r(where);
    // An 18-pixel mark gives u = 1, so the grid's units are then pixels.
    const double u = r.width() / 18.0; // drawn on an 18-unit grid
    auto at = [&](double x, double y) { return QPointF(r.left() + x * u, r.top() + y * u); };
    // Paper coming out of the top, the printer's body, its slot.
    painter.setPen(QPen(kMarkGrey, u));
    painter.setBrush(kMarkPaper);
    painter.drawRect(QRectF(at(5, 1), at(13, 7)));
    painter.setBrush(kMarkGrey);
    painter.drawRoundedRect(QRectF(at(2, 7), at(16, 14)), u, u);
    painter.setPen(QPen(kMarkPaper, u));
    painter.drawLine(at(5, 11), at(13, 11));
    // The red cross over it.
    painter.setPen(QPen(kMarkCross, 2 * u, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(at(2, 2), at(16, 16));
    painter.drawLine(at(16, 2), at(2, 16));
    painter.restore();
}

void DrawTile(QPainter &painter, int size, double radius, const TileLook &look)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(look.fill);
    // Shrinking by half a pixel keeps the one-pixel outline inside the square of side 2 × radius.
    painter.drawEllipse(QPointF(radius, radius), radius - 0.5, radius - 0.5);
    // The text is drawn without antialiasing.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Three lines, the first two text lines above the disc's centre.
    int y = static_cast<int>(radius) - 2 * painter.fontMetrics().height();
    painter.setPen(Qt::black);
    Printcenter(painter, size, y, look.number);
    Printcenter(painter, size, y, look.name);
    painter.setPen(kCountColour);
    // The waiting count is shown in parentheses: 3 shows as "(3)".
    Printcenter(painter, size, y, QStringLiteral("(%1)").arg(look.waiting));
    painter.setPen(Qt::black);
    if (look.refusing)
        DrawRefusalMark(painter, QRect(size - kRefusalMarkSize, size - kRefusalMarkSize,
                                       kRefusalMarkSize, kRefusalMarkSize));
    painter.restore();
}

QueueTile::QueueTile(QWidget *parent, int size, double radius) : QWidget(parent), m_radius(radius)
{
    setFixedSize(size, size);
    setFont(TileFont(font()));
    setAcceptDrops(true);
    // The tile paints only its disc, not its corners, so Qt must not treat it as opaque.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

QString QueueTile::MimeType()
{
    return QStringLiteral("application/x-hall-service-index");
}

void QueueTile::SetService(int16_t service, const TileLook &look)
{
    m_service = service;
    m_look = look;
    setToolTip(look.name);
    update();
}

void QueueTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    DrawTile(painter, width(), m_radius, m_look);
}

void QueueTile::mousePressEvent(QMouseEvent *event)
{
    // Only a left press arms a drag. Its position is both the origin of the drag distance and the
    // drag image's hot spot.
    m_pressed = event->button() == Qt::LeftButton;
    m_pressedAt = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void QueueTile::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = false;
    QWidget::mouseReleaseEvent(event);
}

void QueueTile::mouseMoveEvent(QMouseEvent *event)
{
    // The distance is a Manhattan length. With a drag distance of 10, a move of (4, 5) sums to 9
    // and starts nothing.
    if (!m_pressed || !(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - m_pressedAt).manhattanLength() <
            QApplication::startDragDistance())
        return;
    // Disarming first means the remaining moves of the same press cannot start a second drag.
    m_pressed = false;
    auto *mime = new QMimeData;
    // A tile whose service was never set sends "-1", which ReadService refuses on every tile.
    mime->setData(MimeType(), QByteArray::number(m_service));
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    // The tile's own image follows the pointer, held at the point where it was pressed.
    drag->setPixmap(grab());
    drag->setHotSpot(m_pressedAt);
    // Blocks until the drop or its cancel; only a move is offered.
    drag->exec(Qt::MoveAction);
}

void QueueTile::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Clearing the press means a move after the double click does not start a drag.
    m_pressed = false;
    if (event->button() == Qt::LeftButton)
        emit DoubleClicked(m_service);
}

void QueueTile::dragEnterEvent(QDragEnterEvent *event)
{
    int16_t from = 0;
    // A drag with an unreadable payload is not accepted, so the tile shows that it cannot be
    // dropped on.
    if (ReadService(event->mimeData(), from))
        event->acceptProposedAction();
}

void QueueTile::dragMoveEvent(QDragMoveEvent *event)
{
    int16_t from = 0;
    if (ReadService(event->mimeData(), from))
        event->acceptProposedAction();
}

void QueueTile::dropEvent(QDropEvent *event)
{
    int16_t from = 0;
    if (!ReadService(event->mimeData(), from))
        return;
    event->acceptProposedAction();
    // A tile dropped back on itself reports with `from` equal to `onto`.
    emit Dropped(from, m_service);
}

} // namespace hall
