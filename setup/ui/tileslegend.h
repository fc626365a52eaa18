// The legend beside the queue tiles, drawn by the program: a grey sample disc for an empty
// queue, a green one whose three lines are named, and the two hints on dragging and
// double-clicking.
#pragma once

#include <QWidget>

namespace hall {

class TilesLegend : public QWidget
{
    Q_OBJECT

public:
    // Tiles `tileSize` pixels square with discs of radius `radius`, as the window draws them.
    TilesLegend(int tileSize, double radius, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Draws everything from the top; the height used.
    int Draw(QPainter &painter) const;

    int m_tileSize;
    double m_radius;
};

} // namespace hall
