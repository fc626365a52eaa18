// The configuration program's main window "Zel-Queue Management System", as it stands
// until its map, port panel and full menus arrive: loaded hidden at start, reached from its
// tray icon (shown at once where there is no notification area), with the link status in
// its status bar, the working database and the size of the hall, the commands that send to
// the units (&Setup, and for now the queue window's &Commands), and the progress panel
// "Initialization system " with its Cancel while such a run lasts. Closing it ends the
// program.
#pragma once

#include "cfgprog/ui/cfgdesignwindows.h"
#include "engine/bus/commstatus.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QLabel;

namespace Ui {
class frmMain;
}

namespace hall {

class CfgCommands;
class Clock;
class frmSysTray;

class frmMain : public QMainWindow, public CommStatusView
{
    Q_OBJECT

public:
    // The load writes its log lines; the window stays hidden unless no notification area
    // can hold its icon. `clock` (the time of connection) must outlive the window.
    explicit frmMain(const Clock &clock, QWidget *parent = nullptr);
    ~frmMain() override;

    // Runs when the window is closed (the Exit menu, the tray's exit, the close button):
    // the program's Shutdown.
    void SetCloseHandler(std::function<void()> handler) { m_onClose = std::move(handler); }
    // Runs for Help, About.
    void SetAboutHandler(std::function<void()> handler) { m_onAbout = std::move(handler); }
    // The designer's items: `choose` sets the printer flags of an item ("&Design Ticket
    // Form": its printers, and opening "&SAMSUNG-BIRCH-EPSON Printers"), `open` opens the
    // designer (after each printer item, and for "Ticket &Form" with the flags as they are).
    void SetDesignerHandlers(std::function<void(DesignPrinter)> choose, std::function<void()> open);
    // Runs for "&Data Maintenance".
    void SetMaintenanceHandler(std::function<void()> handler);

    // Wires the menus that send to the units, and the progress panel's Cancel.
    // `commands` must outlive the window.
    void SetCommands(CfgCommands &commands);
    // A run of sends started or ended: its menus are disabled meanwhile, and the progress
    // panel shows, its Cancel enabled for a run that can be cancelled.
    void ShowRunning(bool running, bool cancellable);

    // The working database file and the hall's counts.
    void ShowHall(const QString &databaseFile, int services, int objects, int planEntries);

    void SetCommStatus(const QByteArray &portName, const QByteArray &speed,
                       bool connected) override;

    // Whether the window has a tray icon (false where there is no notification area).
    bool HasTrayIcon() const;
    // Removes the tray icon and hides the window: the program is ending.
    void Unload();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void LoadSysTray();
    void ShowFromTray();

    Ui::frmMain *m_ui = nullptr;
    const Clock &m_clock;
    QLabel *m_commStatus = nullptr;
    QLabel *m_baudrate = nullptr;
    QLabel *m_connected = nullptr;
    QLabel *m_timeConnect = nullptr;
    std::unique_ptr<frmSysTray> m_tray;
    std::function<void()> m_onClose;
    std::function<void()> m_onAbout;
    bool m_unloaded = false;
};

} // namespace hall
