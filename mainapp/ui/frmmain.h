// The main window "Zel-Queue Management System": the operator's console of the running
// hall. The start button, the bus port panel with the port's state in the status bar, the
// three views (the object map, the queue and counter status grids, the service-counter
// grid), the raw bus traffic pane, the progress of the units' initialisation, the menus
// with their password gate, the tray icon, and the windows the menus open.
//
// Its handlers are user input: none runs inside a bus wait, and the hall is served while
// any window or box it opens is up. Timer1's work is the main loop's; the window only
// counts its information frame down on the tick (Timer1Tick).
#pragma once

#include "engine/bus/commstatus.h"
#include "engine/qman/seams.h"
#include "engine/qman/unitsequences.h"
#include "ticket/reports/dataenvironment.h"

#include <QDeadlineTimer>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>

class QLabel;

namespace Ui {
class frmMain;
}

namespace hall {

class BusPort;
class DeviceTestWindows;
struct DesignerParts;
class ConfigReload;
class CorbaseRegistry;
class IniFile;
class LinkGridModel;
class LookupsReader;
class ObjectMapWidget;
class SetAsidePanel;
class SqlLoginPrompt;
class StatusGridModel;
class frmAbout;
class frmEditQueue;
class frmMessage;
class frmQueue;
class frmStatisticSQL;
class frmSysTray;
class frmUser;
class frmVoiceClient;
struct CommSettings;
struct QueueEngine;
struct SqlLogin;
struct SystemOptions;
struct UniVniTable;
struct VniTables;

// What the main window asks of the program that runs it.
class MainWindowHost
{
public:
    virtual ~MainWindowHost() = default;
    // The start button: the queue starts or stops (at the main loop's next pass).
    virtual void SetQueueStarted(bool started) = 0;
    // The close box, "&Exit" with the queue stopped, a close request: the program ends
    // once the exchange under way is over.
    virtual void RequestClose() = 0;
    // The link state after the port was opened again from a window: the status bar, and
    // Timer1 running while the port is open.
    virtual CommStatusView &CommStatus() = 0;
    // The "Connected Clients" window of the voice server; null while there is none.
    virtual frmVoiceClient *VoiceClients() = 0;
};

// Everything the window works on; all of it must outlive the window.
struct MainWindowParts
{
    QueueEngine &engine;
    SystemOptions &options; // the program's one set, changed in place by the options windows
    BusPort &port;
    CommSettings &comm;
    const IniFile &corsys;
    QString dataPath;
    QString programFolder; // the VNI tables, the help file
    const UniVniTable &uniVni;
    const VniTables &vni;        // the printer glyphs of the ticket designer
    SqlLogin &login;             // the settings the database was opened with
    SqlLoginPrompt &loginPrompt; // the one login window of the run
    CorbaseRegistry &corbase;
    MainWindowHost &host;
    UnitPauses pauses;   // of the menus' uploads to the units
    QString fileVersion; // the program's numeric file version, for the about box
};

class frmMain final : public QMainWindow, public CommStatusView, public InitProgressView
{
    Q_OBJECT

public:
    explicit frmMain(const MainWindowParts &parts, QWidget *parent = nullptr);
    ~frmMain() override;

    // The object map's seam for the engine.
    ObjectMapView *ObjectMap();
    // Dresses the object map for the loaded objects; the start routine runs it before
    // the window is shown, the "tables rebuilt" hook after every rebuild.
    void SetupObjectPictures();

    // CommStatusView: port name, speed (an empty one leaves its panel), the link picture
    // and the time connected.
    void SetCommStatus(const QByteArray &portName, const QByteArray &speed,
                       bool connected) override;
    // InitProgressView: the frame "Initialization system ".
    void presetGauge(int16_t first, int16_t last) override;
    void UpdateGauge(int16_t position) override;
    void closeGauge() override;

    // The start button's caption and colour and the menus, after the units'
    // initialisation started the queue, or after the button.
    void ShowQueueState(bool started);
    // Enables the menus by the queue state.
    void SetMenuStatus(bool started);
    // The window's share of Timer1: the information frame's countdown.
    void Timer1Tick();
    // Received bus bytes into the raw traffic pane.
    void AddLog1(const QByteArray &bytes);
    // The exit command of "&Exit" and the tray: refused while the queue runs.
    void RequestExit();
    // The program ends: the window and the windows it opened are hidden, the tray icon
    // removed, and the window lets go of the bus and the database, which may close before
    // it is deleted.
    void Unload();
    // The program's end, before the database closes: the windows whose grids edit it (the
    // queue setup, the counter messages, the operator list) are deleted, also one that is
    // open: its run ends as its close box would end it. A lookups read under way and the
    // statistics window's query are cancelled and waited for until `end`.
    void ReleaseDatabase(QDeadlineTimer end);
    // The daily power-off's first step: the two simulators go (nothing while unloaded).
    void CloseSimulators();

