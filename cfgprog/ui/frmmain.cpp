// The configuration program's main window: load lines, status bar, tray icon, close.
#include "cfgprog/ui/frmmain.h"

#include "engine/shared/clock.h"
#include "engine/shared/logwriter.h"
#include "ui_frmmain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>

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

void frmMain::LoadSysTray()
{
    // Without a notification area the icon could never bring the window back.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        show();
        return;
    }
    m_tray = new QSystemTrayIcon(style()->standardIcon(QStyle::SP_ComputerIcon), this);
    m_tray->setToolTip(windowTitle());
    auto *menu = new QMenu(this);
    menu->addAction(tr("&Open"), this, &frmMain::ShowFromTray);
    menu->addAction(tr("E&xit"), this, &QWidget::close);
    m_tray->setContextMenu(menu);
    connect(m_tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick)
                    ShowFromTray();
            });
    m_tray->show();
}

void frmMain::ShowFromTray()
{
    showNormal();
    raise();
    activateWindow();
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
    if (m_tray != nullptr)
        m_tray->hide();
    hide();
}

void frmMain::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (!m_unloaded && m_onClose)
        m_onClose();
}

} // namespace hall
