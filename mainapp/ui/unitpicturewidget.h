// One unit's picture on the object map: the drawing of its kind, its number label, its
// indicator box, a dispenser's state picture and the latest contents it showed. What is
// drawn stays until the picture is dressed again or, for a counter, until its next number.
#pragma once

#include "mainapp/objectmap.h"

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <array>
#include <functional>

class QLabel;

namespace hall {

class UnitPictureWidget final : public QWidget
{
    Q_OBJECT

public:
    UnitPictureWidget(int index, QWidget *parent);

    // LoadObjectPicture: the drawing, colours and font of `kind`, a counter's number;
    // `objectId` (d_Id) tells a later dressing whether the object is the same.
    void Dress(UnitPicture kind, int16_t number, int32_t objectId);
    int32_t ObjectId() const { return m_objectId; }
    // Forgets everything drawn (contents, indicator, state picture).
    void ClearDrawing();

    // The number of a counter or dispenser, written at `pos` (twips of the picture).
    void ShowNumber(const QByteArray &text, QPoint pos);
    // The three lines of a main display.
    void ShowDisplayLines(const std::array<DisplayPictureLine, 3> &lines);
    // The indicator box (twips of the picture) in `colour`.
    void DrawIndicator(const QRect &box, const QColor &colour);
    // A dispenser's state picture, 1 or 2.
    void PaintStatePicture(int image);

    // What the picture shows, for the tests and the accessibility text.
    QString NumberText() const { return m_number; }
    QStringList DisplayTexts() const;
    QRect IndicatorBox() const { return m_indicator; }
    QColor IndicatorColour() const { return m_indicatorColour; }
    int StatePicture() const { return m_statePicture; }
    QColor BackColour() const { return m_back; }
    QLabel *CounterLabel() const { return m_lblCounter; }

    std::function<void(int)> onClick;
    std::function<void(int)> onDoubleClick;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    int m_index;
    int32_t m_objectId = 0;
    QPixmap m_pixmap;
    QColor m_back;
    QColor m_text{224, 63, 63};
    int m_fontPixels = 11;
    QString m_number;
    QPoint m_numberPos;
    std::array<DisplayPictureLine, 3> m_displayLines{};
    bool m_hasDisplayLines = false;
    QRect m_indicator;
    QColor m_indicatorColour;
    int m_statePicture = 0;
    bool m_afterDoubleClick = false;
    QLabel *m_lblCounter = nullptr;
};

} // namespace hall
