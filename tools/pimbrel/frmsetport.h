// The port dialog "Set COM Port": the printer's port from COM1..COM8 (and the device path
// in use, when the port is one). "&Set" hands the choice to the main window, which saves
// and opens it; the dialog stays open until it is closed.
#pragma once

#include <QDialog>
#include <QString>

namespace hall::pimbrel {

namespace Ui {
class frmSetPort;
}

class frmSetPort : public QDialog
{
    Q_OBJECT

public:
    // `current` is the port in use as the list writes it ("COM3" or a device path).
    explicit frmSetPort(const QString &current, QWidget *parent = nullptr);
    ~frmSetPort() override;

signals:
    // "&Set" with a port chosen from the list.
    void SetRequested(const QString &port);

private:
    void OnSetClicked();

    Ui::frmSetPort *m_ui = nullptr;
};

} // namespace hall::pimbrel
