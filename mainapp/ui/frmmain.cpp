// The main window: its load, controls, views, timers and tray icon. The menu commands are
// in frmmainmenus.cpp.
#include "mainapp/ui/frmmain.h"

#include "ui_frmmain.h"

#include "engine/bus/bus.h"
#include "engine/bus/busport.h"
#include "engine/bus/commsettings.h"
#include "engine/db/database.h"
#include "engine/db/halllookups.h"
#include "engine/db/loaders.h"
#include "engine/db/servicelinks.h"
#include "engine/journal/pendingwork.h"
#include "engine/qman/counterdisplay.h"
#include "engine/qman/engine.h"
#include "engine/queue/halltables.h"
#include "engine/queue/runstate.h"
#include "engine/shared/clock.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/ui/frmsystray.h"
#include "engine/shared/ui/mainwindowtray.h"
#include "engine/ui/devicetestwindows.h"
#include "engine/vni/univni.h"
#include "mainapp/mainwindowrules.h"
#include "mainapp/statusgrids.h"
#include "mainapp/ui/objectmapview.h"
#include "mainapp/ui/setasidepanel.h"
#include "mainapp/ui/statusgridmodels.h"
#include "mainapp/ui/unitpictures.h"
#include "setup/configreload.h"
#include "setup/ui/maintenancebox.h"
#include "setup/ui/portchoice.h"
#include "ticket/ui/frmrptreview.h"
#include "ticket/ui/frmstatisticsql.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QUrl>

#include <algorithm>
#include <chrono>

