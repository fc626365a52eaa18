// The port lists of the windows that choose a serial port (the main windows' port panels,
// "Set COM Port", the device test window, the diagnostic tool, the logo uploader). A device
// path such as "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ3QB-if00-port0" is longer
// than the box, and two adapters of one kind differ only in the serial number near its
// end: the box shows the name without what every such path shares (ShortPortName), cut at
// the left when it is still too long, so the end with the serial number stays; the whole
// path is its tooltip, and the list it opens shows whole names, as wide as the longest.
#pragma once

#include <QComboBox>

class QPaintEvent;

namespace hall {

// What tells a port apart: a /dev/serial/by-id/ path without that folder, without the
// "usb-" of a USB adapter and without the "-if00-port0" of an adapter's first (mostly only)
// port ("FTDI_FT232R_USB_UART_A10KZ3QB"); any other name as it is.
QString ShortPortName(const QString &name);

class PortNameBox : public QComboBox
{
    Q_OBJECT

public:
    explicit PortNameBox(QWidget *parent = nullptr);

    // The current name as the box shows it in its present width: ShortPortName, elided at
    // the left.
    QString DisplayedText() const;
    // The width the open list takes at least: its longest name whole.
    int PopupWidth() const;

    void showPopup() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void ShowWholeNameAsTip();
};

} // namespace hall
