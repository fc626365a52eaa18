// The program's windows for the start routine and the running program: the start-up
// checker, the login window, the main window, the "Connected Clients" window with its
// voice server, and modal message boxes.
#pragma once

#include "mainapp/programwindows.h"

#include <memory>

namespace hall {

class SqlLoginPrompt;
class frmMain;
class frmQS;
class frmVoiceClient;

class WidgetWindows final : public ProgramWindows
{
public:
    WidgetWindows();
    ~WidgetWindows() override;

    void ShowMessage(BoxIcon icon, const QString &text) override;
    StartupCheckView &LoadStartupCheck() override;
    bool StartupCheckLoaded() const override;
    void UnloadStartupCheck() override;
    LoginPrompt *SqlPrompt(const IniFile &corsys) override;
    void LoadMainWindow(MainProgram &program) override;
    CommStatusView *CommStatus() override;
    ObjectMapView *ObjectMap() override;
    InitProgressView *Progress() override;
    void ShowMainWindow() override;
    void BringToFront() override;
    void InitDone(const InitResult &result) override;
    void StartVoiceServer(VoiceServer &server) override;
    void CloseWindows() override;

    frmMain *MainWindow() const { return m_main.get(); }

private:
    MainProgram *m_program = nullptr;
    std::unique_ptr<frmQS> m_check;
    std::unique_ptr<SqlLoginPrompt> m_login;
    std::unique_ptr<frmMain> m_main;
    std::unique_ptr<frmVoiceClient> m_voiceClients;
};

} // namespace hall
