// The program's windows.
#include "mainapp/ui/widgetwindows.h"

#include "engine/qman/engine.h"
#include "engine/qman/unitsequences.h"
#include "engine/shared/ui/frmsystray.h"
#include "engine/ui/frmvoiceclient.h"
#include "engine/ui/sqlloginprompt.h"
#include "mainapp/initqobjects.h"
#include "mainapp/mainloop.h"
#include "mainapp/mainprogram.h"
#include "mainapp/ui/frmmain.h"
#include "mainapp/ui/frmqs.h"
#include "mainapp/ui/frmsplash.h"

#include <QApplication>
#include <QDialog>
#include <QList>
#include <QMessageBox>
#include <QPointer>

namespace hall {

namespace {

// What the main window asks of the running program.
class ProgramHost final : public MainWindowHost
{
public:
    ProgramHost(MainProgram &program, const WidgetWindows &windows)
        : m_program(program), m_windows(windows)
    {
    }
    void SetQueueStarted(bool started) override { m_program.SetQueueStarted(started); }
    void RequestClose() override { m_program.RequestClose(); }
    // The program's view: the window's panels, and Timer1 while the port is open.
    CommStatusView &CommStatus() override { return m_program; }
    frmVoiceClient *VoiceClients() override { return m_windows.VoiceClients(); }

private:
    MainProgram &m_program;
    const WidgetWindows &m_windows;
};

} // namespace

WidgetWindows::WidgetWindows(QString programFolder, QString fileVersion)
    : m_programFolder(std::move(programFolder)), m_fileVersion(std::move(fileVersion))
{
}

WidgetWindows::~WidgetWindows() = default;

void WidgetWindows::ShowMessage(BoxIcon icon, const QString &text)
{
    QMessageBox box(m_main.get());
    box.setWindowTitle(QApplication::applicationName());
    box.setText(text);
    switch (icon) {
    case BoxIcon::None:
        break;
    case BoxIcon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case BoxIcon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case BoxIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    }
    box.exec();
}

void WidgetWindows::CloseBoxes()
{
    // Rejected, as its Cancel or Esc would: its exec() returns and the routine that showed
    // it takes its "no" path. A dialog's end may delete others, hence the guarded list.
    QList<QPointer<QDialog>> open;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(window);
        if (dialog && dialog->isVisible() && dialog->windowModality() != Qt::NonModal)
            open.append(dialog);
    }
    for (const QPointer<QDialog> &dialog : open) {
        if (dialog)
            dialog->reject();
    }
}

StartupCheckView &WidgetWindows::LoadStartupCheck()
{
    if (!m_check)
        m_check = std::make_unique<frmQS>();
    m_check->Load();
    return *m_check;
}

bool WidgetWindows::StartupCheckLoaded() const
{
    return m_check && m_check->IsLoaded();
}

void WidgetWindows::UnloadStartupCheck()
{
    m_check.reset();
}

void WidgetWindows::ShowSplash()
{
    m_splash = std::make_unique<frmSplash>(m_programFolder, m_fileVersion);
    m_splash->show();
}

bool WidgetWindows::SplashLoaded() const
{
    return m_splash && m_splash->Loaded();
}

void WidgetWindows::SetSplashStatus(float secondsLeft)
{
    if (SplashLoaded())
        m_splash->SetStatus(secondsLeft);
}

void WidgetWindows::UnloadSplash()
{
    m_splash.reset();
}

LoginPrompt *WidgetWindows::SqlPrompt(const IniFile &corsys)
{
    // One login window for the whole run.
    if (!m_login)
        m_login = std::make_unique<SqlLoginPrompt>(corsys);
    return m_login.get();
}

void WidgetWindows::LoadMainWindow(MainProgram &program)
{
    m_program = &program;
    SqlPrompt(program.Corsys());
    m_host = std::make_unique<ProgramHost>(program, *this);
    m_main = std::make_unique<frmMain>(MainWindowParts{
        program.Engine(), program.Options(), program.Port(), program.Comm(), program.Corsys(),
        program.DataPath(), program.ProgramFolder(), program.UniVni(), program.Vni(),
        program.Login(), *m_login, program.Corbase(), *m_host, UnitPauses{}, m_fileVersion});
    ::QObject::connect(&program.Loop(), &MainLoop::Timer1Ticked, m_main.get(),
                       &frmMain::Timer1Tick);
}

CommStatusView *WidgetWindows::CommStatus()
{
    return m_main.get();
}

ObjectMapView *WidgetWindows::ObjectMap()
{
    return m_main ? m_main->ObjectMap() : nullptr;
}

InitProgressView *WidgetWindows::Progress()
{
    return m_main.get();
}

void WidgetWindows::ShowStartWait(const QString &text)
{
    if (m_splash && m_splash->Loaded())
        m_splash->SetStatusText(text);
    if (m_main)
        m_main->ShowStartWait(text);
}

void WidgetWindows::ShowMainWindow()
{
    if (!m_main)
        return;
    // The pictures follow the objects the start has loaded.
    m_main->SetupObjectPictures();
    m_main->show();
}

void WidgetWindows::BringToFront()
{
    if (!m_main)
        return;
    m_main->showNormal();
    m_main->raise();
    m_main->activateWindow();
}

void WidgetWindows::InitDone(const InitResult &result)
{
    static_cast<void>(result);
    // The start button and the menus as the run left the queue ("&Init Hub" follows the
    // loaded hubs).
    if (m_main)
        m_main->ShowQueueState(m_program->Run().QueueStarted);
}

void WidgetWindows::StartVoiceServer(VoiceServer &server)
{
    m_voiceClients =
        std::make_unique<frmVoiceClient>(server, m_program->Options().VoiceMode, m_main.get());
    m_voiceClients->NetInit();
}

void WidgetWindows::ReleaseDatabase(QDeadlineTimer end)
{
    if (m_main)
        m_main->ReleaseDatabase(end);
}

void WidgetWindows::CloseWindows()
{
    // Hidden now; deleted once the program's event loop is over (DeleteWindows), since this
    // may run from a handler of the main window itself.
    CloseBoxes();
    m_check.reset();
    m_splash.reset();
    if (m_voiceClients)
        m_voiceClients->hide();
    if (m_main)
        m_main->Unload();
}

void WidgetWindows::CloseSimulators()
{
    if (m_main)
        m_main->CloseSimulators();
}

void WidgetWindows::MinimizeMainWindow()
{
    if (!m_main)
        return;
    // Nothing could bring a hidden window back without a notification area.
    if (frmSysTray::Available())
        m_main->hide();
    else
        m_main->showMinimized();
}

void WidgetWindows::DeleteWindows()
{
    m_voiceClients.reset();
    m_main.reset();
    m_host.reset();
    m_login.reset();
    m_splash.reset();
    m_check.reset();
}

} // namespace hall
