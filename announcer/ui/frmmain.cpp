// Sonvik's main window.
#include "announcer/ui/frmmain.h"

#include "ui_frmmain.h"

#include "announcer/announcer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QStatusBar>

namespace hall {

frmMain::frmMain(Announcer &announcer, QWidget *parent)
    : QMainWindow(parent), m_ui(new Ui::frmMain), m_announcer(announcer)
{
    m_ui->setupUi(this);
    // Five panels as the window always had; only NetStatus is written.
    const char *const panels[] = {"CommStatus", "Baudrate", "Connected", "NetStatus",
                                  "TimeConnect"};
    for (const char *key : panels) {
        auto *panel = new QLabel(this);
        panel->setObjectName(QLatin1String(key));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setMinimumWidth(40);
        const bool net = qstrcmp(key, "NetStatus") == 0;
        statusBar()->addPermanentWidget(panel, net ? 1 : 0);
        if (net)
            m_netStatus = panel;
    }
    statusBar()->setSizeGripEnabled(false);
    SetNetStatus(m_announcer.NetStatus());

    connect(m_ui->mnuExit, &QAction::triggered, this, &frmMain::OnExit);
    connect(m_ui->mnuConnect, &QAction::triggered, &m_announcer, &Announcer::ConnectToServer);
    connect(&m_announcer, &Announcer::NetStatusChanged, this, &frmMain::SetNetStatus);
}

frmMain::~frmMain()
{
    delete m_ui;
}

void frmMain::OnCloseRequest()
{
    if (QApplication::activeModalWidget())
        return;
    close();
}

void frmMain::closeEvent(QCloseEvent *event)
{
    // Nothing cancels the close: the close box or a close request ends the program.
    event->accept();
    m_announcer.ExitApp();
}

void frmMain::OnExit()
{
    m_announcer.ExitApp();
}

void frmMain::SetNetStatus(const QString &text)
{
    m_netStatus->setText(text);
}

} // namespace hall
