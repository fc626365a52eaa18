// The dialog "Set COM Port": the bus port and its speed, stored in [Comm] and applied at
// once by opening the port again. It stays open after "&Set"; its close box ends it.
#pragma once

#include "setup/ui/portchoice.h"

#include <QDialog>

namespace Ui {
class frmSetPort;
}

namespace hall {

class frmSetPort : public QDialog
{
    Q_OBJECT

public:
    // What `target` refers to must outlive the dialog. The lists show the settings as they
    // are when the dialog is made.
    explicit frmSetPort(const PortTarget &target, QWidget *parent = nullptr);
    ~frmSetPort() override;

private:
    Ui::frmSetPort *m_ui = nullptr;
    PortTarget m_target;
};

} // namespace hall
