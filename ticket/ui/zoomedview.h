// The logo editor's editing area: shows the picture model (zoomedpicture.h) with every dot
// as a 4 x 4 pixel cell, one empty cell beyond the picture each way, and reports the
// pointer in twips, as the editor's pen works in them.
#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>

namespace hall {

struct Bitmap24;

class ZoomedView final : public QWidget
{
    Q_OBJECT

public:
    explicit ZoomedView(QWidget *parent = nullptr);

    const QImage &Picture() const { return m_picture; }
    // DrawBitmapToPicture into the model, shown at once.
    void Draw(const Bitmap24 &bitmap);
    // SetZoomedPixel into the model, shown at once.
    void SetDot(int16_t x, int16_t y, QRgb colour);
    // Sizes the area to the picture and one cell more each way.
    void FitToPicture();

signals:
    void PenDown(Qt::MouseButtons buttons, int xTwips, int yTwips);
    void PenMoved(Qt::MouseButtons buttons, int xTwips, int yTwips);
    void PenUp();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QImage m_picture;
};

} // namespace hall
