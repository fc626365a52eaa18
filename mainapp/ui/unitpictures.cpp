// The drawn pictures of the main window.
#include "mainapp/ui/unitpictures.h"

#include <QPainter>
#include <QPainterPath>

namespace hall {

namespace {

constexpr QSize kUnitPixels{67, 105};
constexpr QSize kPcPixels{97, 165};
constexpr QSize kStatePixels{24, 20};
constexpr int kLinkSize = 16;
constexpr int kTraySize = 32;

const QColor kCase(0x3a, 0x40, 0x48);
const QColor kCaseLight(0x6b, 0x74, 0x80);
const QColor kPanel(0x12, 0x12, 0x12);
const QColor kKey(0xc8, 0xcc, 0xd2);
const QColor kPaper(0xf4, 0xf4, 0xee);

QPixmap Blank(QSize size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

void Body(QPainter &p, const QRectF &r)
{
    p.setPen(QPen(kCaseLight, 1));
    p.setBrush(kCase);
    p.drawRoundedRect(r, 4, 4);
}

// A keypad with its number window on top; the indicator sits between window and keys.
void DrawCounter(QPainter &p, bool behindHub)
{
    Body(p, QRectF(4.5, 4.5, 58, 80));
    p.setPen(Qt::NoPen);
    p.setBrush(kPanel);
    p.drawRect(QRectF(10, 9, 47, 22)); // the ticket number is written here
    p.setBrush(kKey);
    // Two rows of keys above the indicator, the wide Next key below it.
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 3; ++col)
            p.drawRoundedRect(QRectF(12 + col * 15, 37 + row * 10, 12, 7), 1, 1);
    }
    p.drawRoundedRect(QRectF(12, 68, 42, 9), 1, 1);
    if (behindHub) {
        // A cable down to the hub.
        p.setPen(QPen(kCaseLight, 2));
        p.drawLine(QPointF(33, 85), QPointF(33, 104));
    }
}

// A ticket dispenser: a box with a paper slot and a ticket coming out.
void DrawPrinter(QPainter &p)
{
    Body(p, QRectF(6.5, 4.5, 54, 92));
    p.setPen(Qt::NoPen);
    p.setBrush(kPanel);
    p.drawRect(QRectF(12, 7, 43, 14)); // the number is written here
    p.setBrush(QColor(0x20, 0x20, 0x20));
    p.drawRect(QRectF(16, 56, 35, 3)); // the paper slot
    p.setBrush(kPaper);
    p.drawRect(QRectF(20, 59, 27, 14));
    p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1));
    for (int y = 63; y <= 69; y += 3)
        p.drawLine(QPointF(23, y), QPointF(44, y));
}

// A main display: a wide screen with three lines of calls.
void DrawDisplay(QPainter &p)
{
    Body(p, QRectF(3.5, 30.5, 60, 68));
    p.setPen(Qt::NoPen);
    p.setBrush(kPanel);
    p.drawRect(QRectF(8, 50, 51, 45)); // three lines of calls
    p.setBrush(kCaseLight);
    p.drawRect(QRectF(30, 14, 7, 17)); // the stand
}

// A hub: a box with its member ports.
void DrawHub(QPainter &p)
{
    Body(p, QRectF(4.5, 36.5, 58, 38));
    p.setPen(Qt::NoPen);
    p.setBrush(kPanel);
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(22 + i * 9, 58, 6, 8));
    p.setPen(QPen(kCaseLight, 2));
    p.drawLine(QPointF(33, 75), QPointF(33, 104));
}

} // namespace

QPixmap UnitPixmap(UnitPicture kind)
{
    QPixmap pixmap = Blank(kUnitPixels);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (kind) {
    case UnitPicture::Fixed:
        break;
    case UnitPicture::Counter:
        DrawCounter(p, false);
        break;
    case UnitPicture::CounterHub:
        DrawCounter(p, true);
        break;
    case UnitPicture::Printer:
        DrawPrinter(p);
        break;
    case UnitPicture::Display:
        DrawDisplay(p);
        break;
    case UnitPicture::Hub:
        DrawHub(p);
        break;
    }
    return pixmap;
}

QPixmap PcPixmap()
{
    QPixmap pixmap = Blank(kPcPixels);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The monitor; the bus indicator fills its screen.
    Body(p, QRectF(22.5, 22.5, 56, 42));
    p.setPen(Qt::NoPen);
    p.setBrush(kPanel);
    p.drawRect(QRectF(27, 27, 47, 33));
    p.setBrush(kCaseLight);
    p.drawRect(QRectF(45, 65, 11, 8));
    p.drawRect(QRectF(35, 73, 31, 4));
    // The case and the keyboard.
    Body(p, QRectF(28.5, 84.5, 44, 52));
    p.setBrush(kPanel);
    p.drawRect(QRectF(34, 92, 32, 4));
    p.drawRect(QRectF(34, 100, 32, 4));
    p.setBrush(kKey);
    p.drawRoundedRect(QRectF(18, 143, 64, 12), 2, 2);
    return pixmap;
}

QPixmap DispenserStatePixmap(int image)
{
    QPixmap pixmap = Blank(kStatePixels);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    p.setBrush(kPaper);
    p.drawRect(QRectF(4.5, 2.5, 13, 15));
    if (image == 2) {
        p.setPen(QPen(QColor(0xe0, 0x20, 0x20), 2.5));
        p.drawLine(QPointF(3, 2), QPointF(21, 18));
        p.drawLine(QPointF(21, 2), QPointF(3, 18));
    } else {
        p.setPen(QPen(QColor(0x20, 0xa0, 0x20), 2.5));
        p.drawLine(QPointF(7, 10), QPointF(11, 15));
        p.drawLine(QPointF(11, 15), QPointF(21, 3));
    }
    return pixmap;
}

QPixmap LinkPixmap(bool connected)
{
    QPixmap pixmap = Blank(QSize(kLinkSize, kLinkSize));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = connected ? QColor(0x20, 0xb0, 0x20) : QColor(0xd0, 0x30, 0x30);
    p.setPen(QPen(colour.darker(150), 1));
    p.setBrush(colour);
    p.drawEllipse(QRectF(1.5, 1.5, kLinkSize - 3, kLinkSize - 3));
    return pixmap;
}

QPixmap TrayPixmap()
{
    QPixmap pixmap = Blank(QSize(kTraySize, kTraySize));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x1f, 0x4e, 0x8c), 2));
    p.setBrush(QColor(0xe8, 0xf0, 0xfa));
    p.drawRoundedRect(QRectF(2, 6, 28, 20), 3, 3);
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(13);
    p.setFont(font);
    p.drawText(QRectF(2, 6, 28, 20), Qt::AlignCenter, QStringLiteral("Q"));
    return pixmap;
}

} // namespace hall
