// The queue configuration window: building it, loading, the tabs, refresh, empty and
// closing. The services and devices grids' row edits are in frmqueuerows.cpp.
#include "setup/ui/frmqueue.h"

#include "ui_frmqueue.h"

#include "engine/db/database.h"
#include "engine/db/dbnames.h"
#include "engine/db/dbwork.h"
#include "engine/db/setupedits.h"
#include "engine/db/setuplists.h"
#include "engine/shared/systemoptions.h"
#include "setup/gridproxy.h"
#include "setup/queuegrids.h"
#include "setup/queuesetup.h"
#include "setup/recordsmodel.h"
#include "setup/setuptablemodel.h"
#include "setup/ui/griddelegate.h"
#include "setup/ui/gridview.h"
#include "setup/ui/setuptabpage.h"

#include <QApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

namespace hall {

namespace {

// No button of the window answers Enter: a dialog presses its default button (or a button
// that had the focus once) on an Enter that a grid passes on, whether the grid was editing
// a cell or not, and "&Add" would link whatever devices grid row is current.
void NoDefaultButtons(QWidget *area)
{
    // findChildren searches recursively, so buttons inside frames and tab pages are included.
    // Pages installed later are handled by InstallPage, which runs this again.
    for (QPushButton *button : area->findChildren<QPushButton *>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

} // namespace

QString frmQueue::DeviceMimeType()
{
    // The devices grid's drag source is given this type, and a drop on the links list must carry
    // the same string.
    return QStringLiteral("application/x-hall-display-id");
}

frmQueue::frmQueue(Database &db, const UniVniTable &uniVni, const SystemOptions &options,
                   QWidget *parent, QueueWindowRules rules)
    : QDialog(parent), m_ui(new Ui::frmQueue), m_rules(rules), m_db(db), m_uniVni(uniVni),
      m_options(options)
{
    m_ui->setupUi(this);
    // The tab is removed rather than hidden, so OnTabChanged can never reach it. Load and
    // UpdateAll skip LoadDisplay3 under the same rule.
    if (!m_rules.priorityTab)
        m_ui->TabStrip1->removeTab(m_ui->TabStrip1->indexOf(m_ui->tabPriority));
    // Shown once a program installs its device test.
    m_ui->txtLog1->hide();
    m_ui->cmdTestConnect->hide();
    // A scroll area's mouse events reach its viewport, not the box itself, so the filter that
    // empties the box on a double click sits there.
    m_ui->txtLog1->viewport()->installEventFilter(this);
    // The order matters: models come first, because SetUpGrids hands the proxies to the views, and
    // ConnectControls needs the views' selection models, which exist only after setModel.
    MakeModels();
    SetUpGrids();
    ConnectControls();
    NoDefaultButtons(this);
}

// The grids' proxies and the models of the tabs that read the database as they show.
void frmQueue::MakeModels()
{
    // The services and devices proxies get their sources in LoadQueue and LoadDisplay, because
    // those models are made again on every load. The other five models are made once here and
    // refilled with SetRows.
    m_servicesProxy = new GridProxy(m_uniVni, this);
    m_devicesProxy = new GridProxy(m_uniVni, this);
    m_linksProxy = new GridProxy(m_uniVni, this);
    m_countersProxy = new GridProxy(m_uniVni, this);
    m_counterServicesProxy = new GridProxy(m_uniVni, this);
    m_planProxy = new GridProxy(m_uniVni, this);
    m_deviceListProxy = new GridProxy(m_uniVni, this);

    m_links = MakeLinksModel(this);
    m_counters = MakeCounterListModel(this);
    m_counterServices = MakeCounterServicesModel(this);
    m_plan = MakeScanPlanModel(this);
    m_deviceList = MakeDeviceListModel(this);
    // Edits to the priority and Order cells go to WritePriority and WritePlanOrder with the
    // model's row, rather than being written by the model itself.
    m_counterServices->SetWriter(
        m_counterServices->fieldIndex(Field(col::q_priority)),
        [this](int row, const QVariant &v) { return WritePriority(row, v); });
    m_plan->SetWriter(m_plan->fieldIndex(Field(col::Order)),
                      [this](int row, const QVariant &v) { return WritePlanOrder(row, v); });
    m_linksProxy->setSourceModel(m_links);
    m_countersProxy->setSourceModel(m_counters);
    m_counterServicesProxy->setSourceModel(m_counterServices);
    m_planProxy->setSourceModel(m_plan);
    m_deviceListProxy->setSourceModel(m_deviceList);
}

void frmQueue::SetUpGrids()
{
    ShownColumns shown = DescribeLinksGrid(*m_linksProxy, *m_links, m_rules.configColumns);

    SetUpGrid(m_ui->TDBGridQueue, m_servicesProxy);
    SetUpGrid(m_ui->TDBGridDisplay, m_devicesProxy);
    SetUpGrid(m_ui->TDBGridQD, m_linksProxy);
    ShowColumns(m_ui->TDBGridQD, shown);
    m_ui->TDBGridQD->horizontalHeader()->setStretchLastSection(true);
    SetUpGrid(m_ui->TDBGridDisplay3, m_countersProxy);
    ShowColumns(m_ui->TDBGridDisplay3, DescribeCounterListGrid(*m_countersProxy, *m_counters));
    SetUpGrid(m_ui->TDBQueue3, m_counterServicesProxy);
    ShowColumns(m_ui->TDBQueue3,
                DescribeCounterServicesGrid(*m_counterServicesProxy, *m_counterServices));
    SetUpGrid(m_ui->TDBGridPlan, m_planProxy);
    ShowColumns(m_ui->TDBGridPlan,
                DescribeScanPlanGrid(*m_planProxy, *m_plan, m_rules.configColumns));
    SetUpGrid(m_ui->TDBGridDisplayList, m_deviceListProxy);
    ShowColumns(m_ui->TDBGridDisplayList,
                DescribeDeviceListGrid(*m_deviceListProxy, *m_deviceList));
    // Column 0 holds the place until DescribeDevices sets the real d_Id column on each load.
    m_devicesProxy->SetDragSource(DeviceMimeType(), 0);
    m_ui->TDBGridQD->viewport()->installEventFilter(this);
    m_ui->TDBGridQueue->setToolTip(QStringLiteral("Insert: new service, Delete: remove service"));
    m_ui->TDBGridDisplay->setToolTip(QStringLiteral("Insert: new device, Delete: remove device"));
    // A pointer to the member, not to the model, lets the actions reach the model that LoadQueue
    // or LoadDisplay put in place later.
    AddRowActions(m_ui->TDBGridQueue, &frmQueue::m_services, m_ui->cmdNewService);
    AddRowActions(m_ui->TDBGridDisplay, &frmQueue::m_devices, m_ui->cmdNewDevice);
}

void frmQueue::ConnectControls()
{
    connect(m_ui->TDBGridQueue->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &frmQueue::OnServiceRowChanged);
    connect(m_ui->TDBGridDisplay->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &frmQueue::OnDeviceRowChanged);
    connect(m_ui->TDBGridDisplay3->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &frmQueue::OnCounterRowChanged);
    connect(qApp, &QApplication::focusChanged, this, &frmQueue::OnFocusChanged);
    connect(m_ui->TabStrip1, &QTabWidget::currentChanged, this, &frmQueue::OnTabChanged);
    connect(m_ui->cmdNew, &QPushButton::clicked, this, &frmQueue::AddServiceCounter);
    connect(m_ui->cmdDelete, &QPushButton::clicked, this, &frmQueue::OnRemoveLink);
    connect(m_ui->cmdDelAll, &QPushButton::clicked, this, &frmQueue::OnRemoveAllLinks);
    connect(m_ui->cmdRefresh, &QPushButton::clicked, this, &frmQueue::OnRefresh);
    connect(m_ui->cmdEmpty, &QPushButton::clicked, this, &frmQueue::OnEmpty);
    connect(m_ui->cmdPlan0, &QPushButton::clicked, this, &frmQueue::OnPlanAdd);
    connect(m_ui->cmdPlan1, &QPushButton::clicked, this, &frmQueue::OnPlanRemove);
    connect(m_ui->cmdPlan2, &QPushButton::clicked, this,
            [this] { ReplacePlan(setuptext::kClearPlanQuestion, &ClearScanPlan); });
    connect(m_ui->cmdPlan3, &QPushButton::clicked, this, [this] { ReloadPlan(); });
    connect(m_ui->cmdAuto, &QPushButton::clicked, this, [this] {
        ReplacePlan(setuptext::kBuildAutoQuestion,
                    m_rules.planEveryDevice ? &BuildScanPlanFromDevices : &BuildAutoScanPlan);
    });
    connect(m_ui->cmdRefreshHub, &QPushButton::clicked, this, &frmQueue::OnRefreshHub);
    connect(m_ui->cmdTestConnect, &QPushButton::clicked, this, &frmQueue::OnTestConnect);
    connect(&m_db.Notices(), &ConnectionNotices::Replaced, this, &frmQueue::OnConnectionReplaced);
}

frmQueue::~frmQueue()
{
    // Focus leaves the window's widgets while its base class destroys them: the handler
    // must not run on a window half gone.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    delete m_ui;
}

void frmQueue::SetUpGrid(QTableView *view, GridProxy *proxy)
{
    view->setModel(proxy);
    // A delegate per grid: a view takes the commits of every editor its delegate makes.
    view->setItemDelegate(new GridDelegate(view));
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 8);
    view->horizontalHeader()->setHighlightSections(false);
    // The widths are fitted at each load; a value typed or chosen later (into a grid that
    // started empty, a device's type named "GSM Modem") or the defaults of a new row widen
    // their column, never clipped.
    const auto widen = [view](int first, int last) {
        // sizeHintForColumn is protected in QTableView but public in QAbstractItemView, so it is
        // called through the base pointer.
        const QAbstractItemView *items = view; // where the size hint is public
        for (int column = first; column <= last; ++column) {
            if (!view->isColumnHidden(column) &&
                items->sizeHintForColumn(column) > view->columnWidth(column))
                view->resizeColumnToContents(column);
        }
    };
    // With the view as the connection's context, the connection ends when the view is destroyed.
    connect(proxy, &QAbstractItemModel::dataChanged, view,
            [widen](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                widen(topLeft.column(), bottomRight.column());
            });
    connect(proxy, &QAbstractItemModel::rowsInserted, view,
            [widen, proxy] { widen(0, proxy->columnCount() - 1); });
}

void frmQueue::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored. Only a show by the program reloads, so restoring a window keeps its unwritten
    // edits.
    if (!event->spontaneous())
        Load();
}

void frmQueue::Load()
{
    m_servicesChanged = false;
    // The flag is reset at each load, so at most one read-failure warning appears per load,
    // however many reads fail.
    m_readFailureShown = false;
    LoadQueue();
    LoadDisplay();
    // Row 0 is the row that LoadQueue made current. The name is read through the proxy, as the
    // grid shows it, and the id from the model.
    const QString name =
        m_servicesProxy->index(0, m_services->fieldIndex(Field(col::q_Name))).data().toString();
    const int32_t qId = ValueInt(m_services->Value(0, Field(col::q_Id)), 0);
    // With no services, or an id of 0 or less, the links list is emptied instead of read.
    if (qId > 0 && !name.isEmpty())
        LoadQueueDisplay(name, qId);
    else {
        m_links->Clear();
        m_ui->lblService->clear();
    }
    DB();
    LoadHubCounter();
    if (m_rules.priorityTab)
        LoadDisplay3();
    m_ui->TabStrip1->setCurrentIndex(0);
    LoadDirectionGrid();
}

void frmQueue::ReadFailed()
{
    if (m_readFailureShown)
        return;
    m_readFailureShown = true;
    // The zero-time single shot defers the box to the event loop, so Load and showEvent finish
    // before a modal box opens.
    QTimer::singleShot(0, this, [this] {
        QMessageBox::warning(this, setuptext::kCaption, setuptext::kLoadFailed);
    });
}

void frmQueue::LoadQueue()
{
    SetupTableModel *old = m_services;
    m_services = MakeServicesModel(m_db, this);
    m_servicesProxy->setSourceModel(m_services);
    // The old model is deleted only after the proxy has taken the new one, so the proxy never
    // points at a deleted model.
    delete old;
    const ShownColumns shown = DescribeServices(*m_services);
    // The columns are described on the new model before its rows are read, and they are shown once
    // the rows are in.
    if (!m_services->select())
        ReadFailed();
    ShowColumns(m_ui->TDBGridQueue, shown);
    SelectRow(m_ui->TDBGridQueue, 0);
}

void frmQueue::LoadDisplay()
{
    SetupTableModel *old = m_devices;
    m_devices = MakeDevicesModel(m_db, this);
    m_devicesProxy->setSourceModel(m_devices);
    delete old;
    const ShownColumns shown = DescribeDevices(*m_devices);
    if (!m_devices->select())
        ReadFailed();
    ShowColumns(m_ui->TDBGridDisplay, shown);
    SelectRow(m_ui->TDBGridDisplay, 0);
}

ShownColumns frmQueue::DescribeServices(SetupTableModel &model)
{
    return DescribeServicesGrid(*m_servicesProxy, model, m_options.MultiTicketSeries,
                                m_rules.configColumns);
}

ShownColumns frmQueue::DescribeDevices(SetupTableModel &model)
{
    // Where d_Id sits depends on the model just made, so the drag source column is set again on
    // each load.
    m_devicesProxy->SetDragSource(DeviceMimeType(), model.fieldIndex(Field(col::d_Id)));
    return DescribeDevicesGrid(*m_devicesProxy, model, m_rules.configColumns);
}

void frmQueue::OnConnectionReplaced()
{
    // A hidden window reads its lists afresh when it is shown next.
    if (!isVisible())
        return;
    RemakeShownModel(m_ui->TDBGridQueue, m_servicesProxy, m_services,
                     [this](SetupTableModel &model) { return DescribeServices(model); });
    RemakeShownModel(m_ui->TDBGridDisplay, m_devicesProxy, m_devices,
                     [this](SetupTableModel &model) { return DescribeDevices(model); });
}

void frmQueue::LoadQueueDisplay(const QString &serviceName, int32_t serviceId)
{
    std::vector<QSqlRecord> rows;
    // After a failed read, whatever rows were gathered (possibly none) are still shown.
    if (!ReadServiceLinks(m_db, serviceId, rows))
        ReadFailed();
    m_links->SetRows(std::move(rows));
    m_ui->lblService->setText(serviceName);
}

void frmQueue::LoadDisplay3()
{
    std::vector<QSqlRecord> rows;
    if (!ReadCounterList(m_db, rows))
        ReadFailed();
    m_counters->SetRows(std::move(rows));
    m_ui->TDBGridDisplay3->resizeColumnsToContents();
    SelectRow(m_ui->TDBGridDisplay3, 0);
}

void frmQueue::LoadQueueDisplay3(int32_t counterId)
{
    std::vector<QSqlRecord> rows;
    if (!ReadCounterServices(m_db, counterId, rows))
        ReadFailed();
    m_counterServices->SetRows(std::move(rows));
    m_ui->TDBQueue3->resizeColumnsToContents();
}

void frmQueue::LoadDirectionGrid()
{
    if (m_mainDisplayPage != nullptr)
        m_mainDisplayPage->Reload();
}

void frmQueue::LoadHubCounter()
{
    if (m_hubPage != nullptr)
        m_hubPage->Reload();
}

void frmQueue::SetMainDisplayPage(SetupTabPage *page)
{
    InstallPage(m_ui->mainDisplayLayout, page);
    m_mainDisplayPage = page;
}

void frmQueue::SetHubPage(SetupTabPage *page)
{
    InstallPage(m_ui->hubLayout, page);
    m_hubPage = page;
}

void frmQueue::InstallPage(QBoxLayout *layout, SetupTabPage *page)
{
    // The layout holds a spacer until a page comes, then the page alone.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    layout->addWidget(page);
    NoDefaultButtons(page);
}

void frmQueue::UpdateAll()
{
    // This rereads everything except the services table's own rows, which OnRefresh and OnEmpty
    // read after it. The services row is read first, so the links follow that service.
    const int serviceRow = CurrentRow(m_ui->TDBGridQueue);
    LoadQueueDisplay(m_servicesProxy->index(serviceRow, m_services->fieldIndex(Field(col::q_Name)))
                         .data()
                         .toString(),
                     ValueInt(m_services->Value(serviceRow, Field(col::q_Id)), 0));
    ReloadPlan();
    const int32_t dId =
        ValueInt(m_devices->Value(CurrentRow(m_ui->TDBGridDisplay), Field(col::d_Id)), 0);
    if (!m_devices->select())
        ReadFailed();
    Reselect(m_ui->TDBGridDisplay, m_devices, Field(col::d_Id), dId);
    if (m_rules.priorityTab) {
        const int counterRow = CurrentRow(m_ui->TDBGridDisplay3);
        LoadDisplay3();
        // The clamp keeps the previous row inside the new list: row 5 with 3 counters becomes row
        // 2. With no counters, -1 is passed.
        SelectRow(m_ui->TDBGridDisplay3, std::min(counterRow, m_counters->rowCount() - 1));
    }
    LoadHubCounter();
    LoadDirectionGrid();
}

void frmQueue::Reselect(QTableView *view, SetupTableModel *model, const QString &key, int32_t id)
{
    const int row = model->FindRow(key, id);
    SelectRow(view, row < 0 ? 0 : row);
}

void frmQueue::OnCounterRowChanged(const QModelIndex &current)
{
    // The value is read before the index is checked; for an invalid index, the null value or the
    // invalid check sends the code to Clear.
    const QVariant dId = m_counters->Value(current.row(), Field(col::d_Id));
    if (current.isValid() && !dId.isNull())
        LoadQueueDisplay3(ValueInt(dId, 0));
    else
        m_counterServices->Clear();
}

void frmQueue::OnTabChanged(int index)
{
    // Pending grid edits are written before any list is read again, so that a reload does not
    // overwrite them.
    CommitPending();
    // The lists of a tab are read again when it comes to the front, so that devices added
    // on the first tab are there to choose.
    const QWidget *tab = m_ui->TabStrip1->widget(index);
    if (tab == m_ui->tabPriority) {
        const int row = CurrentRow(m_ui->TDBGridDisplay3);
        LoadDisplay3();
        SelectRow(m_ui->TDBGridDisplay3, std::min(row, m_counters->rowCount() - 1));
    } else if (tab == m_ui->tabPlan) {
        ReloadPlan();
    } else if (tab == m_ui->tabMainDisplay) {
        LoadDirectionGrid();
    }
}

void frmQueue::OnRefresh()
{
    CommitPending();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    UpdateAll();
    // The current service's id is taken after UpdateAll and before the rows are read again, so the
    // same service becomes current once more, or row 0 if it is gone.
    const int32_t qId =
        ValueInt(m_services->Value(CurrentRow(m_ui->TDBGridQueue), Field(col::q_Id)), 0);
    if (!m_services->select())
        ReadFailed();
    Reselect(m_ui->TDBGridQueue, m_services, Field(col::q_Id), qId);
    // Either handler may be unset, and an empty std::function is skipped.
    if (m_reloadTables)
        m_reloadTables();
    QApplication::restoreOverrideCursor();
}

void frmQueue::OnRefreshHub()
{
    LoadHubCounter();
    if (m_reloadHubs)
        m_reloadHubs();
}

void frmQueue::SetRefreshHandlers(std::function<void()> tables, std::function<void()> hubs)
{
    m_reloadTables = std::move(tables);
    m_reloadHubs = std::move(hubs);
}

void frmQueue::OnEmpty()
{
    CommitPending();
    // Any answer other than Yes, including Esc, leaves the database as it is.
    if (QMessageBox::critical(this, setuptext::kCaption, setuptext::kEmptyQuestion,
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    if (!EmptyDatabase(m_db))
        QMessageBox::critical(this, setuptext::kCaption, setuptext::kEmptyFailed);
    // The lists are read again even after a failed emptying, so the grids show what the database
    // now holds.
    UpdateAll();
    if (!m_services->select())
        ReadFailed();
    SelectRow(m_ui->TDBGridQueue, 0);
    // With the services list empty, there is no current service whose links could be read.
    if (m_services->rowCount() == 0) {
        m_links->Clear();
        m_ui->lblService->clear();
    }
}

void frmQueue::done(int result)
{
    // Every way of closing goes through done. Edits that cannot be written are reverted, so no
    // half-written rows stay in the models, and the window closes either way.
    if (!CommitPending()) {
        m_services->RevertAllRows();
        m_devices->RevertAllRows();
    }
    // Written service rows take effect only after a restart, so the warning appears once per
    // close.
    if (m_servicesChanged)
        QMessageBox::warning(this, setuptext::kCaption, setuptext::kRestart);
    QDialog::done(result);
}

} // namespace hall