namespace hall {

namespace {

// Timer2's interval in each view: the object map blinks, the grids are read again.
constexpr std::chrono::milliseconds kMapRefresh{250};
// Timer2's interval in the Status view.
constexpr std::chrono::milliseconds kGridRefresh{3000};
// Timer2's interval in the Management view.
constexpr std::chrono::milliseconds kLinkGridRefresh{5000};
// How long a balloon stays; OnTrayMouseDown passes it as 30000 milliseconds.
constexpr std::chrono::milliseconds kBalloonTimeout{30000};
// The least width of each of the four connection panels.
constexpr int kPanelWidth = 110;
// Extra room added to the time panel's measured text.
constexpr int kPanelPadding = 8;

// Each tab's data holds one of these keys, and m_viewKey is compared with them as exact text; a
// key that matches none hides all three views.
const QString kViewSystem = QStringLiteral("system");
const QString kViewQueue = QStringLiteral("queue");
const QString kViewCounter = QStringLiteral("Counter");
// The Start button's colours: red while stopped, green while started.
const QString kStoppedStyle = QStringLiteral("background-color: rgb(208, 63, 63); color: white; "
                                             "font-weight: bold;");
const QString kStartedStyle = QStringLiteral("background-color: rgb(63, 160, 63); color: white; "
                                             "font-weight: bold;");

// The maker's web page, a text of the build (HALL_MAKER_WEB_ADDRESS); none: the tray's
// entry is greyed.
const QString kMakerWebAddress = QStringLiteral(HALL_MAKER_WEB_ADDRESS);

} // namespace

// Order matters here: setupUi comes before anything touching m_ui, and the set-aside panel exists
// before the pending-work hook that refreshes it. The view starts on System, matching Timer2's map
// interval. The timer is not started here; ticking chkStatus starts it.
frmMain::frmMain(const MainWindowParts &parts, QWidget *parent)
    : QMainWindow(parent), m_ui(new Ui::frmMain), m_parts(parts)
{
    AddLog("---Start load frMain");
    m_ui->setupUi(this);
    // Entries that are never chosen in this program.
    m_ui->mnRestore->setEnabled(false);
    m_ui->mnUser->setVisible(false);
    m_ui->mnChat->setEnabled(false);
    m_ui->mnWeb->setVisible(false);
    // The button opens in the stopped colours; ShowQueueState sets the text and colours later.
    m_ui->cmdStart->setStyleSheet(kStoppedStyle);

    AddLog("----- Init picObjs & lblInfo..");
    // The map is parented to the views widget and put first in its layout.
    m_map =
        new ObjectMapWidget(m_parts.engine.tables, m_parts.engine.bus, m_parts.uniVni, m_ui->views);
    m_map->setObjectName(QStringLiteral("Picture1"));
    m_ui->viewsLayout->insertWidget(0, m_map);
    connect(m_map, &ObjectMapWidget::PcPressed, this, &frmMain::OnPcPressed);
    // The map's "Form" opens the designer without the password.
    connect(m_map, &ObjectMapWidget::FormClicked, this, &frmMain::ShowTicketDesigner);
    AddLog("----- Init lnTrucks..");
    AddLog("----- Init Scrolling..");

    AddLog("----- Init COM..");
    // Panels made here are filled later by SetCommStatus; ShowStoreStatus makes its own panel on
    // this first call.
    MakeStatusPanels();
    ShowStoreStatus();
    m_setAsidePanel = new SetAsidePanel(m_parts.engine.db.Pending(), this);
    m_ui->StatusBar->addPermanentWidget(m_setAsidePanel);
    // Fills the port and speed boxes from the comm settings.
    FillPortLists(m_ui->cboModems, m_ui->cboBaud, m_parts.comm);

    MakeViews();

    // Opened by Command1 and by Shift or Ctrl clicks on the map.
    m_deviceTest =
        std::make_unique<DeviceTestWindows>(m_parts.engine, m_parts.comm, m_parts.uniVni, this);
    m_timer2.setInterval(kMapRefresh);
    ConnectControls();
    ConnectMenus();

    AddLog("----- Init Menu status..");
    // The menus follow whether the queue already runs.
    SetMenuStatus(m_parts.engine.run.QueueStarted);
    AddLog("----- Load Systray..");
    LoadSysTray();

    connect(&m_parts.engine.seams.tablesRebuilt, &TablesRebuiltHook::Rebuilt, this,
            &frmMain::OnTablesRebuilt);
    // The pending work's hook and the bus's traffic view may be called after the window is
    // gone: each holds a guarded pointer.
    QPointer<frmMain> self(this);
    // Each change to the pending work refreshes the store panel and the set-aside panel. The
    // destructor clears this hook again.
    m_parts.engine.db.Pending().SetChangedHook([self] {
        if (!self)
            return;
        self->ShowStoreStatus();
        self->m_setAsidePanel->Refresh();
    });
    // Raw bus traffic goes into txtLog1 through AddLog1.
    m_parts.engine.bus.SetRawTrafficView([self](const QByteArray &bytes) {
        if (self)
            self->AddLog1(bytes);
    });
    // Tab 0 became current in MakeViews before currentChanged was connected, so OnTabChanged never
    // ran for it; the key is set here to match.
    m_viewKey = kViewSystem;
    AddLog("----- Load Done.");
}

// The status bar's panels: the port, its speed, the link and the time connected.
void frmMain::MakeStatusPanels()
{
    m_portPanel = new QLabel(this);
    m_speedPanel = new QLabel(this);
    m_linkPanel = new QLabel(this);
    m_timePanel = new QLabel(this);
    m_portPanel->setObjectName(QStringLiteral("CommStatus"));
    m_speedPanel->setObjectName(QStringLiteral("Baudrate"));
    m_linkPanel->setObjectName(QStringLiteral("Connected"));
    m_timePanel->setObjectName(QStringLiteral("TimeConnect"));
    // Each panel is framed, at least kPanelWidth wide, and added to the status bar in this order,
    // which is also StatusText's index order.
    for (QLabel *panel : {m_portPanel, m_speedPanel, m_linkPanel, m_timePanel}) {
        panel->setMinimumWidth(kPanelWidth);
        panel->setFrameShape(QFrame::StyledPanel);
        m_ui->StatusBar->addWidget(panel);
    }
    // The time connected in full: "yyyy-MM-dd HH:mm:ss" and the panel's frame.
    m_timePanel->setMinimumWidth(std::max(
        kPanelWidth,
        m_timePanel->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) +
            2 * m_timePanel->frameWidth() + kPanelPadding));
    // The link panel starts showing "not connected" until SetCommStatus.
    m_linkPanel->setPixmap(LinkPixmap(false));
}

