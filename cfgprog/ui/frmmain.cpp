// The configuration program's main window: its load, controls, timers and tray icon. The
// menu commands are in frmmainmenus.cpp.
#include "cfgprog/ui/frmmain.h"

#include "ui_frmmain.h"

#include "cfgprog/cfgprogram.h"
#include "cfgprog/ui/cfgboxes.h"
#include "engine/shared/clock.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/ui/frmsystray.h"
#include "engine/shared/ui/mainwindowtray.h"
#include "mainapp/ui/objectmapview.h"
#include "mainapp/ui/unitpictures.h"
#include "setup/ui/portchoice.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QStatusBar>
#include <QUrl>

#include <chrono>

namespace hall {

namespace {

// Each second Timer1Tick lowers the bus activity count and ticks the map.
constexpr std::chrono::milliseconds kTimer1Interval{1000};
// The status marks blink at this pace while "Show Status" is ticked.
constexpr std::chrono::milliseconds kTimer2Interval{250};
// The width of each of the four status bar panels.
constexpr int kPanelWidth = 110;

// The START/STOP button's look: red while stopped, green while started.
const QString kStoppedStyle = QStringLiteral("background-color: rgb(208, 63, 63); color: white; "
                                             "font-weight: bold;");
const QString kStartedStyle = QStringLiteral("background-color: rgb(63, 160, 63); color: white; "
                                             "font-weight: bold;");

} // namespace

// Timer1 runs from the load on; Timer2 runs only while "Show Status" is ticked. The window is
// shown at the end of the load only when there is no tray icon; otherwise the tray brings it up.
frmMain::frmMain(CfgProgram &program, QWidget *parent)
    : QMainWindow(parent), m_ui(new Ui::frmMain), m_program(program),
      m_openUrl([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
    // Every step of the load is its own: one that fails leaves the others to run.
    AddLog("---Start load frMain");
    m_ui->setupUi(this);
    m_timer1.setInterval(kTimer1Interval);
    m_timer1.start();
    m_ui->cmdStart->setStyleSheet(kStoppedStyle);

    AddLog("----- Init picObjs & lblInfo..");
    // The map draws the program's tables, bus and UniVni by this program's rules (kCfgMapRules).
    m_map = new ObjectMapWidget(program.Tables(), program.BusLine(), program.UniVni(), m_ui->views,
                                kCfgMapRules);
    m_map->setObjectName(QStringLiteral("Picture1"));
    m_ui->viewsLayout->addWidget(m_map);
    connect(m_map, &ObjectMapWidget::PcPressed, this, &frmMain::OnPcPressed);
    AddLog("----- Init lnTrucks..");
    AddLog("----- Init Scrolling..");

    AddLog("----- Init COM..");
    m_commStatus = new QLabel(this);
    m_baudrate = new QLabel(this);
    m_connected = new QLabel(QStringLiteral("Not connected"), this);
    m_timeConnect = new QLabel(this);
    m_commStatus->setObjectName(QStringLiteral("CommStatus"));
    m_baudrate->setObjectName(QStringLiteral("Baudrate"));
    m_connected->setObjectName(QStringLiteral("Connected"));
    m_timeConnect->setObjectName(QStringLiteral("TimeConnect"));
    // The order here is the order StatusText counts: 0 port, 1 speed, 2 connection, 3 time of
    // connecting.
    for (QLabel *panel : {m_commStatus, m_baudrate, m_connected, m_timeConnect}) {
        panel->setMinimumWidth(kPanelWidth);
        panel->setFrameShape(QFrame::StyledPanel);
        m_ui->StatusBar->addWidget(panel);
    }
    FillPortLists(m_ui->cboModems, m_ui->cboBaud, program.Comm());
    // The message frame stays hidden until ShowRunning reports a run.
    m_ui->fraMess->hide();
    m_timer2.setInterval(kTimer2Interval);
    ConnectControls();
    ConnectMenus();

    AddLog("----- Init Menu status..");
    // The Setup, Restore and maintenance menus start out in line with the stored queue state.
    SetMenuStatus(program.Run().QueueStarted);
    AddLog("----- Load Systray..");
    LoadSysTray();
    AddLog("----- Load Done.");
}

frmMain::~frmMain()
{
    delete m_ui;
}

ObjectMapView &frmMain::ObjectMap()
{
    return *m_map;
}

void frmMain::ConnectControls()
{
    connect(&m_timer1, &QTimer::timeout, this, &frmMain::Timer1Tick);
    connect(&m_timer2, &QTimer::timeout, this, &frmMain::RefreshObjects);
    connect(m_ui->chkStatus, &QCheckBox::toggled, this, [this](bool ticked) {
        if (ticked)
            m_timer2.start();
        else
            m_timer2.stop();
    });
    // Nothing polls the bus in this program: the button only switches the flag.
    connect(m_ui->cmdStart, &QPushButton::clicked, this,
            [this] { ShowQueueState(!m_program.Run().QueueStarted); });
    // This window serves as the link display, so the status bar follows the port choice.
    connect(m_ui->cmdOK, &QPushButton::clicked, this, [this] {
        ApplyPortChoice(this, m_ui->cboModems, m_ui->cboBaud,
                        PortTarget{m_program.Comm(), m_program.Corsys(), m_program.Port(), *this});
    });
    // "&Close" leaves the window to the tray icon; without a notification area nothing could
    // bring a hidden window back, so it only minimises.
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, [this] {
        if (m_tray)
            hide();
        else
            showMinimized();
    });
    connect(m_ui->Command1, &QPushButton::clicked, this, &frmMain::OpenTestWindow);
}

// An empty port name or speed keeps the panel's earlier text. The connection panel is always
// rewritten, and the time is taken from the engine's clock on connecting and cleared otherwise.
void frmMain::SetCommStatus(const QByteArray &portName, const QByteArray &speed, bool connected)
{
    if (!portName.isEmpty())
        m_commStatus->setText(QString::fromLocal8Bit(portName));
    if (!speed.isEmpty())
        m_baudrate->setText(QString::fromLatin1(speed.trimmed()));
    m_connected->setText(connected ? QStringLiteral("Connected") : QStringLiteral("Not connected"));
    m_timeConnect->setText(connected
                               ? m_program.Engine().clock.Now().toString(QStringLiteral("HH:mm:ss"))
                               : QString());
}

// Panels run from 0 to 3, and any other index gives an empty string. For example, 2 gives
// "Connected" or "Not connected".
QString frmMain::StatusText(int panel) const
{
    const QLabel *panels[] = {m_commStatus, m_baudrate, m_connected, m_timeConnect};
    return panel >= 0 && panel < 4 ? panels[panel]->text() : QString();
}

// While the queue is marked started, Setup, Restore and maintenance are all disabled.
void frmMain::SetMenuStatus(bool started)
{
    m_ui->mnSetup->menuAction()->setEnabled(!started);
    m_ui->mnRestore->setEnabled(!started);
    m_ui->mnDBmaintenance->setEnabled(!started);
}

// The flag is written first, because SetMenuStatus and ShowRunning both read the queue state.
void frmMain::ShowQueueState(bool started)
{
    m_program.Run().QueueStarted = started;
    m_ui->cmdStart->setText(started ? QStringLiteral("STOP") : QStringLiteral("START"));
    m_ui->cmdStart->setStyleSheet(started ? kStartedStyle : kStoppedStyle);
    SetMenuStatus(started);
}

// Only the Setup menu is changed here; Restore and maintenance keep what SetMenuStatus gave them.
// Cancel is enabled only for a run that can be cancelled.
void frmMain::ShowRunning(bool running, bool cancellable)
{
    // Every command of these menus starts bus exchanges.
    const bool started = m_program.Run().QueueStarted;
    m_ui->mnSetup->menuAction()->setEnabled(!running && !started);
    m_ui->fraMess->setVisible(running);
    m_ui->cmdMsgCancel->setEnabled(running && cancellable);
}

// The count falls by one each second and stops at zero; a count of 3 reaches 0 after three ticks.
void frmMain::Timer1Tick()
{
    Bus &bus = m_program.BusLine();
    if (bus.BusActivityCount() > 0)
        bus.SetBusActivityCount(bus.BusActivityCount() - 1);
    m_map->Timer1Tick();
}

// While "Show Status" is ticked, this runs every 250 ms and redraws the map from the tables and
// the queue state.
void frmMain::RefreshObjects()
{
    RefreshObjectsView(m_program.Tables(), m_program.Run().QueueStarted, *m_map);
}

// Only Shift, Control and Alt count. A right click with any of them toggles the log box. A left
// click with Shift alone opens the test window, so Shift+Control with a left click does nothing.
void frmMain::OnPcPressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers held =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (button == Qt::RightButton && held != Qt::NoModifier)
        m_ui->txtLog1->setVisible(m_ui->txtLog1->isHidden());
    else if (button == Qt::LeftButton && held == Qt::ShiftModifier)
        OpenTestWindow();
}

