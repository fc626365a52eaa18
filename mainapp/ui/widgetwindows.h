// The program's windows for the start routine and the running program: the start-up
// checker, the splash, the login window, the main window, the "Connected Clients" window
// with its voice server, and modal message boxes.
#pragma once

#include "mainapp/programwindows.h"

#include <QString>

#include <memory>

namespace hall {

class MainWindowHost;
class SqlLoginPrompt;
class frmMain;
class frmQS;
class frmSplash;
class frmVoiceClient;

class WidgetWindows final : public ProgramWindows
{
public:
    // `programFolder` may hold the splash's own logo; `fileVersion` is the program's numeric
    // file version, which the splash and the about box show.
    explicit WidgetWindows(QString programFolder = {}, QString fileVersion = {});
    ~WidgetWindows() override;

    void ShowMessage(BoxIcon icon, const QString &text) override;
    void CloseBoxes() override;
    StartupCheckView &LoadStartupCheck() override;
    bool StartupCheckLoaded() const override;
    void UnloadStartupCheck() override;
    void ShowSplash() override;
    bool SplashLoaded() const override;
    void SetSplashStatus(float secondsLeft) override;
    void UnloadSplash() override;
    LoginPrompt *SqlPrompt(const IniFile &corsys) override;
    void LoadMainWindow(MainProgram &program) override;
    CommStatusView *CommStatus() override;
    ObjectMapView *ObjectMap() override;
    InitProgressView *Progress() override;
    void ShowMainWindow() override;
    void ShowStartWait(const QString &text) override;
    void BringToFront() override;
    void InitDone(const InitResult &result) override;
    void StartVoiceServer(VoiceServer &server) override;
    void ReleaseDatabase(QDeadlineTimer end) override;
    void CloseWindows() override;
    void CloseSimulators() override;
    void MinimizeMainWindow() override;

    // Deletes every window. The windows show the program's parts and must go before them:
    // the program's end calls this once its event loop is over, never from a window's own
    // handler.
    void DeleteWindows();

    frmMain *MainWindow() const { return m_main.get(); }
    frmSplash *Splash() const { return m_splash.get(); }
    frmVoiceClient *VoiceClients() const { return m_voiceClients.get(); }

private:
    QString m_programFolder;
    QString m_fileVersion;
    MainProgram *m_program = nullptr;
    std::unique_ptr<frmQS> m_check;
    std::unique_ptr<frmSplash> m_splash;
    std::unique_ptr<SqlLoginPrompt> m_login;
    std::unique_ptr<MainWindowHost> m_host;
    std::unique_ptr<frmMain> m_main;
    std::unique_ptr<frmVoiceClient> m_voiceClients;
};

} // namespace hall