// The tabs under the map and the grids of the status and management views.
void frmMain::MakeViews()
{
    // Each tab's index is paired with its view key; OnTabChanged reads the key back from the tab
    // data.
    m_ui->TabStrip1->addTab(QStringLiteral("System"));
    m_ui->TabStrip1->setTabData(0, kViewSystem);
    m_ui->TabStrip1->addTab(QStringLiteral("Status"));
    m_ui->TabStrip1->setTabData(1, kViewQueue);
    m_ui->TabStrip1->addTab(QStringLiteral("Management"));
    m_ui->TabStrip1->setTabData(2, kViewCounter);
    m_ui->TabStrip1->setExpanding(false);

    // The queue and counter grids get their column lists; the link grid gets its columns from each
    // SetGrid.
    m_queueGrid = new StatusGridModel(QueueGridColumns(), this);
    m_counterGrid = new StatusGridModel(CounterGridColumns(), this);
    m_linkGrid = new LinkGridModel(this);
    m_ui->TDBGrid1->setModel(m_queueGrid);
    m_ui->TDBGrid2->setModel(m_counterGrid);
    m_ui->TDBGrid3->setModel(m_linkGrid);
    // All three grids are read-only and take no selection.
    for (QTableView *grid : {m_ui->TDBGrid1, m_ui->TDBGrid2, m_ui->TDBGrid3}) {
        grid->setSelectionMode(QAbstractItemView::NoSelection);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    SizeGridColumns(m_ui->TDBGrid1, m_queueGrid->Columns());
    SizeGridColumns(m_ui->TDBGrid2, m_counterGrid->Columns());
    // Only the map shows at first; the progress frame stays hidden until presetGauge.
    m_ui->Frame2->hide();
    m_ui->Frame3->hide();
    m_ui->fraMess->hide();
}

frmMain::~frmMain()
{
    // The statistics window and its report window work on m_env (a connection in it, row
    // sets a print may still read on its worker): they go before the members do, not
    // with the child widgets after them.
    delete m_report;
    // The bus and the pending work could still call into this window; their callbacks are cleared
    // before it goes.
    m_parts.engine.bus.SetRawTrafficView({});
    m_parts.engine.db.Pending().SetChangedHook({});
    RemoveSysTray();
    // m_ui is a plain pointer, so it is deleted here.
    delete m_ui;
}

// The text is chosen in three cases. When stalled, the text counts the pending work. When neither
// stalled nor late, the count is 0, so only in-memory or journal-full news can show. When late but
// not stalled, StoreLateText gets the count and the oldest wait in milliseconds.
void frmMain::ShowStoreStatus()
{
    const PendingWork &pending = m_parts.engine.db.Pending();
    // Work on its way to the database is no news; work the database does not take, or
    // takes late, is.
    // A rule's words say what it refuses ("every new ticket", "the calls"): the store's own.
    const QString reason = QString::fromUtf8(pending.StallReason());
    const QString text =
        pending.Stalled() || !pending.Late()
            ? StoreStatusText(pending.Stalled() ? pending.Count() : 0, pending.InMemoryOnly(),
                              pending.JournalFull(), reason)
            : StoreLateText(
                  pending.Count(),
                  qint64(std::chrono::duration_cast<std::chrono::milliseconds>(pending.OldestWait())
                             .count()));
    // The panel is made once, on the first call from the constructor, and reused after that.
    if (!m_storePanel) {
        m_storePanel = new QLabel(this);
        m_storePanel->setObjectName(QStringLiteral("DbStatus"));
        m_storePanel->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0); font-weight: bold;"));
        // Its longest words are wider than what a 1024-pixel screen leaves beside the other
        // panels: the panel gives way (its count always shows) rather than widen the window
        // past the screen, and its tooltip holds the whole text.
        m_storePanel->setMinimumWidth(
            m_storePanel->fontMetrics().horizontalAdvance(StoreStatusText(99999, false)));
        m_ui->StatusBar->addPermanentWidget(m_storePanel);
    }
    m_storePanel->setText(text);
    m_storePanel->setToolTip(text);
    // An empty text hides the panel altogether.
    m_storePanel->setVisible(!text.isEmpty());
}

