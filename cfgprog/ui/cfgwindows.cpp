// The configuration program's windows at start and end.
#include "cfgprog/ui/cfgwindows.h"

#include "cfgprog/hubconfig.h"
#include "cfgprog/ui/cfgboxes.h"
#include "cfgprog/ui/cfgcommands.h"
#include "cfgprog/ui/cfgdesignwindows.h"
#include "cfgprog/ui/cfgqueuewindow.h"
#include "cfgprog/ui/frmmain.h"
#include "engine/queue/halltables.h"
#include "engine/shared/ui/filedialogs.h"
#include "engine/ui/devicetestwindows.h"
#include "mainapp/ui/objectmapview.h"
#include "setup/queuesetup.h"
#include "setup/ui/frmqueue.h"

#include <QCoreApplication>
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
    // The program folder, where its database lies: nothing is open yet, and the dialog
    // reads none of the files it lists.
    const QString chosen = AskOpenFileName(nullptr, QString(), folder, DatabaseFilter());
    if (chosen.isEmpty())
        return false;
    file = chosen;
    return true;
}

CommStatusView &CfgWindows::LoadMainWindow()
{
    if (!m_main) {
        m_main = std::make_unique<frmMain>(*m_program);
        m_main->SetCloseHandler([this] { m_program->Shutdown(); });
        m_main->SetQueueSetupHandler([this] { OpenQueueSetup(); });
        m_main->SetTestWindowHandler([this] { ShowTestWindow(); });
        // The device reset routines write on the map; its pictures follow the tables.
        m_program->Engine().seams.objectMap = &m_main->ObjectMap();
        connect(&m_program->Engine().seams.tablesRebuilt, &TablesRebuiltHook::Rebuilt, m_main.get(),
                [main = m_main.get()] { main->Map()->SetupObjectPictures(); });
        // Every byte the bus receives goes to the queue window's log box for the whole run.
        // The bus may outlive the windows: the echo holds a guarded pointer.
        EchoBusTraffic(m_program->BusLine(),
                       [self = QPointer<CfgWindows>(this)](const QString &text) {
                           if (self)
                               self->EchoTraffic(text);
                       });
        m_main->SetCommands(Commands());
        UnitRunner &runner = m_program->Runner();
        connect(&runner, &UnitRunner::RunningChanged, m_main.get(), [this, &runner](bool running) {
            m_main->ShowRunning(running, runner.Cancellable());
        });
    }
    m_main->Map()->SetupObjectPictures();
    return *m_main;
}

void CfgWindows::ShowCritical(const QString &text)
{
    ShowCfgBox(nullptr, QMessageBox::Critical, text);
}

CfgCommands &CfgWindows::Commands()
{
    if (!m_commands) {
        m_commands = std::make_unique<CfgCommands>(*m_program);
        m_commands->SetBoxParent(m_main.get());
    }
    return *m_commands;
}

frmQueue *CfgWindows::LoadQueueWindow()
{
    if (m_ended)
        return nullptr;
    if (!m_queue) {
        if (!m_main)
            LoadMainWindow();
        m_queue = MakeCfgQueueWindow(*m_program, Commands(), *m_main);
        // Closing it ends the program. Queued: the window is not deleted from inside its
        // own close.
        connect(
            m_queue.get(), &QDialog::finished, this,
            [this] {
                if (m_main)
                    m_main->close();
            },
            Qt::QueuedConnection);
    }
    return m_queue.get();
}

void CfgWindows::ShowQueueWindow()
{
    if (frmQueue *queue = LoadQueueWindow())
        queue->show();
}

void CfgWindows::OpenQueueSetup()
{
    frmQueue *queue = LoadQueueWindow();
    if (!queue)
        return;
    // Open already (the start shows it): brought forward, not run a second time inside its
    // own run.
    if (queue->isVisible()) {
        if (queue->isMinimized())
            queue->showNormal();
        queue->raise();
        queue->activateWindow();
        return;
    }
    queue->SetConfigChanged(false);
    // Closing the window ends the program (its finished signal), so the reload that would
    // follow saved changes never runs: the next start reads them.
    queue->exec();
}

void CfgWindows::EchoTraffic(const QString &text)
{
    if (frmQueue *queue = LoadQueueWindow())
        queue->AddLog1(text);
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
    m_ended = true;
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

} // namespace hall
