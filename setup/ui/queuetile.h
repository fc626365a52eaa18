// One tile of the queue tiles window, and the drawing of a tile, all by the program: the
// service's disc (green while tickets wait, grey when none do) with its number, name and
// red count, and the crossed-printer mark of a service that refuses new tickets. A tile
// is dragged by the left button once the pointer moves past the drag distance, so a
// double click still arrives; the tile it is dropped on reports the move.
#pragma once

#include "setup/queuetiles.h"

#include <QPoint>
#include <QWidget>

#include <cstdint>

class QPainter;

namespace hall {

// Prints `text` centred in a tile `width` wide at pen height `y` (the top of the line),
// then moves the pen to the next line. A text wider than the tile is cut at both edges.
void Printcenter(QPainter &painter, int width, int &y, const QString &text);
// The grey printer crossed by a red X, drawn into `where`.
void DrawRefusalMark(QPainter &painter, const QRect &where);
// A tile `size` pixels square whose disc has radius `radius` pixels, centred at
// (radius, radius); the mark in its bottom-right corner when the service refuses tickets.
void DrawTile(QPainter &painter, int size, double radius, const TileLook &look);
// The tiles' font: the base font at 8.25 points.
QFont TileFont(const QFont &base);
// The mark's side, in pixels.
inline constexpr int kRefusalMarkSize = 18;

class QueueTile : public QWidget
{
    Q_OBJECT

public:
    QueueTile(QWidget *parent, int size, double radius);

    // The service whose index the tile records, and what it shows of it.
    int16_t Service() const { return m_service; }
    void SetService(int16_t service, const TileLook &look);
    const TileLook &Look() const { return m_look; }

    // The drag's payload: the dragged tile's service index as decimal text.
    static QString MimeType();

signals:
    void DoubleClicked(int16_t service);
    // Tile `from` was dropped on this tile, service `onto`.
    void Dropped(int16_t from, int16_t onto);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    int16_t m_service = -1;
    TileLook m_look;
    double m_radius;
    QPoint m_pressedAt;
    bool m_pressed = false;
};

} // namespace hall