ObjectMapView *frmMain::ObjectMap()
{
    return m_map;
}

void frmMain::SetupObjectPictures()
{
    m_map->SetupObjectPictures();
}

void frmMain::ConnectControls()
{
    connect(m_ui->cmdStart, &QPushButton::clicked, this, &frmMain::OnStartClicked);
    // The chosen port and speed are handed to ApplyPortChoice with the comm, corsys, port and host
    // status.
    connect(m_ui->cmdOK, &QPushButton::clicked, this, [this] {
        ApplyPortChoice(
            this, m_ui->cboModems, m_ui->cboBaud,
            PortTarget{m_parts.comm, m_parts.corsys, m_parts.port, m_parts.host.CommStatus()});
    });
    // "&Close" leaves the window to the tray icon; without a notification area nothing could
    // bring a hidden window back, so it only minimises.
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, [this] {
        if (frmSysTray::Available())
            hide();
        else
            showMinimized();
    });
    connect(m_ui->TabStrip1, &QTabBar::currentChanged, this, &frmMain::OnTabChanged);
    // While the box is unticked, no view is refreshed on a timer, whatever the view.
    connect(m_ui->chkStatus, &QCheckBox::toggled, this, [this](bool ticked) {
        if (ticked)
            m_timer2.start();
        else
            m_timer2.stop();
    });
    connect(&m_timer2, &QTimer::timeout, this, &frmMain::OnTimer2);
    // The System view has no grid, so the button does nothing there.
    connect(m_ui->cmdRefreshQ, &QPushButton::clicked, this, [this] {
        if (m_viewKey != kViewSystem)
            RefreshView();
    });
    connect(m_ui->cmdAply, &QPushButton::clicked, this, &frmMain::OnApplyClicked);
    connect(m_ui->Command1, &QPushButton::clicked, this, [this] {
        if (m_deviceTest)
            m_deviceTest->ShowTestWindow();
    });
    // The units' initialisation looks at the flag between its units.
    connect(m_ui->cmdMsgCancel, &QPushButton::clicked, this,
            [this] { m_parts.engine.run.InitCancelled = true; });
    // Lets eventFilter catch double-clicks on the log.
    m_ui->txtLog1->viewport()->installEventFilter(this);
}

void frmMain::SetCommStatus(const QByteArray &portName, const QByteArray &speed, bool connected)
{
    // An empty port name or speed keeps the panel's earlier text.
    if (!portName.isEmpty())
        m_portPanel->setText(QString::fromLocal8Bit(portName));
    if (!speed.isEmpty())
        m_speedPanel->setText(QString::fromLatin1(speed));
    m_linked = connected;
    m_linkPanel->setPixmap(LinkPixmap(connected));
    m_linkPanel->setToolTip(connected ? QStringLiteral("Connected")
                                      : QStringLiteral("Not connected"));
    // The time panel shows the moment the link was reported, not a running clock; it is cleared
    // when disconnected.
    m_timePanel->setText(
        connected ? m_parts.engine.clock.Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                  : QString());
}

