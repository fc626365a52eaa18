// Sonvik's main window.
#include "announcer/ui/frmmain.h"

#include "ui_frmmain.h"

#include "announcer/announcer.h"
#include "announcer/ui/frmsetting.h"
#include "announcer/ui/sonvikicons.h"
#include "engine/shared/ui/frmabout.h"
#include "engine/shared/ui/frmsystray.h"
#include "engine/shared/voicelink.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QStatusBar>

#include <chrono>

namespace hall {
namespace {

// The tray's hover text and the balloon's text and title used by CreateTrayIcon and
// ShowTrayBalloon; the balloon timeout is held as a chrono duration and handed over as a plain
// count of milliseconds (30000).
constexpr char kTrayTip[] = "Zel Orv Sound System";
constexpr char kBalloonText[] = "Zel Orv Sound System.";
constexpr char kBalloonTitle[] = "Zel Orvin";
constexpr std::chrono::milliseconds kBalloonTimeout{30000};
constexpr char kExitQuestion[] =
    "Exit Sonvik will stop your voice system, are you sure you want to continue?";

// Gives the exit question and the about box the same caption; each byte of the title becomes one
// character.
QString ProgramTitle()
{
    return QString::fromLatin1(kSonvikWindowTitle);
}

} // namespace

// Both icons are drawn once here, so UpdateTrayIcon only swaps between them; `setup` is moved in
// and kept for the settings and about boxes and for the minimize rule.
frmMain::frmMain(Announcer &announcer, Mixer &mixer, SonvikWindowSetup setup, QWidget *parent)
    : QMainWindow(parent), m_ui(new Ui::frmMain), m_announcer(announcer), m_mixer(mixer),
      m_setup(std::move(setup)), m_imgSystray(SonvikIcon(false)), m_imgSystray1(SonvikIcon(true))
{
    // Must run first: every m_ui widget used below is created by this call.
    m_ui->setupUi(this);
    setWindowIcon(m_imgSystray);
    // The warning comes and goes without moving the rows.
    QSizePolicy warnPolicy = m_ui->lblWarn->sizePolicy();
    warnPolicy.setRetainSizeWhenHidden(true);
    m_ui->lblWarn->setSizePolicy(warnPolicy);
    // Five panels as the window always had; only NetStatus is written.
    const char *const panels[] = {"CommStatus", "Baudrate", "Connected", "NetStatus",
                                  "TimeConnect"};
    // Each panel is a sunken label at least 40 wide, owned by the window; only NetStatus gets
    // stretch 1 and so takes the spare width, and its pointer is kept for SetNetStatus.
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
    // Shows the announcer's current status at once instead of waiting for its first change; it
    // needs m_netStatus from the loop above.
    SetNetStatus(m_announcer.NetStatus());

    connect(m_ui->mnuOptions, &QAction::triggered, this, &frmMain::OnOptions);
    connect(m_ui->mnuExit, &QAction::triggered, this, &frmMain::OnExit);
    // The Connect menu goes straight to the announcer with no window code in between.
    connect(m_ui->mnuConnect, &QAction::triggered, &m_announcer, &Announcer::ConnectToServer);
    connect(m_ui->mnuAbout, &QAction::triggered, this, &frmMain::OnAbout);
    connect(&m_announcer, &Announcer::NetStatusChanged, this, &frmMain::SetNetStatus);
    // `clicked` fires only on the user's clicks, not on setChecked, so ShowVolumeInfo can set the
    // boxes without writing to the mixer.
    connect(m_ui->chkMasterMute, &QCheckBox::clicked, this, &frmMain::OnMasterMuteClicked);
    connect(m_ui->chkWaveMute, &QCheckBox::clicked, this, &frmMain::OnWaveMuteClicked);
    // valueChanged also fires on setValue, which is why ShowVolumeInfo blocks these two sliders.
    connect(m_ui->sldMaster, &QSlider::valueChanged, this, &frmMain::OnMasterChanged);
    connect(m_ui->sldWave, &QSlider::valueChanged, this, &frmMain::OnWaveChanged);

    // Order matters: the mixer is opened before it is read, and the levels are read before the
    // tray is created so that its first icon already matches the warning.
    m_mixer.OpenMixer(0);
    GetVolumeInfo();
    CreateTrayIcon();
    ShowVolumeInfo();
    ShowWarning();
}

// The tray icon goes before the mixer closes; m_ui is owned here and deleted last.
frmMain::~frmMain()
{
    RemoveTrayIcon();
    m_mixer.CloseMixer();
    delete m_ui;
}

// A non-null active modal widget means the settings, about or a message box is running; the
// request is dropped, not postponed.
void frmMain::OnCloseRequest()
{
    if (QApplication::activeModalWidget())
        return;
    close();
}

void frmMain::GetVolumeInfo()
{
    // Qualified with hall:: because the bare name would find this member; the free function fills
    // a MixerLevels from the mixer.
    m_levels = hall::GetVolumeInfo(m_mixer);
}

void frmMain::ShowVolumeInfo()
{
    // Showing the levels writes nothing back: the handlers are for the user's changes,
    // and a write-back would nudge a 0..65535 control by the scaling's rounding.
    const QSignalBlocker master(m_ui->sldMaster);
    const QSignalBlocker wave(m_ui->sldWave);
    m_ui->chkMasterMute->setChecked(m_levels.MasterMute);
    m_ui->chkWaveMute->setChecked(m_levels.WaveMute);
    m_ui->sldMaster->setValue(m_levels.MasterVolume);
    m_ui->sldWave->setValue(m_levels.WaveVolume);
    // An open mixer's missing controls cannot be used; a mixer that did not open leaves
    // everything as it is (its writes fail silently).
    const auto usable = [this](int slot) { return !m_mixer.IsOpen() || m_mixer.HasControl(slot); };
    m_ui->sldWave->setEnabled(!m_levels.WaveMissing);
    m_ui->chkWaveMute->setEnabled(!m_levels.WaveMissing && usable(kWaveMuteSlot));
    m_ui->sldMaster->setEnabled(usable(kMasterVolumeSlot));
    m_ui->chkMasterMute->setEnabled(usable(kMasterMuteSlot));
}

void frmMain::ShowWarning()
{
    // The label keeps its space while hidden (see the constructor), and UpdateTrayIcon applies the
    // same SoundOffWarning test, so the label and the icon always agree.
    m_ui->lblWarn->setVisible(SoundOffWarning(m_levels));
    UpdateTrayIcon();
}

void frmMain::OnMasterMuteClicked(bool checked)
{
    // Each handler updates m_levels before ShowWarning reads it, and writes only its own slot to
    // the mixer.
    m_levels.MasterMute = checked;
    m_mixer.SetMute(kMasterMuteSlot, checked);
    ShowWarning();
}

void frmMain::OnWaveMuteClicked(bool checked)
{
    m_levels.WaveMute = checked;
    m_mixer.SetMute(kWaveMuteSlot, checked);
    ShowWarning();
}

void frmMain::OnMasterChanged(int value)
{
    m_levels.MasterVolume = value;
    m_mixer.SetVolume(kMasterVolumeSlot, value);
    ShowWarning();
}

void frmMain::OnWaveChanged(int value)
{
    m_levels.WaveVolume = value;
    m_mixer.SetVolume(kWaveVolumeSlot, value);
    ShowWarning();
}

void frmMain::CreateTrayIcon()
{
    // Assigning replaces any earlier tray icon; the keys "open" and "close" are what
    // OnTrayMenuClick matches, and the "-" entry has none.
    m_frmSysTray = std::make_unique<frmSysTray>(m_imgSystray);
    m_frmSysTray->AddMenuItem(QStringLiteral("&Open Sonvik"), QStringLiteral("open"), true);
    m_frmSysTray->AddMenuItem(QStringLiteral("-"), QString(), false);
    m_frmSysTray->AddMenuItem(QStringLiteral("&Exit"), QStringLiteral("close"), false);
    m_frmSysTray->SetToolTip(QString::fromLatin1(kTrayTip));
    connect(m_frmSysTray.get(), &frmSysTray::MenuClick, this, &frmMain::OnTrayMenuClick);
    connect(m_frmSysTray.get(), &frmSysTray::SysTrayDoubleClick, this, &frmMain::ShowFromTray);
    connect(m_frmSysTray.get(), &frmSysTray::SysTrayMouseDown, this, &frmMain::OnTrayMouseDown);
    UpdateTrayIcon();
}

void frmMain::UpdateTrayIcon()
{
    // Null after RemoveTrayIcon, so icon changes after the close are skipped.
    if (m_frmSysTray)
        m_frmSysTray->SetIconHandle(SoundOffWarning(m_levels) ? m_imgSystray1 : m_imgSystray);
}

void frmMain::ShowTrayBalloon()
{
    if (m_frmSysTray)
        m_frmSysTray->ShowBalloonTip(
            QString::fromLatin1(kBalloonText), QString::fromLatin1(kBalloonTitle),
            QSystemTrayIcon::Information,
            static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(kBalloonTimeout).count()));
}

