// One unit's picture on the object map.
#include "mainapp/ui/unitpicturewidget.h"

#include "mainapp/ui/unitpictures.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace hall {

namespace {

// Arial bold 8.25 pt at 96 dots an inch, and 8 pt for main displays and hubs.
constexpr int kUnitFontPixels = 11;
constexpr int kSmallFontPixels = 10;
constexpr int kCounterFontPixels = 11; // the number label, Arial bold 9 pt
const QColor kCounterBack(0, 0, 0);
const QColor kDisplayBack(74, 82, 82);
// Twips of the picture; Pixels turns them into the label's pixel geometry.
constexpr QRect kCounterLabel{292, 1335, 420, 180}; // centred under the keys

// Each coordinate is divided by kMapTwipsPerPixel, and QPoint's division rounds to the nearest
// pixel.
QPoint Pixels(QPoint twips)
{
    return twips / kMapTwipsPerPixel;
}

QRect Pixels(const QRect &twips)
{
    // The two corners are converted separately, so the pixel size comes from the rounded corners
    // rather than from a scaled width and height.
    return {Pixels(twips.topLeft()), Pixels(twips.bottomRight())};
}

} // namespace

// The widget and its number label start hidden; only Dress shows the widget.
UnitPictureWidget::UnitPictureWidget(int index, QWidget *parent) : QWidget(parent), m_index(index)
{
    setObjectName(QStringLiteral("picQObj_%1").arg(index));
    setFixedSize(kPictureSize / kMapTwipsPerPixel);
    m_lblCounter = new QLabel(this);
    m_lblCounter->setObjectName(QStringLiteral("lblCounter_%1").arg(index));
    m_lblCounter->setGeometry(Pixels(kCounterLabel));
    m_lblCounter->setAlignment(Qt::AlignCenter);
    QFont font = m_lblCounter->font();
    font.setBold(true);
    font.setPixelSize(kCounterFontPixels);
    m_lblCounter->setFont(font);
    m_lblCounter->setStyleSheet(
        QStringLiteral("color: rgb(0, 0, 127); background-color: rgb(212, 208, 200);"));
    m_lblCounter->hide();
    hide();
}

void UnitPictureWidget::Dress(UnitPicture kind, int16_t number, int32_t objectId)
{
    // Only a different object forgets what was drawn; dressing the same object again keeps its
    // number, display lines, indicator and state picture.
    if (objectId != m_objectId)
        ClearDrawing();
    m_objectId = objectId;
    m_pixmap = UnitPixmap(kind);
    // An invalid colour makes paintEvent skip the background fill, which is what Printer and Fixed
    // keep.
    m_back = QColor();
    m_fontPixels = kUnitFontPixels;
    // Hidden first, so the label shows only for the two counter kinds, which also set its text.
    m_lblCounter->hide();
    switch (kind) {
    case UnitPicture::Counter:
    case UnitPicture::CounterHub:
        m_lblCounter->setText(QString::number(number));
        m_lblCounter->show();
        m_back = kCounterBack;
        break;
    case UnitPicture::Display:
    case UnitPicture::Hub:
        m_back = kDisplayBack;
        m_fontPixels = kSmallFontPixels;
        break;
    case UnitPicture::Printer:
    case UnitPicture::Fixed:
        break;
    }
    show();
    update();
}

void UnitPictureWidget::ClearDrawing()
{
    m_number.clear();
    m_hasDisplayLines = false;
    m_indicator = QRect();
    // Zero means no state picture; paintEvent draws one only for a positive value.
    m_statePicture = 0;
    update();
}

void UnitPictureWidget::ShowNumber(const QByteArray &text, QPoint pos)
{
    // Latin-1 turns each byte into one character.
    m_number = QString::fromLatin1(text);
    m_numberPos = pos;
    update();
}

void UnitPictureWidget::ShowDisplayLines(const std::array<DisplayPictureLine, 3> &lines)
{
    m_displayLines = lines;
    m_hasDisplayLines = true;
    update();
}

void UnitPictureWidget::DrawIndicator(const QRect &box, const QColor &colour)
{
    m_indicator = box;
    m_indicatorColour = colour;
    update();
}

void UnitPictureWidget::PaintStatePicture(int image)
{
    m_statePicture = image;
    update();
}

QStringList UnitPictureWidget::DisplayTexts() const
{
    QStringList texts;
    // Empty until ShowDisplayLines runs. ClearDrawing only drops the flag, so the old lines stay
    // in the array unseen.
    if (!m_hasDisplayLines)
        return texts;
    for (const DisplayPictureLine &line : m_displayLines)
        texts.append(QString::fromLatin1(line.ticket + ' ' + line.counter));
    return texts;
}

void UnitPictureWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The paint order is background, unit drawing, state picture, indicator box, then the texts on
    // top.
    if (m_back.isValid())
        p.fillRect(rect(), m_back);
    p.drawPixmap(0, 0, m_pixmap);
    // DispenserStatePixmap draws the cross only for 2; any other positive value gets the tick.
    if (m_statePicture > 0)
        p.drawPixmap(Pixels(kStatePicturePos), DispenserStatePixmap(m_statePicture));
    if (!m_indicator.isNull())
        p.fillRect(Pixels(m_indicator), m_indicatorColour);

    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(m_fontPixels);
    p.setFont(font);
    p.setPen(m_text);
    // Each text is aligned to the top left of a 60 by 16 pixel box placed at its twip position.
    const auto text = [&p](QPoint twips, const QString &s) {
        p.drawText(QRect(Pixels(twips), QSize(60, 16)), Qt::AlignLeft | Qt::AlignTop, s);
    };
    if (!m_number.isEmpty())
        text(m_numberPos, m_number);
    if (m_hasDisplayLines) {
        for (const DisplayPictureLine &line : m_displayLines) {
            // The ticket and the counter of a line share its y and differ only in x.
            text({kDisplayTicketX, line.y}, QString::fromLatin1(line.ticket));
            text({kDisplayCounterX, line.y}, QString::fromLatin1(line.counter));
        }
    }
}

void UnitPictureWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // The release that ends a double click is no click of its own.
    if (m_afterDoubleClick) {
        // Set by mouseDoubleClickEvent: the next release is swallowed once, whatever its button.
        m_afterDoubleClick = false;
        return;
    }
    // A click counts only when the left button is released inside the widget, so dragging off the
    // widget drops it. Either callback may be left unset.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        onClick)
        onClick(m_index);
}

void UnitPictureWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click of another button leaves the flag alone, so its release reaches the button
    // check below.
    if (event->button() != Qt::LeftButton)
        return;
    m_afterDoubleClick = true;
    if (onDoubleClick)
        onDoubleClick(m_index);
}

} // namespace hall
