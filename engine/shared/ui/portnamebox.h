// The port lists of the windows that choose a serial port (the main windows' port panels,
// "Set COM Port", the device test window, the diagnostic tool, the logo uploader). A device
// path such as "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ3QB-if00-port0" is longer
// than the box, and two adapters differ only at its end: the box shows the start and the
// end with the middle elided, the whole path is its tooltip, and the list it opens is as
// wide as its longest name.
#pragma once

#include <QComboBox>

class QPaintEvent;

namespace hall {

class PortNameBox : public QComboBox
{
    Q_OBJECT

public:
    explicit PortNameBox(QWidget *parent = nullptr);

    // The current name as the box shows it in its present width.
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