// Does nothing until a test window handler is set.
void frmMain::OpenTestWindow()
{
    if (m_onTestWindow)
        m_onTestWindow();
}

bool frmMain::HasTrayIcon() const
{
    return m_tray != nullptr;
}

void frmMain::LoadSysTray()
{
    // Without a notification area the icon could never bring the window back.
    if (!frmSysTray::Available()) {
        show();
        return;
    }
    // The web page item is offered only when WebAddress is non-empty.
    m_tray = MakeMainWindowTray(QIcon(TrayPixmap()), QStringLiteral("&Open"),
                                !WebAddress().isEmpty(), windowTitle());
    connect(m_tray.get(), &frmSysTray::MenuClick, this, &frmMain::OnTrayMenuClick);
    connect(m_tray.get(), &frmSysTray::SysTrayDoubleClick, this, &frmMain::ShowFromTray);
    connect(m_tray.get(), &frmSysTray::SysTrayMouseDown, this, [this](int button) {
        if (button == 2)
            m_tray->ShowMenu();
    });
}

void frmMain::OnTrayMenuClick(int, const QString &key)
{
    // An unknown key maps to None and is ignored.
    switch (TrayCommandOf(key)) {
    case TrayCommand::Open:
        ShowFromTray();
        break;
    case TrayCommand::WebPage:
        OpenWebPage();
        break;
    case TrayCommand::Exit:
        RequestExit();
        break;
    case TrayCommand::None:
        break;
    }
}

void frmMain::ShowFromTray()
{
    BringBackFromTray(*this);
}

// m_unloaded is set first, so the close that follows an Unload does not run the close handler
// again. Dropping the tray removes the icon before the window hides.
void frmMain::Unload()
{
    m_unloaded = true;
    m_timer1.stop();
    m_timer2.stop();
    m_tray.reset();
    hide();
}

// The hide is queued so that it runs after the state change has been handled, not inside it.
void frmMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Minimised, the window leaves the task bar for the tray icon.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && m_tray)
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
}

// The close is always accepted. The handler runs only while the window is not yet unloaded.
void frmMain::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (!m_unloaded && m_onClose)
        m_onClose();
}

} // namespace hall
