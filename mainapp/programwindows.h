// What the main program's logic needs of its windows: the start-up checker, the splash, the
// database login, the main window and its views, the message boxes. The window layer
// implements it; tests record what was asked. Every box is a modal box with an OK button.
#pragma once

#include <QDeadlineTimer>
#include <QString>

namespace hall {

class CommStatusView;
class IniFile;
class InitProgressView;
class LoginPrompt;
class MainProgram;
class ObjectMapView;
class StartupCheckView;
class VoiceServer;
struct InitResult;

enum class BoxIcon { None, Critical, Exclamation, Information };

class ProgramWindows
{
public:
    virtual ~ProgramWindows() = default;

    virtual void ShowMessage(BoxIcon icon, const QString &text) = 0;
    // The program is to end: every box and dialog open now closes as if dismissed, so the
    // routine that showed it goes on (a box shown after this opens as usual).
    virtual void CloseBoxes() = 0;

    // The start-up checker window: loading shows it; it stays loaded until unloaded or
    // closed by the user (StartFormLoaded).
    virtual StartupCheckView &LoadStartupCheck() = 0;
    virtual bool StartupCheckLoaded() const = 0;
    virtual void UnloadStartupCheck() = 0;

    // The splash window; a layer without one shows nothing and reports none loaded.
    virtual void ShowSplash() {}
    virtual bool SplashLoaded() const { return false; }
    virtual void SetSplashStatus(float secondsLeft) { static_cast<void>(secondsLeft); }
    virtual void UnloadSplash() {}

    // The database login window asked after a failed open, storing into `corsys`; none:
    // the open fails at once.
    virtual LoginPrompt *SqlPrompt(const IniFile &corsys) = 0;

    // The main window, built for the running program and not yet shown, and its views
    // (each may be null: nothing is shown there).
    virtual void LoadMainWindow(MainProgram &program) = 0;
    virtual CommStatusView *CommStatus() = 0;
    virtual ObjectMapView *ObjectMap() = 0;
    virtual InitProgressView *Progress() = 0;
    virtual void ShowMainWindow() = 0;
    // What the start waits for (the database), shown where the user looks during the start
    // (the splash, the main window's status bar); empty: it waits no more.
    virtual void ShowStartWait(const QString &text) { static_cast<void>(text); }
    // A second start asked the running program to show itself.
    virtual void BringToFront() = 0;
    // The units' initialisation ended: the start button, "&Init Hub" and the menus.
    virtual void InitDone(const InitResult &result) = 0;
    // Starts the voice server as its window does (a box when it cannot listen).
    virtual void StartVoiceServer(VoiceServer &server) = 0;
    // The program ends: every window that edits the working database goes before the
    // database closes, so none holds its connection then, and the windows' own reads (the
    // lookups, a report's query) are cancelled and waited for until `end`, the end's one
    // deadline; this may run while one of them is open.
    virtual void ReleaseDatabase(QDeadlineTimer end) { static_cast<void>(end); }
    // The program ends: every window is unloaded, every box closed (CloseBoxes).
    virtual void CloseWindows() = 0;
    // The daily power-off unloads the simulators first, the other windows after it.
    virtual void CloseSimulators() {}
    // The main window leaves the screen as its minimising does: to the tray icon, or to
    // the task bar where there is no tray.
    virtual void MinimizeMainWindow() {}
};

} // namespace hall
