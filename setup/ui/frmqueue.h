// The queue configuration window "Setup Queue System": services and devices as editable
// grids, the service-counter links and priorities, the scan plan, and the tabs of the
// main-display directions and the hub membership (pages installed by their own windows).
// Every statement runs in the database routines or the grids' models, never here.
#pragma once

#include "setup/queuegrids.h"
#include "setup/queuesetup.h"

#include <QDialog>

#include <cstdint>
#include <functional>

class QBoxLayout;
class QMenuBar;
class QPushButton;
class QTableView;

namespace Ui {
class frmQueue;
}

namespace hall {

class Database;
class GridProxy;
class RecordsModel;
class SetupTabPage;
class SetupTableModel;
struct SystemOptions;
struct UniVniTable;

class frmQueue : public QDialog
{
    Q_OBJECT

public:
    // `db`, `uniVni` and `options` must outlive the window. Every showing loads the lists
    // afresh. `rules` are those of the program that shows it (the main program's by
    // default).
    frmQueue(Database &db, const UniVniTable &uniVni, const SystemOptions &options,
             QWidget *parent = nullptr, QueueWindowRules rules = {});
    ~frmQueue() override;

    // Set when an edit the running engine must take was written: a service, device or
    // scan-plan grid row, or an added link. The window never clears it: the caller clears
    // it before showing the window, and after it closed reloads the engine when it is set.
    bool ConfigChanged() const { return m_configChanged; }
    void SetConfigChanged(bool changed) { m_configChanged = changed; }
    // Set when a service row was written while the window was open.
    bool ServicesChanged() const { return m_servicesChanged; }

    void LoadQueue();
    void LoadDisplay();
    void UpdateAll();
    void LoadQueueDisplay(const QString &serviceName, int32_t serviceId);
    void LoadDisplay3();
    void LoadQueueDisplay3(int32_t counterId);
    void DB();
    // Links the devices grid's current device to the services grid's current service.
    void AddServiceCounter();

    // Installs the page of the "Main Display" / "HUB Assignment" tab; the window owns it.
    void SetMainDisplayPage(SetupTabPage *page);
    void SetHubPage(SetupTabPage *page);

    // The type of a drag that carries a device's d_Id onto the links list.
    static QString DeviceMimeType();

    const QueueWindowRules &Rules() const { return m_rules; }

    // The log box txtLog1 and the button "Test Connect", shown once a test is installed:
    // the button tells `test` the "Number" and "Address" cells of the devices grid's
    // current row (null when empty). `test` runs the exchange and shows its result.
    using DeviceTest = std::function<void(const QVariant &number, const QVariant &address)>;
    void SetDeviceTest(DeviceTest test);
    // Appends `text` to txtLog1; a box that already holds more than kLog1Limit characters
    // is emptied first. A double click empties it.
    void AddLog1(const QString &text);
    static constexpr int kLog1Limit = 6000;

    // Run after the first tab's "Refresh" and the HUB tab's "Refresh" have read the lists
    // again: the program reads its tables again (the configuration program's InitQman,
    // and for the hubs its hub members).
    void SetRefreshHandlers(std::function<void()> tables, std::function<void()> hubs);

    // The window's menu bar, made on first use (the configuration program's Commands).
    QMenuBar *MenuBar();
    // While a run of sends holds the bus, the controls that start an exchange (the test
    // button and the menus) are disabled.
    void SetBusControlsEnabled(bool enabled);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(::QObject *watched, QEvent *event) override;

public slots:
    void done(int result) override;

private:
    void Load();
    void InstallPage(QBoxLayout *layout, SetupTabPage *page);
    void LoadDirectionGrid();
    void LoadHubCounter();
    // The constructor's steps.
    void MakeModels();
    void SetUpGrids();
    void ConnectControls();
    void SetUpGrid(QTableView *view, GridProxy *proxy);
    ShownColumns DescribeServices(SetupTableModel &model);
    ShownColumns DescribeDevices(SetupTableModel &model);
    // The hall's connection was handed over under a new name: the services and devices
    // grids' models are made again on it, their edits not yet written kept.
    void OnConnectionReplaced();
    // Insert, Delete and Undo on a grid, in its context menu too; `newButton` under the
    // grid adds a row as Insert does.
    void AddRowActions(QTableView *view, SetupTableModel *frmQueue::*model, QPushButton *newButton);
    void ReadFailed();

    // Writes the pending row edits of a grid; false (and the grid's message shown) when
    // the table refused them.
    bool SubmitRows(QTableView *view, SetupTableModel *frmQueue::*model, const QString &key,
                    bool &written);
    bool SubmitServices();
    bool SubmitDevices();
    bool CommitPending();

    // Moving off a row with edits writes them (all pending rows, as the grid keeps one).
    void OnServiceRowChanged(const QModelIndex &current, const QModelIndex &previous);
    void OnDeviceRowChanged(const QModelIndex &current, const QModelIndex &previous);
    void OnCounterRowChanged(const QModelIndex &current);
    void OnFocusChanged(QWidget *old, QWidget *now);
    void OnTabChanged(int index);
    void NewRow(QTableView *view, SetupTableModel *model);
    void DeleteRow(QTableView *view, SetupTableModel *model);
    void RevertRows(SetupTableModel *model);
    void AddLinkFor(int32_t counterId);
    void OnRemoveLink();
    void OnRemoveAllLinks();
    void OnRefresh();
    void OnEmpty();
    void ReloadPlan();
    void OnPlanAdd();
    void OnPlanRemove();
    // Asks `question`, then runs `change` (Clear, Build Auto) and shows the plan again.
    void ReplacePlan(const QString &question, bool (*change)(Database &));
    bool WritePriority(int row, const QVariant &value);
    bool WritePlanOrder(int row, const QVariant &value);
    // Makes the row of `model` whose `key` is `id` current (the first row when none).
    void Reselect(QTableView *view, SetupTableModel *model, const QString &key, int32_t id);

    void OnTestConnect();
    void OnRefreshHub();
    // Whether the devices grid's row of device `dId` may be linked to a service.
    bool MayLink(int32_t dId);

    Ui::frmQueue *m_ui = nullptr;
    QueueWindowRules m_rules;
    DeviceTest m_deviceTest;
    std::function<void()> m_reloadTables;
    std::function<void()> m_reloadHubs;
    QMenuBar *m_menuBar = nullptr;
    Database &m_db;
    const UniVniTable &m_uniVni;
    const SystemOptions &m_options;
    bool m_configChanged = false;
    bool m_servicesChanged = false;
    bool m_submitting = false;
    bool m_readFailureShown = false;

    SetupTableModel *m_services = nullptr;
    SetupTableModel *m_devices = nullptr;
    RecordsModel *m_links = nullptr;
    RecordsModel *m_counters = nullptr;
    RecordsModel *m_counterServices = nullptr;
    RecordsModel *m_plan = nullptr;
    RecordsModel *m_deviceList = nullptr;
    GridProxy *m_servicesProxy = nullptr;
    GridProxy *m_devicesProxy = nullptr;
    GridProxy *m_linksProxy = nullptr;
    GridProxy *m_countersProxy = nullptr;
    GridProxy *m_counterServicesProxy = nullptr;
    GridProxy *m_planProxy = nullptr;
    GridProxy *m_deviceListProxy = nullptr;
    SetupTabPage *m_mainDisplayPage = nullptr;
    SetupTabPage *m_hubPage = nullptr;
};

} // namespace hall
