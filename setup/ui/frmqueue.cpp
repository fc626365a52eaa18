// The queue configuration window: loading, the services and devices grids with their row
// writes, the change flags, refresh, empty and closing.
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

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QSqlError>
#include <QTimer>

namespace hall {

namespace {

bool Inside(const QWidget *widget, const QWidget *area)
{
    return widget != nullptr && (widget == area || area->isAncestorOf(widget));
}

// No button of the window answers Enter: a dialog presses its default button (or a button
// that had the focus once) on an Enter that a grid passes on, whether the grid was editing
// a cell or not, and "&Add" would link whatever devices grid row is current.
void NoDefaultButtons(QWidget *area)
{
    for (QPushButton *button : area->findChildren<QPushButton *>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

} // namespace

QString frmQueue::DeviceMimeType()
{
    return QStringLiteral("application/x-hall-display-id");
}

frmQueue::frmQueue(Database &db, const UniVniTable &uniVni, const SystemOptions &options,
                   QWidget *parent, QueueWindowRules rules)
    : QDialog(parent), m_ui(new Ui::frmQueue), m_rules(rules), m_db(db), m_uniVni(uniVni),
      m_options(options)
{
    m_ui->setupUi(this);
    if (!m_rules.priorityTab)
        m_ui->TabStrip1->removeTab(m_ui->TabStrip1->indexOf(m_ui->tabPriority));
    // Shown once a program installs its device test.
    m_ui->txtLog1->hide();
    m_ui->cmdTestConnect->hide();
    m_ui->txtLog1->viewport()->installEventFilter(this);
    m_servicesProxy = new GridProxy(uniVni, this);
    m_devicesProxy = new GridProxy(uniVni, this);
    m_linksProxy = new GridProxy(uniVni, this);
    m_countersProxy = new GridProxy(uniVni, this);
    m_counterServicesProxy = new GridProxy(uniVni, this);
    m_planProxy = new GridProxy(uniVni, this);
    m_deviceListProxy = new GridProxy(uniVni, this);

    m_links = MakeLinksModel(this);
    m_counters = MakeCounterListModel(this);
    m_counterServices = MakeCounterServicesModel(this);
    m_plan = MakeScanPlanModel(this);
    m_deviceList = MakeDeviceListModel(this);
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
    m_devicesProxy->SetDragSource(DeviceMimeType(), 0);
    m_ui->TDBGridQD->viewport()->installEventFilter(this);
    m_ui->TDBGridQueue->setToolTip(QStringLiteral("Insert: new service, Delete: remove service"));
    m_ui->TDBGridDisplay->setToolTip(QStringLiteral("Insert: new device, Delete: remove device"));
    AddRowActions(m_ui->TDBGridQueue, &frmQueue::m_services, m_ui->cmdNewService);
    AddRowActions(m_ui->TDBGridDisplay, &frmQueue::m_devices, m_ui->cmdNewDevice);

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
    NoDefaultButtons(this);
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
        const QAbstractItemView *items = view; // where the size hint is public
        for (int column = first; column <= last; ++column) {
            if (!view->isColumnHidden(column) &&
                items->sizeHintForColumn(column) > view->columnWidth(column))
                view->resizeColumnToContents(column);
        }
    };
    connect(proxy, &QAbstractItemModel::dataChanged, view,
            [widen](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                widen(topLeft.column(), bottomRight.column());
            });
    connect(proxy, &QAbstractItemModel::rowsInserted, view,
            [widen, proxy] { widen(0, proxy->columnCount() - 1); });
}

void frmQueue::AddRowActions(QTableView *view, SetupTableModel *frmQueue::*model,
                             QPushButton *newButton)
{
    auto *newRow = new QAction(QStringLiteral("New row"), view);
    newRow->setShortcut(QKeySequence(Qt::Key_Insert));
    newRow->setShortcutContext(Qt::WidgetShortcut);
    connect(newRow, &QAction::triggered, this, [this, view, model] { NewRow(view, this->*model); });
    connect(newButton, &QPushButton::clicked, newRow, &QAction::trigger);
    auto *deleteRow = new QAction(QStringLiteral("Delete row"), view);
    deleteRow->setShortcut(QKeySequence(Qt::Key_Delete));
    deleteRow->setShortcutContext(Qt::WidgetShortcut);
    connect(deleteRow, &QAction::triggered, this,
            [this, view, model] { DeleteRow(view, this->*model); });
    auto *undo = new QAction(QStringLiteral("Undo changes of the row"), view);
    undo->setShortcut(QKeySequence::Undo);
    undo->setShortcutContext(Qt::WidgetShortcut);
    connect(undo, &QAction::triggered, this, [this, model] { RevertRows(this->*model); });
    view->addActions({newRow, deleteRow, undo});
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void frmQueue::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        Load();
}

void frmQueue::Load()
{
    m_servicesChanged = false;
    m_readFailureShown = false;
    LoadQueue();
    LoadDisplay();
    const QString name =
        m_servicesProxy->index(0, m_services->fieldIndex(Field(col::q_Name))).data().toString();
    const int32_t qId = ValueInt(m_services->Value(0, Field(col::q_Id)), 0);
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
    QTimer::singleShot(0, this, [this] {
        QMessageBox::warning(this, setuptext::kCaption, setuptext::kLoadFailed);
    });
}

void frmQueue::LoadQueue()
{
    SetupTableModel *old = m_services;
    m_services = MakeServicesModel(m_db, this);
    m_servicesProxy->setSourceModel(m_services);
    delete old;
    const ShownColumns shown = DescribeServicesGrid(
        *m_servicesProxy, *m_services, m_options.MultiTicketSeries, m_rules.configColumns);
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
    const ShownColumns shown =
        DescribeDevicesGrid(*m_devicesProxy, *m_devices, m_rules.configColumns);
    m_devicesProxy->SetDragSource(DeviceMimeType(), m_devices->fieldIndex(Field(col::d_Id)));
    if (!m_devices->select())
        ReadFailed();
    ShowColumns(m_ui->TDBGridDisplay, shown);
    SelectRow(m_ui->TDBGridDisplay, 0);
}

void frmQueue::LoadQueueDisplay(const QString &serviceName, int32_t serviceId)
{
    std::vector<QSqlRecord> rows;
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

bool frmQueue::SubmitRows(QTableView *view, SetupTableModel *model, const QString &key,
                          bool &written)
{
    written = false;
    if (m_submitting || model == nullptr)
        return true;
    model->RevertUntouchedNewRows();
    if (!model->isDirty())
        return true;
    m_submitting = true;
    const int32_t current = ValueInt(model->Value(CurrentRow(view), key), 0);
    const bool ok = model->submitAll();
    m_submitting = false;
    if (!ok) {
        QMessageBox::warning(this, setuptext::kCaption, model->lastError().text());
        return false;
    }
    written = true;
    Reselect(view, model, key, current);
    return true;
}

bool frmQueue::SubmitServices()
{
    bool written = false;
    const bool ok = SubmitRows(m_ui->TDBGridQueue, m_services, Field(col::q_Id), written);
    if (written) {
        m_servicesChanged = true;
        m_configChanged = true;
    }
    return ok;
}

bool frmQueue::SubmitDevices()
{
    bool written = false;
    const bool ok = SubmitRows(m_ui->TDBGridDisplay, m_devices, Field(col::d_Id), written);
    if (written)
        m_configChanged = true;
    return ok;
}

bool frmQueue::CommitPending()
{
    // An open editor gives its text to the model first.
    for (QTableView *view : {m_ui->TDBGridQueue, m_ui->TDBGridDisplay}) {
        if (QWidget *editor = view->indexWidget(view->currentIndex()))
            emit view->itemDelegate()->commitData(editor);
    }
    const bool services = SubmitServices();
    const bool devices = SubmitDevices();
    return services && devices;
}

void frmQueue::OnServiceRowChanged(const QModelIndex &current, const QModelIndex &previous)
{
    if (m_submitting || !current.isValid())
        return;
    if (previous.isValid() && RowDirty(*m_services, previous.row())) {
        const int32_t target = ValueInt(m_services->Value(current.row(), Field(col::q_Id)), 0);
        // Writing reads the rows again; making the target row current once more runs this
        // handler again for it.
        if (SubmitServices())
            Reselect(m_ui->TDBGridQueue, m_services, Field(col::q_Id), target);
        return;
    }
    LoadQueueDisplay(
        current.siblingAtColumn(m_services->fieldIndex(Field(col::q_Name))).data().toString(),
        ValueInt(m_services->Value(current.row(), Field(col::q_Id)), 0));
}

void frmQueue::OnDeviceRowChanged(const QModelIndex &current, const QModelIndex &previous)
{
    if (m_submitting || !current.isValid() || !previous.isValid() ||
        !RowDirty(*m_devices, previous.row()))
        return;
    const int32_t target = ValueInt(m_devices->Value(current.row(), Field(col::d_Id)), 0);
    if (SubmitDevices())
        Reselect(m_ui->TDBGridDisplay, m_devices, Field(col::d_Id), target);
}

void frmQueue::OnCounterRowChanged(const QModelIndex &current)
{
    const QVariant dId = m_counters->Value(current.row(), Field(col::d_Id));
    if (current.isValid() && !dId.isNull())
        LoadQueueDisplay3(ValueInt(dId, 0));
    else
        m_counterServices->Clear();
}

void frmQueue::OnFocusChanged(QWidget *old, QWidget *now)
{
    // Leaving a grid writes its pending row, as moving to another row does; later, so that
    // a closing editor has given its text first. Not when the focus is back in the grid by
    // then: a button under it that adds a row takes the focus and gives it back to the new
    // row's editor, and that row, untouched yet, would be dropped.
    for (QTableView *view : {m_ui->TDBGridQueue, m_ui->TDBGridDisplay}) {
        if (Inside(old, view) && now != nullptr && !Inside(now, view) && isAncestorOf(now)) {
            QTimer::singleShot(0, this, [this, view] {
                if (Inside(QApplication::focusWidget(), view))
                    return;
                if (view == m_ui->TDBGridQueue)
                    SubmitServices();
                else
                    SubmitDevices();
            });
        }
    }
}

void frmQueue::OnTabChanged(int index)
{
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

void frmQueue::NewRow(QTableView *view, SetupTableModel *model)
{
    if (!CommitPending())
        return;
    const int row = model->rowCount();
    if (!model->insertRow(row))
        return;
    SelectRow(view, row);
    // The editor opens on the first column the user may type into, in the order shown.
    const QHeaderView *header = view->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        const QModelIndex index = view->model()->index(row, column);
        if (!header->isSectionHidden(column) && (index.flags() & Qt::ItemIsEditable)) {
            view->setFocus();
            view->setCurrentIndex(index);
            view->edit(index);
            return;
        }
    }
}

void frmQueue::RevertRows(SetupTableModel *model)
{
    model->RevertAllRows();
}

void frmQueue::DeleteRow(QTableView *view, SetupTableModel *model)
{
    const int row = CurrentRow(view);
    if (row < 0)
        return;
    const bool services = model == m_services;
    const QString keyField = services ? Field(col::q_Id) : Field(col::d_Id);
    const QVariant key = model->Value(row, keyField);
    if (key.isNull()) { // a new row not yet written
        model->revertRow(row);
        return;
    }
    if (!CommitPending())
        return;
    if (QMessageBox::warning(this, setuptext::kCaption, setuptext::kDeleteQuestion,
                             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    const int32_t id = ValueInt(key, 0);
    if (!(services ? DeleteService(m_db, id) : DeleteDevice(m_db, id))) {
        QMessageBox::critical(this, setuptext::kCaption, setuptext::kDeleteFailed);
        return;
    }
    m_configChanged = true;
    if (services) {
        m_servicesChanged = true;
        if (!m_services->select())
            ReadFailed();
        SelectRow(view, std::min(row, m_services->rowCount() - 1));
        if (m_services->rowCount() == 0) {
            m_links->Clear();
            m_ui->lblService->clear();
        }
    } else {
        if (!m_devices->select())
            ReadFailed();
        SelectRow(view, std::min(row, m_devices->rowCount() - 1));
        UpdateAll();
    }
}

void frmQueue::OnRefresh()
{
    CommitPending();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    UpdateAll();
    const int32_t qId =
        ValueInt(m_services->Value(CurrentRow(m_ui->TDBGridQueue), Field(col::q_Id)), 0);
    if (!m_services->select())
        ReadFailed();
    Reselect(m_ui->TDBGridQueue, m_services, Field(col::q_Id), qId);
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
    if (QMessageBox::critical(this, setuptext::kCaption, setuptext::kEmptyQuestion,
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    if (!EmptyDatabase(m_db))
        QMessageBox::critical(this, setuptext::kCaption, setuptext::kEmptyFailed);
    UpdateAll();
    if (!m_services->select())
        ReadFailed();
    SelectRow(m_ui->TDBGridQueue, 0);
    if (m_services->rowCount() == 0) {
        m_links->Clear();
        m_ui->lblService->clear();
    }
}

void frmQueue::done(int result)
{
    if (!CommitPending()) {
        m_services->RevertAllRows();
        m_devices->RevertAllRows();
    }
    if (m_servicesChanged)
        QMessageBox::warning(this, setuptext::kCaption, setuptext::kRestart);
    QDialog::done(result);
}

} // namespace hall