void frmMain::presetGauge(int16_t first, int16_t last)
{
    // The top of the range is at least first + 1, so the bar never gets an empty range. For
    // example, first 5 and last 5 give the range 5 to 6.
    m_ui->ProgressBar1->setRange(first, std::max<int>(last, first + 1));
    m_ui->ProgressBar1->setValue(first);
    m_ui->fraMess->show();
}

void frmMain::UpdateGauge(int16_t position)
{
    m_ui->ProgressBar1->setValue(position);
}

void frmMain::closeGauge()
{
    // Reset to the start before hiding, so the next presetGauge shows no old position.
    m_ui->ProgressBar1->setValue(m_ui->ProgressBar1->minimum());
    m_ui->fraMess->hide();
}

bool frmMain::ProgressShown() const
{
    // isHidden is true only when the frame itself was hidden, so this stays true while the window
    // sits in the tray.
    return !m_ui->fraMess->isHidden();
}

void frmMain::ShowQueueState(bool started)
{
    m_ui->cmdStart->setText(started ? QStringLiteral("STOP") : QStringLiteral("START"));
    m_ui->cmdStart->setStyleSheet(started ? kStartedStyle : kStoppedStyle);
    SetMenuStatus(started);
}

// Restore and SetWeight stay disabled in both states. InitHub depends only on whether a hub on the
// bus is loaded.
void frmMain::SetMenuStatus(bool started)
{
    // While the queue runs the main loop polls: every command that talks to the units, and
    // every configuration editor, waits until it is stopped.
    m_ui->mnSetup->menuAction()->setEnabled(!started);
    m_ui->mnDBmaintenance->setEnabled(!started);
    m_ui->mnRestore->setEnabled(false);
    m_ui->mnSetWeight->setEnabled(false);
    m_ui->mnInitHub->setEnabled(HubOnBusLoaded(m_parts.engine.tables));
}

void frmMain::OnStartClicked()
{
    // Toggles the state: the host is told first, then the button and menus follow.
    const bool started = !m_parts.engine.run.QueueStarted;
    m_parts.host.SetQueueStarted(started);
    ShowQueueState(started);
}

void frmMain::Timer1Tick()
{
    m_map->Timer1Tick();
}

void frmMain::AddLog1(const QByteArray &bytes)
{
    // The whole log text is rebuilt through AddLog1Text on each call.
    m_ui->txtLog1->setPlainText(AddLog1Text(m_ui->txtLog1->toPlainText(), bytes));
}

void frmMain::ShowStartWait(const QString &text)
{
    // An empty text removes the wait message.
    if (text.isEmpty())
        m_ui->StatusBar->clearMessage();
    else
        m_ui->StatusBar->showMessage(text);
}

QString frmMain::StatusMessage() const
{
    return m_ui->StatusBar->currentMessage();
}

QString frmMain::StatusText(int panel) const
{
    const QLabel *panels[] = {m_portPanel, m_speedPanel, m_linkPanel, m_timePanel};
    // Index 0 is the port, 1 the speed, 2 the link and 3 the time; any other index gives an empty
    // string.
    return panel >= 0 && panel < 4 ? panels[panel]->text() : QString();
}

void frmMain::OnTabChanged(int tab)
{
    // Each view is shown only when its key matches. A grid view is refreshed at once, while the
    // map waits for Timer2. Changing the interval does not start the timer.
    m_viewKey = m_ui->TabStrip1->tabData(tab).toString();
    m_map->setVisible(m_viewKey == kViewSystem);
    m_ui->Frame2->setVisible(m_viewKey == kViewQueue);
    m_ui->Frame3->setVisible(m_viewKey == kViewCounter);
    if (m_viewKey == kViewSystem) {
        m_timer2.setInterval(kMapRefresh);
    } else if (m_viewKey == kViewQueue) {
        m_timer2.setInterval(kGridRefresh);
        RefreshView();
    } else if (m_viewKey == kViewCounter) {
        m_timer2.setInterval(kLinkGridRefresh);
        RefreshView();
    }
}

