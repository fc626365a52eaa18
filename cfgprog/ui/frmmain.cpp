// The configuration program's main window: load lines, status bar, tray icon, close.
#include "cfgprog/ui/frmmain.h"

#include "cfgprog/ui/cfgcommands.h"
#include "engine/shared/clock.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/ui/frmsystray.h"
#include "ui_frmmain.h"

#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QStatusBar>
#include <QStyle>

namespace hall {

frmMain::frmMain(const Clock &clock, QWidget *parent)
    : QMainWindow(parent), m_ui(new Ui::frmMain), m_clock(clock)
{
    // The load's milestones, as the start-up log has always shown them; the steps between
    // them belong to the parts of the window still to come.
    AddLog("---Start load frMain");
    m_ui->setupUi(this);
    AddLog("----- Init picObjs & lblInfo..");
    AddLog("----- Init lnTrucks..");
    AddLog("----- Init Scrolling..");
    AddLog("----- Init COM..");
    m_commStatus = new QLabel(this);
    m_baudrate = new QLabel(this);
    m_connected = new QLabel(tr("Not connected"), this);
    m_timeConnect = new QLabel(this);
    for (QLabel *panel : {m_commStatus, m_baudrate, m_connected, m_timeConnect}) {
        panel->setMinimumWidth(90);
        statusBar()->addWidget(panel);
    }
    AddLog("----- Init Menu status..");
    m_ui->fraMess->hide();
    connect(m_ui->mnExit, &QAction::triggered, this, &QWidget::close);
    connect(m_ui->mnAbout, &QAction::triggered, this, [this] {
        if (m_onAbout)
            m_onAbout();
    });
    AddLog("----- Load Systray..");
    LoadSysTray();
    AddLog("----- Load Done.");
}

frmMain::~frmMain()
{
    delete m_ui;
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
    m_tray = std::make_unique<frmSysTray>(style()->standardIcon(QStyle::SP_ComputerIcon));
    m_tray->AddMenuItem(tr("&Open"), QStringLiteral("open"), true);
    m_tray->AddMenuItem(QStringLiteral("-"), QString(), false);
    m_tray->AddMenuItem(tr("E&xit"), QStringLiteral("exit"), false);
    m_tray->SetToolTip(windowTitle());
    connect(m_tray.get(), &frmSysTray::MenuClick, this, [this](int, const QString &key) {
        if (key == QLatin1String("open"))
            ShowFromTray();
        else if (key == QLatin1String("exit"))
            close();
    });
    connect(m_tray.get(), &frmSysTray::SysTrayDoubleClick, this, &frmMain::ShowFromTray);
    connect(m_tray.get(), &frmSysTray::SysTrayMouseDown, this, [this](int button) {
        if (button == 2)
            m_tray->ShowMenu();
    });
}

void frmMain::ShowFromTray()
{
    showNormal();
    raise();
    activateWindow();
}

void frmMain::SetDesignerHandlers(std::function<void(DesignPrinter)> choose,
                                  std::function<void()> open)
{
    const struct
    {
        QAction *action;
        DesignPrinter item;
    } items[] = {
        {m_ui->mnDesignZR, DesignPrinter::ZoneRich},
        {m_ui->mnDesignDB9, DesignPrinter::Db9Port},
        {m_ui->mnDesignDB25, DesignPrinter::Db25Port},
        {m_ui->mnDesignT81, DesignPrinter::EpsonT81},
    };
    for (const auto &item : items) {
        connect(item.action, &QAction::triggered, this, [choose, open, printer = item.item] {
            choose(printer);
            open();
        });
    }
    connect(m_ui->mnDesignBirch, &QMenu::aboutToShow, this,
            [choose] { choose(DesignPrinter::BirchFamily); });
    connect(m_ui->mnTicketForm, &QAction::triggered, this, [open] { open(); });
}

void frmMain::SetMaintenanceHandler(std::function<void()> handler)
{
    connect(m_ui->mnUtils, &QAction::triggered, this, [handler] { handler(); });
}

void frmMain::SetCommands(CfgCommands &commands)
{
    const struct
    {
        QAction *action;
        void (CfgCommands::*command)();
    } menus[] = {
        {m_ui->mnuLoadPrinterCfg, &CfgCommands::OnLoadPrinterConfig},
        {m_ui->mnuLoadVNIFont, &CfgCommands::OnLoadVniFont},
        {m_ui->mnuReset, &CfgCommands::OnResetSystem},
        {m_ui->mnSetServiceCfg, &CfgCommands::OnSetServiceConfig},
        {m_ui->mnVNIFontZR, &CfgCommands::OnVniFontZR},
        {m_ui->mnVNIFont, &CfgCommands::OnVniFont},
        {m_ui->mnTDTime, &CfgCommands::OnPrinterTime},
        {m_ui->mnSetHub, &CfgCommands::OnSetHub},
        {m_ui->mnSetHubCounter, &CfgCommands::OnHubCounterOptions},
        {m_ui->mnHubTime, &CfgCommands::OnHubTime},
    };
    for (const auto &menu : menus)
        connect(menu.action, &QAction::triggered, &commands, menu.command);
    connect(m_ui->cmdMsgCancel, &QPushButton::clicked, &commands, &CfgCommands::OnCancel);
}

void frmMain::ShowRunning(bool running, bool cancellable)
{
    // Every command of these menus starts bus exchanges.
    m_ui->mnSetup->menuAction()->setEnabled(!running);
    m_ui->mnCommand->menuAction()->setEnabled(!running);
    m_ui->fraMess->setVisible(running);
    m_ui->cmdMsgCancel->setEnabled(running && cancellable);
}

void frmMain::ShowHall(const QString &databaseFile, int services, int objects, int planEntries)
{
    m_ui->lblDatabase->setText(databaseFile.isEmpty() ? tr("(none)")
                                                      : QDir::toNativeSeparators(databaseFile));
    m_ui->lblHall->setText(tr("%1 services, %2 queue objects, %3 in the scan plan")
                               .arg(services)
                               .arg(objects)
                               .arg(planEntries));
}

void frmMain::SetCommStatus(const QByteArray &portName, const QByteArray &speed, bool connected)
{
    if (!portName.isEmpty())
        m_commStatus->setText(QString::fromLatin1(portName));
    if (!speed.isEmpty())
        m_baudrate->setText(QString::fromLatin1(speed.trimmed()));
    m_connected->setText(connected ? tr("Connected") : tr("Not connected"));
    m_timeConnect->setText(connected ? m_clock.Now().toString(QStringLiteral("HH:mm:ss"))
                                     : QString());
}

void frmMain::Unload()
{
    m_unloaded = true;
    m_tray.reset();
    hide();
}

void frmMain::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (!m_unloaded && m_onClose)
        m_onClose();
}

} // namespace hall