void frmMain::RemoveTrayIcon()
{
    m_frmSysTray.reset();
}

// The index is ignored and only the key counts; the tray's Exit asks before ending, the window's
// own close box does not.
void frmMain::OnTrayMenuClick(int, const QString &key)
{
    if (key == QLatin1String("open")) {
        ShowFromTray();
    } else if (key == QLatin1String("close")) {
        const auto answer =
            QMessageBox::warning(this, ProgramTitle(), QString::fromLatin1(kExitQuestion),
                                 QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes)
            OnExit();
    }
}

// A value of 2 opens the tray menu, 1 shows the balloon; any other value does nothing.
void frmMain::OnTrayMouseDown(int button)
{
    if (button == 2 && m_frmSysTray)
        m_frmSysTray->ShowMenu();
    else if (button == 1)
        ShowTrayBalloon();
}

// showNormal brings the window back whether it was hidden or minimized; raise and activateWindow
// then put it in front.
void frmMain::ShowFromTray()
{
    showNormal();
    raise();
    activateWindow();
}

void frmMain::changeEvent(QEvent *event)
{
    // The base class handles the event first; the hide is queued so that it runs after this state
    // change has been delivered, not inside it.
    QMainWindow::changeEvent(event);
    // Minimized, the window leaves the task bar: the tray icon brings it back. Without a
    // notification area it stays, or nothing could.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && m_setup.TrayAvailable)
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
}

