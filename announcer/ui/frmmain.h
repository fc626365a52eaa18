// Sonvik's main window "Sonvik": its menus, the volume panel over the sound mixer with its
// warning, the tray icon, and the status bar whose NetStatus panel shows the link to the
// main program. Minimizing it hides it where the tray icon can bring it back; closing it
// ends the program.
#pragma once

#include "announcer/mixer.h"

#include <QIcon>
#include <QMainWindow>
#include <QString>

#include <memory>

class QLabel;

namespace Ui {
class frmMain;
}

namespace hall {

class Announcer;
class frmSysTray;

// What the window needs to know of the program around it.
struct SonvikWindowSetup
{
    QString IniPath;            // the voice.ini the settings window rewrites
    QString ProgramFolder;      // its "Sounds" folder is where the settings' file choosers start
    QString FileVersion;        // the numeric file version the about box shows ("6.2.0.0")
    bool TrayAvailable = false; // the desktop has a notification area for the tray icon
};

class frmMain : public QMainWindow
{
    Q_OBJECT

public:
    // The load: opens mixer device 0 and reads it, creates the tray icon, shows the levels
    // and the warning. `announcer` and `mixer` must outlive the window.
    frmMain(Announcer &announcer, Mixer &mixer, SonvikWindowSetup setup, QWidget *parent = nullptr);
    // The unload: removes the tray icon and closes the mixer.
    ~frmMain() override;

    // The standard close request from another program: ignored while a modal window of
    // this one is open, as a disabled window takes none.
    void OnCloseRequest();

    const MixerLevels &Levels() const { return m_levels; }

    // The volume panel.
    void GetVolumeInfo();
    void ShowVolumeInfo();
    void ShowWarning();

    // The tray icon.
    void CreateTrayIcon();
    void UpdateTrayIcon();
    void ShowTrayBalloon();
    void RemoveTrayIcon();
    frmSysTray *Tray() const { return m_frmSysTray.get(); }
    // The pictures imgSystray (normal) and imgSystray1 (warning).
    const QIcon &imgSystray() const { return m_imgSystray; }
    const QIcon &imgSystray1() const { return m_imgSystray1; }

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void OnExit();
    void OnOptions();
    void OnAbout();
    void SetNetStatus(const QString &text);
    void OnMasterMuteClicked(bool checked);
    void OnWaveMuteClicked(bool checked);
    void OnMasterChanged(int value);
    void OnWaveChanged(int value);
    void OnTrayMenuClick(int index, const QString &key);
    void OnTrayMouseDown(int button);
    void ShowFromTray();

    Ui::frmMain *m_ui = nullptr;
    Announcer &m_announcer;
    Mixer &m_mixer;
    SonvikWindowSetup m_setup;
    MixerLevels m_levels;
    QIcon m_imgSystray;
    QIcon m_imgSystray1;
    std::unique_ptr<frmSysTray> m_frmSysTray;
    QLabel *m_netStatus = nullptr;
};

} // namespace hall