    // Rebuilds the status grids and the service-counter grid (after a rebuild of the
    // tables), and shows them again if their view is chosen.
    void InitStatusGrids();

    // What the start waits for, as the status bar's message (empty: none).
    void ShowStartWait(const QString &text);

    // For the tests: the panels of the status bar, the tray icon, the timer of the views.
    QString StatusText(int panel) const;
    QString StatusMessage() const;
    bool LinkShown() const { return m_linked; }
    bool ProgressShown() const;
    frmSysTray *Tray() const { return m_frmSysTray.get(); }
    const QTimer &Timer2() const { return m_timer2; }
    QString ViewKey() const { return m_viewKey; }
    ObjectMapWidget *Map() const { return m_map; }
    frmEditQueue *QueueWindow() const;
    frmStatisticSQL *ReportWindow() const;
    DeviceTestWindows &DeviceTest() { return *m_deviceTest; }

protected:
    bool eventFilter(::QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The constructor's steps.
    void MakeStatusPanels();
    void MakeViews();
    void ConnectMenus();
    void ConnectControls();
    void LoadSysTray();
    void RemoveSysTray();
    void ShowFromTray();
    void OnTrayMenuClick(int index, const QString &key);
    void OnTrayMouseDown(int button);
    void OpenWebPage();

    void OnStartClicked();
    void OnTabChanged(int tab);
    void OnTimer2();
    void RefreshView();
    void RefreshStatusGrids();
    void FillServiceCounterGrid();
    void OnApplyClicked();
    void OnPcPressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void OnTablesRebuilt();
    // The status bar's word on ticket work waiting for the database (none: hidden).
    void ShowStoreStatus();
    bool PasswordGate();

    // The menu commands (frmmainmenus.cpp).
    void OnRestore();
    void OnDbMaintenance();
    void OnChangePassword();
    void OnShowClients();
    void OnSystemPlanning();
    void OnOperatorList();
    void OnCommunicationPort();
    void OnTicketForm();
    void ShowTicketDesigner();
    DesignerParts DesignParts() const;
    void OnSendConfig();
    void OnVniFont();
    void OnScheduler();
    void OnInitHub();
    void OnReset();
    void OnCounterMessage();
    // After a window that edits operators, message texts or links: the hall's copies of
    // them (QueueEngine::lookups) read again on a worker (LookupsReader) and replaced when
    // the read arrives, the hall served meanwhile; a failed read keeps the old ones (logged).
    void ReloadLookups();
    // After the engine's configuration reload: a lookups read under way is followed by
    // another, so the last edits are read.
    void FollowLookupsRead();
    // A configuration reload that failed read everything on a later try.
    void OnConfigReloadedLater(int16_t unknownServices);
    void OnQueueOptions();
    void OnManageQueue();
    void OnActiveAll();
    void OnPriorityWeight();
    void OnViewReport();
    void OnHelp();
    void OnAbout();

    Ui::frmMain *m_ui = nullptr;
    MainWindowParts m_parts;
    ObjectMapWidget *m_map = nullptr;
    StatusGridModel *m_queueGrid = nullptr;
    StatusGridModel *m_counterGrid = nullptr;
    LinkGridModel *m_linkGrid = nullptr;
    QLabel *m_portPanel = nullptr;
    QLabel *m_speedPanel = nullptr;
    QLabel *m_linkPanel = nullptr;
    QLabel *m_timePanel = nullptr;
    QLabel *m_storePanel = nullptr;           // ticket work waiting for the database
    SetAsidePanel *m_setAsidePanel = nullptr; // ticket work set aside, until acknowledged
    bool m_linked = false;
    QTimer m_timer2;
    QString m_viewKey = QStringLiteral("system");
    std::unique_ptr<frmSysTray> m_frmSysTray;
    DataEnvironment1 m_env; // the statistics' data environment of the run (its windows go first)
    QPointer<frmStatisticSQL> m_report;
    QPointer<frmEditQueue> m_editQueue;
    QPointer<frmMessage> m_message;
    QPointer<frmQueue> m_queueSetup;
    QPointer<frmUser> m_users;
    QPointer<frmAbout> m_about;
    std::unique_ptr<DeviceTestWindows> m_deviceTest;
    std::unique_ptr<LookupsReader> m_lookupsReader;
    std::unique_ptr<ConfigReload> m_configReload; // the engine's reload after System Planning
};

} // namespace hall
