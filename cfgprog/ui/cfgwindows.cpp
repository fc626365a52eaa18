// The configuration program's windows at start and end.
#include "cfgprog/ui/cfgwindows.h"

#include "cfgprog/hubconfig.h"
#include "cfgprog/ui/cfgboxes.h"
#include "cfgprog/ui/cfgcommands.h"
#include "cfgprog/ui/cfgdesignwindows.h"
#include "cfgprog/ui/frmmain.h"
#include "engine/queue/halltables.h"
#include "engine/ui/devicetestwindows.h"
#include "setup/queuesetup.h"
#include "setup/ui/frmqueue.h"
#include "setup/ui/queuetabs.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace hall {

CfgWindows::CfgWindows(std::function<void()> quit) : m_quit(std::move(quit)) {}

CfgWindows::~CfgWindows() = default;

QString CfgWindows::DatabaseFilter()
{
    return QStringLiteral("Corbase Access Database *.mdb (*.mdb)");
}

bool CfgWindows::AskDatabaseFile(const QString &folder, QString &file)
{
    const QString chosen =
        QFileDialog::getOpenFileName(nullptr, QString(), folder, DatabaseFilter());
    if (chosen.isEmpty())
        return false;
    file = chosen;
    m_databaseFile = chosen;
    return true;
}

CommStatusView &CfgWindows::LoadMainWindow()
{
    if (!m_main) {
        m_main = std::make_unique<frmMain>(m_program->Engine().clock);
        m_main->SetCloseHandler([this] { m_program->Shutdown(); });
        m_main->SetAboutHandler([this] { ShowAbout(); });
        m_main->SetDesignerHandlers(
            [this](DesignPrinter item) { ChooseDesignPrinter(m_program->Run(), item); },
            [this] { OpenCfgTicketDesigner(*m_program, m_main.get()); });
        m_main->SetMaintenanceHandler([this] { OpenCfgDataMaintenance(*m_program, m_main.get()); });
        m_commands = std::make_unique<CfgCommands>(*m_program);
        m_commands->SetBoxParent(m_main.get());
        m_main->SetCommands(*m_commands);
        UnitRunner &runner = m_program->Runner();
        connect(&runner, &UnitRunner::RunningChanged, m_main.get(), [this, &runner](bool running) {
            m_main->ShowRunning(running, runner.Cancellable());
        });
    }
    const HallTables &tables = m_program->Tables();
    m_main->ShowHall(m_databaseFile, tables.ServiceCount, tables.QObjectCount,
                     tables.ScanPlanCount);
    return *m_main;
}

void CfgWindows::ShowCritical(const QString &text)
{
    ShowCfgBox(nullptr, QMessageBox::Critical, text);
}

void CfgWindows::ShowQueueWindow()
{
    if (!m_queue) {
        m_queue =
            std::make_unique<frmQueue>(m_program->Db(), m_program->UniVni(), m_program->Options());
        InstallQueueTabs(*m_queue, m_program->Engine(), m_program->UniVni());
        // Queued: the window is not deleted from inside its own close.
        connect(
            m_queue.get(), &QDialog::finished, this,
            [this] {
                if (m_main)
                    m_main->close();
            },
            Qt::QueuedConnection);
    }
    m_queue->show();
}

void CfgWindows::ShowTestWindow()
{
    if (!m_deviceTest) {
        TestWindowProfile profile;
        profile.configProgram = true;
        profile.hubQueryData = GetHubQueryData;
        m_deviceTest = std::make_unique<DeviceTestWindows>(
            m_program->Engine(), m_program->Comm(), m_program->UniVni(), m_main.get(), profile);
    }
    m_deviceTest->ShowTestWindow();
}

frmTest *CfgWindows::TestWindow() const
{
    return m_deviceTest ? m_deviceTest->TestWindow() : nullptr;
}

void CfgWindows::EndProgram()
{
    // The test window gives the bus traffic back while the bus is still there.
    m_deviceTest.reset();
    // The grids go before the database closes, so no model holds its connection.
    m_queue.reset();
    if (m_main)
        m_main->Unload();
    if (m_quit)
        m_quit();
}

bool CfgWindows::ReloadConfiguration()
{
    int16_t unknown = 0;
    const bool done = ReloadEngineConfig(m_program->Engine(), &unknown);
    for (int16_t i = 0; i < unknown; ++i)
        QMessageBox::warning(m_main.get(), QCoreApplication::applicationName(),
                             QString::fromLatin1(kQueueSystemChangedText));
    if (!done)
        ShowCritical(QString::fromLatin1(kReloadFailedText));
    return done;
}

void CfgWindows::ShowAbout()
{
    OpenCfgAbout(m_main.get());
}

} // namespace hall
