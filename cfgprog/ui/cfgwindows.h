// The windows of one run of the configuration program, as its start and end reach them
// (CfgStartView): the database file dialog, the main window, the queue configuration
// window, the device test window, the message boxes. Closing the queue configuration
// window closes the main window, whose closing runs the program's Shutdown.
#pragma once

#include "cfgprog/busecho.h"
#include "cfgprog/cfgprogram.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace hall {

class CfgCommands;
class DeviceTestWindows;
class frmMain;
class frmQueue;
class frmTest;

class CfgWindows : public ::QObject, public CfgStartView
{
    Q_OBJECT

public:
    // `quit` ends the event loop once the windows are unloaded (the program passes
    // QCoreApplication::exit; tests their own).
    explicit CfgWindows(std::function<void()> quit);
    ~CfgWindows() override;

    // The run the windows serve; must outlive them. Set before CfgProgram::Main.
    void Attach(CfgProgram &program) { m_program = &program; }

    bool AskDatabaseFile(const QString &folder, QString &file) override;
    CommStatusView &LoadMainWindow() override;
    void ShowCritical(const QString &text) override;
    void ShowQueueWindow() override;
    void EndProgram() override;

    // The reload of the main window's &Database menu after the queue configuration window
    // saved changes: the queue objects, the services and the scan plan (ReloadEngineConfig
    // by the program's rules). A service enabled since the start is not loaded: each such
    // row gets the warning box kQueueSystemChangedText. False when a table could not be
    // read (logged, and shown).
    bool ReloadConfiguration();

    // &Setup, &Database: the queue configuration window, modal.
    void OpenQueueSetup();
    // Where the bus's received traffic is echoed for the whole run (EchoBusTraffic, set when
    // the main window loads): the queue configuration window's log box. Tests give their
    // own sink; an empty one restores the window's.
    void SetTrafficSink(TrafficSink sink);

    frmMain *MainWindow() const { return m_main.get(); }
    // The menu commands that send to the units; made with the main window.
    CfgCommands *Commands() const { return m_commands.get(); }
    frmQueue *QueueWindow() const { return m_queue.get(); }

    // The device test window "Test" with this program's buttons (TestWindowProfile), not
    // modal: made on first use (after Main), loaded again when it was unloaded, raised.
    // It goes when the program ends (EndProgram), giving the bus traffic back.
    void ShowTestWindow();
    // Null until first shown.
    frmTest *TestWindow() const;

    // The dialog's caption and filter.
    static QString DatabaseFilter();

private:
    void LoadQueueWindow();
    void EchoTraffic(const QString &text);

    std::function<void()> m_quit;
    CfgProgram *m_program = nullptr;
    std::unique_ptr<CfgCommands> m_commands;
    std::unique_ptr<frmMain> m_main;
    std::unique_ptr<frmQueue> m_queue;
    std::unique_ptr<DeviceTestWindows> m_deviceTest;
    TrafficSink m_trafficSink;
};

} // namespace hall
