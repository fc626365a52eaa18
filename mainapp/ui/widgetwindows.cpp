// The program's windows.
#include "mainapp/ui/widgetwindows.h"

#include "engine/ui/frmvoiceclient.h"
#include "engine/ui/sqlloginprompt.h"
#include "mainapp/initqobjects.h"
#include "mainapp/mainprogram.h"
#include "mainapp/ui/frmmain.h"
#include "mainapp/ui/frmqs.h"

#include <QApplication>
#include <QMessageBox>

namespace hall {

WidgetWindows::WidgetWindows() = default;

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
    m_main = std::make_unique<frmMain>(program);
}

CommStatusView *WidgetWindows::CommStatus()
{
    return m_main.get();
}

ObjectMapView *WidgetWindows::ObjectMap()
{
    return nullptr;
}

InitProgressView *WidgetWindows::Progress()
{
    return m_main.get();
}

void WidgetWindows::ShowMainWindow()
{
    if (m_main)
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
    if (m_main && result.started)
        m_main->ShowQueueState(true);
}

void WidgetWindows::StartVoiceServer(VoiceServer &server)
{
    m_voiceClients =
        std::make_unique<frmVoiceClient>(server, m_program->Options().VoiceMode, m_main.get());
    m_voiceClients->NetInit();
}

void WidgetWindows::CloseWindows()
{
    m_voiceClients.reset();
    m_check.reset();
    if (m_main)
        m_main->hide();
}

} // namespace hall