void frmMain::OnTimer2()
{
    // In the System view the objects are refreshed; any other view goes through RefreshView.
    if (m_viewKey == kViewSystem)
        RefreshObjectsView(m_parts.engine);
    else
        RefreshView();
}

void frmMain::RefreshView()
{
    if (m_viewKey == kViewQueue)
        RefreshStatusGrids();
    else if (m_viewKey == kViewCounter)
        FillServiceCounterGrid();
}

void frmMain::RefreshStatusGrids()
{
    const HallTables &tables = m_parts.engine.tables;
    const auto toUnicode = [this](const QByteArray &vni) {
        return VniToUnicode(m_parts.uniVni, vni);
    };
    // Both status grids are rebuilt each time. Each one's row height comes from its tallest row's
    // line count.
    m_queueGrid->SetRows(QueueStatusRows(tables, toUnicode, [this](int32_t qId) {
        return ServiceDisplaysOf(m_parts.engine.lookups, qId);
    }));
    SizeGridRows(m_ui->TDBGrid1, m_queueGrid->MaxLines());
    m_counterGrid->SetRows(CounterStatusRows(tables, toUnicode));
    SizeGridRows(m_ui->TDBGrid2, m_counterGrid->MaxLines());
}

void frmMain::FillServiceCounterGrid()
{
    // Each call replaces the grid with the links in the tables, ticks not yet applied included.
    m_linkGrid->SetGrid(ServiceCounterLinks(m_parts.engine.tables, [this](const QByteArray &vni) {
        return VniToUnicode(m_parts.uniVni, vni);
    }));
    // The first column holds service names; each other column is one object of the grid.
    std::vector<StatusGridColumn> columns{{QString(), kLinkNameTwips}};
    for (int c = 1; c < m_linkGrid->columnCount(); ++c)
        columns.push_back({QString(), kLinkColumnTwips});
    SizeGridColumns(m_ui->TDBGrid3, columns);
    SizeGridRows(m_ui->TDBGrid3, 1);
}

void frmMain::InitStatusGrids()
{
    // The old rows are emptied first, so a view that is not current shows nothing until it is
    // refreshed.
    m_queueGrid->SetRows({});
    m_counterGrid->SetRows({});
    m_linkGrid->SetGrid({});
    RefreshView();
}

void frmMain::OnApplyClicked()
{
    // Nothing happens before the link grid has been filled.
    if (!m_linkGrid->Filled())
        return;
    if (!AskYesNo(this, QStringLiteral("Are you sure you want to change Service - Counter "
                                       "relation?")))
        return;
    QueueEngine &e = m_parts.engine;
    // The ids come from the grid's own stored ids, not from the tables as they stand now.
    const ServiceLinkGrid links = LinkGridIds(m_linkGrid->Grid());
    if (!SavedOnFreshSession(e.db, [&] { return SaveServiceCounterLinks(e.db, links); })) {
        ShowCritical(this, QStringLiteral("The service-counter links could not be saved; "
                                          "nothing was changed. See the log."));
        return;
    }
    // The saved links are read back into the tables and lookups; on failure the hall keeps the
    // links it had.
    if (!LoadServiceCounterLinks(e.db, e.tables, e.profile) || !LoadHallLookups(e.db, e.lookups)) {
        ShowCritical(this, QStringLiteral("The links were saved but could not be read back; the "
                                          "hall serves the old ones until the next start."));
        return;
    }
    // The counters' waiting counts and the clients' service lists follow the new links.
    e.run.WaitingChanged = true;
    // Refilled from the reloaded tables, so the grid shows what was stored.
    FillServiceCounterGrid();
    ShowInformation(this, QStringLiteral("Done."));
}

