// The dialog "Set COM Port": the bus port and its speed, stored in [Comm] and applied at
// once by opening the port again. The main program's stays open after "&Set" and its close
// box ends it; the configuration program's hides once the port is open.
#pragma once

#include "setup/ui/portchoice.h"

#include <QDialog>

namespace Ui {
class frmSetPort;
}

namespace hall {

// How a program's dialog differs from the main program's.
struct SetPortOptions
{
    // "&Set" hides the dialog (ending a modal one) once the port is open; a port that did
    // not open leaves it for another choice.
    bool hideOnceOpened = false;
};

class frmSetPort : public QDialog
{
    Q_OBJECT

public:
    // What `target` refers to must outlive the dialog. The lists show the settings as they
    // are when the dialog is made.
    explicit frmSetPort(const PortTarget &target, QWidget *parent = nullptr,
                        SetPortOptions options = {});
    ~frmSetPort() override;

    // "&Set" (ApplyPortChoice), then the hide of `hideOnceOpened`; true when the port is open.
    bool Apply();

private:
    Ui::frmSetPort *m_ui = nullptr;
    PortTarget m_target;
    SetPortOptions m_options;
};

} // namespace hall
