// The configuration program's main window "Zel-Queue Management System": the main
// program's main window cut down to configuration work. The object map of 36 pictures with
// its information frame "Q-Info", the bus port panel, the status bar, the one-second timer
// (the bus indicator's and the frame's countdowns), Timer2 redrawing the status marks while
// "Show Status" is ticked, the progress panel "Initialization system " while a run of sends
// lasts, the program's menus and the tray icon. Loaded hidden at start and reached from its
// tray icon (shown at once where there is no notification area); closing it ends the
// program. The bus layer owns the port; nothing here polls the bus.
#pragma once

#include "engine/bus/commstatus.h"

#include <QMainWindow>
#include <QTimer>

#include <functional>
#include <memory>

class QLabel;
class QUrl;

namespace Ui {
class frmMain;
}

namespace hall {

class CfgCommands;
class CfgProgram;
class ObjectMapView;
class ObjectMapWidget;
class frmSysTray;

// The Corsys.ini key of the maker's web page that the tray's web entry opens; none greys
// the entry.
inline constexpr char kWebAddressSection[] = "options";
inline constexpr char kWebAddressKey[] = "WebAddress";

class frmMain : public QMainWindow, public CommStatusView
{
    Q_OBJECT

public:
    // The load writes its log lines; the window stays hidden unless no notification area
    // can hold its icon. `program` must outlive the window.
    explicit frmMain(CfgProgram &program, QWidget *parent = nullptr);
    ~frmMain() override;

    // Runs when the window is closed (&Exit with the queue stopped, the tray's exit, the
    // close button): the program's Shutdown.
    void SetCloseHandler(std::function<void()> handler) { m_onClose = std::move(handler); }
    // &Setup, &Database: the queue configuration window, modal, and the reload after it.
    void SetQueueSetupHandler(std::function<void()> handler)
    {
        m_onQueueSetup = std::move(handler);
    }
    // Shift with a left click on the PC, and "frmTest": the device test window "Test".
    void SetTestWindowHandler(std::function<void()> handler)
    {
        m_onTestWindow = std::move(handler);
    }
    // Opens the tray's web address with the desktop's handler; false when none opened it.
    // QDesktopServices::openUrl unless a test sets its own. (&Help, &Content goes to the
    // desktop's viewer, watched: OpenHelpInViewer.)
    void SetUrlOpener(std::function<bool(const QUrl &)> opener) { m_openUrl = std::move(opener); }

    // Wires the menus that send to the units, and the progress panel's Cancel.
    // `commands` must outlive the window.
    void SetCommands(CfgCommands &commands);
    // A run of sends started or ended: the menus that send are disabled meanwhile, and the
    // progress panel shows, its Cancel enabled for a run that can be cancelled.
    void ShowRunning(bool running, bool cancellable);

    // The object map, as the engine draws on it.
    ObjectMapView &ObjectMap();
    ObjectMapWidget *Map() const { return m_map; }

    void SetCommStatus(const QByteArray &portName, const QByteArray &speed,
                       bool connected) override;

    // The menus by the queue-started flag: &Setup, "&Restore Database" and "Database
    // &Maintenance" are off while it is set.
    void SetMenuStatus(bool started);
    // START/STOP: the flag, the button's caption and colour, the menus.
    void ShowQueueState(bool started);
    // Timer1's tick: the bus indicator's count and the information frame's countdown.
    void Timer1Tick();
    // Timer2's tick: every object's status marks.
    void RefreshObjects();
    // "&Init Hub": every hub on the bus gets its member list; a warning per hub that did
    // not take it, then "Init done.".
    void InitHub();
    // &Exit: refused while the queue is started.
    void RequestExit();
    // The tray's web entry, and &Help, &Content (a missing help file or one no viewer could
    // be started for is said in a box and the log).
    void OpenWebPage();
    void OpenHelp();

    // Whether the window has a tray icon (false where there is no notification area).
    bool HasTrayIcon() const;
    frmSysTray *Tray() const { return m_tray.get(); }
    const QTimer &Timer1() const { return m_timer1; }
    const QTimer &Timer2() const { return m_timer2; }
    QString StatusText(int panel) const;
    // Removes the tray icon and hides the window: the program is ending.
    void Unload();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void ConnectMenus();
    void ConnectControls();
    void LoadSysTray();
    void ShowFromTray();
    void OnTrayMenuClick(int index, const QString &key);
    void OnPcPressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void OpenTestWindow();
    QString WebAddress() const;

    Ui::frmMain *m_ui = nullptr;
    CfgProgram &m_program;
    ObjectMapWidget *m_map = nullptr;
    QLabel *m_commStatus = nullptr;
    QLabel *m_baudrate = nullptr;
    QLabel *m_connected = nullptr;
    QLabel *m_timeConnect = nullptr;
    QTimer m_timer1;
    QTimer m_timer2;
    std::unique_ptr<frmSysTray> m_tray;
    std::function<void()> m_onClose;
    std::function<void()> m_onQueueSetup;
    std::function<void()> m_onTestWindow;
    std::function<bool(const QUrl &)> m_openUrl;
    bool m_unloaded = false;
};

} // namespace hall