void frmMain::OnPcPressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    // Only Shift, Ctrl and Alt count. For example, a left click with both Ctrl and Shift matches
    // no case and does nothing.
    const Qt::KeyboardModifiers held =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (button == Qt::RightButton && held != Qt::NoModifier)
        m_ui->txtLog1->setVisible(m_ui->txtLog1->isHidden());
    else if (button == Qt::LeftButton && held == Qt::ShiftModifier && m_deviceTest)
        m_deviceTest->ShowTestWindow();
    else if (button == Qt::LeftButton && held == Qt::ControlModifier && m_deviceTest)
        m_deviceTest->ShowSimulators();
}

void frmMain::OnTablesRebuilt()
{
    // The pictures follow the objects' new indexes, the grids their new rows.
    SetupObjectPictures();
    InitStatusGrids();
    // The hub may have come or gone with the new tables.
    SetMenuStatus(m_parts.engine.run.QueueStarted);
}

bool frmMain::eventFilter(::QObject *watched, QEvent *event)
{
    // A double-click on the log clears it and is consumed.
    if (watched == m_ui->txtLog1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        m_ui->txtLog1->clear();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::RequestExit()
{
    // The exit is refused while the queue runs; the close box in closeEvent is not.
    if (m_parts.engine.run.QueueStarted) {
        ShowExclamation(this, QString::fromLatin1(kStopQueueFirstText));
        return;
    }
    m_parts.host.RequestClose();
}

void frmMain::LoadSysTray()
{
    // The tray's web entry is enabled only when the build gives a web address.
    m_frmSysTray =
        MakeMainWindowTray(QIcon(TrayPixmap()), QStringLiteral("&Open Orvin"),
                           !kMakerWebAddress.isEmpty(), QStringLiteral("Zel Queue System"));
    connect(m_frmSysTray.get(), &frmSysTray::MenuClick, this, &frmMain::OnTrayMenuClick);
    connect(m_frmSysTray.get(), &frmSysTray::SysTrayDoubleClick, this, &frmMain::ShowFromTray);
    connect(m_frmSysTray.get(), &frmSysTray::SysTrayMouseDown, this, &frmMain::OnTrayMouseDown);
}

void frmMain::RemoveSysTray()
{
    m_frmSysTray.reset();
}

void frmMain::ShowFromTray()
{
    BringBackFromTray(*this);
}

void frmMain::OnTrayMenuClick(int, const QString &key)
{
    switch (TrayCommandOf(key)) {
    case TrayCommand::Open:
        ShowFromTray();
        break;
    case TrayCommand::WebPage:
        OpenWebPage();
        break;
    case TrayCommand::Exit:
        if (AskYesNo(this, QStringLiteral("Exit Orvin will stop your queue system, are you sure "
                                          "you want to continue?")))
            RequestExit();
        break;
    case TrayCommand::None:
        break;
    }
}

void frmMain::OnTrayMouseDown(int button)
{
    // Button 2 opens the tray menu; button 1 shows the balloon.
    if (button == 2)
        m_frmSysTray->ShowMenu();
    else if (button == 1)
        m_frmSysTray->ShowBalloonTip(
            QStringLiteral("Zel Automatic Queue System."), QStringLiteral("Zel Orvin"),
            QSystemTrayIcon::Information,
            static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(kBalloonTimeout).count()));
}

void frmMain::OpenWebPage()
{
    // The URL opener is passed in as a callable.
    hall::OpenWebPage(this, kMakerWebAddress,
                      [](const QUrl &url) { return QDesktopServices::openUrl(url); });
}

void frmMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Minimised, the window leaves the task bar for the tray icon; without a notification
    // area it only minimises, or nothing could bring it back.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && frmSysTray::Available())
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
}

void frmMain::closeEvent(QCloseEvent *event)
{
    // Never refused: the close box ends the program, even while the queue runs.
    event->accept();
    // The tray icon goes before the host is asked to close.
    RemoveSysTray();
    m_parts.host.RequestClose();
}

} // namespace hall
