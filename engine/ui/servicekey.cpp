// The drawn service key.
#include "engine/ui/servicekey.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace hall {

namespace {

// Also the size of the fallback key picture when the resource picture is missing.
constexpr int kKeyWidth = 64;
constexpr int kKeyHeight = 52;
constexpr qreal kCorner = 8.0;
constexpr int kSink = 2; // pixels the face moves while held
const QColor kFace(0x2E, 0x7D, 0xC8);
const QColor kFacePressed(0x1B, 0x4F, 0x82);
const QColor kFaceUnused(0xB8, 0xB8, 0xB8);
const QColor kShadow(0x50, 0x50, 0x50);

} // namespace

QPixmap NumberedKeyPicture(int number)
{
    // When the resource cannot be loaded, a plain face-coloured pixmap of the key's size takes its
    // place, so the number still has a background.
    QPixmap picture(QStringLiteral(":/simulator/simkey.png"));
    if (picture.isNull()) {
        picture = QPixmap(kKeyWidth, kKeyHeight);
        picture.fill(kFace);
    }
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setBold(true);
    // Integer arithmetic: a 52-pixel-high picture gives 52 * 9 / 20 = 23 pixels, about the 0.45 of
    // the face height used by paintEvent.
    font.setPixelSize(picture.height() * 9 / 20);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(picture.rect(), Qt::AlignCenter, QString::number(number));
    return picture;
}

ServiceKey::ServiceKey(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // QAbstractButton emits clicked from inside its mouseReleaseEvent, after the override below
    // has stored the modifiers, so Released carries the ones held at that release.
    connect(this, &QAbstractButton::clicked, this, [this] { emit Released(m_modifiers); });
}

void ServiceKey::SetFace(int number, bool inUse)
{
    m_number = number;
    m_inUse = inUse;
    // The number is kept as the button text because paintEvent draws text(), not m_number.
    setText(QString::number(number));
    update();
}

void ServiceKey::SetPicture(const QPixmap &picture)
{
    m_picture = picture;
    update();
}

QSize ServiceKey::sizeHint() const
{
    return {kKeyWidth, kKeyHeight};
}

void ServiceKey::mouseReleaseEvent(QMouseEvent *event)
{
    // This must come before the base call, because the base call emits clicked, which the
    // constructor's lambda turns into Released(m_modifiers).
    m_modifiers = event->modifiers();
    QAbstractButton::mouseReleaseEvent(event);
}

void ServiceKey::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_picture.isNull()) {
        // The picture is scaled to fit, keeping its aspect ratio, and centred; it does not sink
        // while held.
        const QSize size = m_picture.size().scaled(rect().size(), Qt::KeepAspectRatio);
        QRect target(QPoint(), size);
        target.moveCenter(rect().center());
        painter.drawPixmap(target, m_picture);
        return;
    }
    const bool down = isDown();
    // The body is inset by 1 pixel, plus kSink on the right and bottom, to leave room for the
    // shift: at 64x52 it spans 1..61 by 1..49, and moved by 2 it still ends inside the widget.
    const QRectF body = QRectF(rect()).adjusted(1, 1, -1 - kSink, -1 - kSink);
    const QRectF face = down ? body.translated(kSink, kSink) : body;
    // When up, the shadow sits where a held face would be and the face covers all but its lower
    // right edge; when held, the face takes the shadow's place.
    if (!down) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kShadow);
        painter.drawRoundedRect(body.translated(kSink, kSink), kCorner, kCorner);
    }
    // A slot without a service stays grey even while held.
    const QColor color = !m_inUse ? kFaceUnused : (down ? kFacePressed : kFace);
    painter.setPen(QPen(color.darker(140), 1));
    painter.setBrush(color);
    painter.drawRoundedRect(face, kCorner, kCorner);

    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(static_cast<int>(face.height() * 0.45));
    painter.setFont(font);
    painter.setPen(m_inUse ? Qt::white : QColor(0x70, 0x70, 0x70));
    painter.drawText(face, Qt::AlignCenter, text());
}

} // namespace hall
