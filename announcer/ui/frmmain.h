// Sonvik's main window "Sonvik": its menus, the frame of the volume panel, and the status
// bar whose NetStatus panel shows the link to the main program. Closing it ends the
// program.
#pragma once

#include <QMainWindow>

class QLabel;

namespace Ui {
class frmMain;
}

namespace hall {

class Announcer;

class frmMain : public QMainWindow
{
    Q_OBJECT

public:
    // `announcer` must outlive the window.
    explicit frmMain(Announcer &announcer, QWidget *parent = nullptr);
    ~frmMain() override;

    // The standard close request from another program: ignored while a modal window of
    // this one is open, as a disabled window takes none.
    void OnCloseRequest();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void OnExit();
    void SetNetStatus(const QString &text);

    Ui::frmMain *m_ui = nullptr;
    Announcer &m_announcer;
    QLabel *m_netStatus = nullptr;
};

} // namespace hall
