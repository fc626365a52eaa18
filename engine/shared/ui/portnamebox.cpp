// The port list box that shows where long device paths differ.
#include "engine/shared/ui/portnamebox.h"

#include <QAbstractItemView>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

namespace hall {

QString ShortPortName(const QString &name)
{
    static const QString kById = QStringLiteral("/dev/serial/by-id/");
    static const QString kUsb = QStringLiteral("usb-");
    static const QString kFirstPort = QStringLiteral("-if00-port0");
    if (!name.startsWith(kById))
        return name;
    QString shown = name.mid(kById.size());
    if (shown.startsWith(kUsb))
        shown.remove(0, kUsb.size());
    if (shown.endsWith(kFirstPort) && shown.size() > kFirstPort.size())
        shown.chop(kFirstPort.size());
    return shown;
}

PortNameBox::PortNameBox(QWidget *parent) : QComboBox(parent)
{
    view()->setTextElideMode(Qt::ElideMiddle);
    connect(this, &QComboBox::currentTextChanged, this, &PortNameBox::ShowWholeNameAsTip);
}

QString PortNameBox::DisplayedText() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // CE_ComboBoxLabel draws the text one pixel in from each side of the field.
    constexpr int kLabelInset = 2 * 1;
    return fontMetrics().elidedText(ShortPortName(currentText()), Qt::ElideLeft,
                                    field.width() - kLabelInset);
}

int PortNameBox::PopupWidth() const
{
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, view()->fontMetrics().horizontalAdvance(itemText(i)));
    // The item's margins (a character's width each side, as the style pads a menu item),
    // the list's frame and a vertical scroll bar that a long list shows.
    const int margins = 2 * view()->fontMetrics().averageCharWidth();
    const int frame = 2 * view()->frameWidth();
    return widest + margins + frame + view()->verticalScrollBar()->sizeHint().width();
}

void PortNameBox::showPopup()
{
    view()->setMinimumWidth(std::max(width(), PopupWidth()));
    QComboBox::showPopup();
}

void PortNameBox::paintEvent(QPaintEvent *)
{
    // QComboBox's own painting, with the current name's telling part, elided at the left
    // instead of cut off at the right.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (!isEditable())
        option.currentText = DisplayedText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void PortNameBox::ShowWholeNameAsTip()
{
    setToolTip(currentText());
}

} // namespace hall