void frmMain::closeEvent(QCloseEvent *event)
{
    // Nothing cancels the close: the close box or a close request ends the program.
    event->accept();
    // Removed here so the icon goes at once; the destructor's later reset then finds nothing to
    // remove.
    RemoveTrayIcon();
    m_announcer.ExitApp();
}

void frmMain::OnExit()
{
    // Both the menu's Exit and the tray's Exit (after its question) end here.
    m_announcer.ExitApp();
}

void frmMain::OnOptions()
{
    // Modal and on the stack; the window edits the announcer's settings in memory itself on "&OK",
    // so the exec result is not needed.
    frmSetting settings(m_announcer.Settings(), m_setup.IniPath, m_setup.ProgramFolder, this);
    settings.exec();
}

void frmMain::OnAbout()
{
    frmAbout about(ProgramTitle(), m_setup.FileVersion, this);
    about.SetBuildInfoShown(false);
    about.SetMakerLines({QStringLiteral("Voice announcer of the hall queue system"),
                         QStringLiteral("Made by the hall queue system project"),
                         QStringLiteral("Support: the hall's system administrator")});
    about.exec();
}

// m_netStatus is always set by the constructor's loop, since "NetStatus" is one of its keys.
void frmMain::SetNetStatus(const QString &text)
{
    m_netStatus->setText(text);
}

} // namespace hall
