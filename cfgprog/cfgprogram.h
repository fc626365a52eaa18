// One run of the configuration program Orvincfg: the parts it owns from start to end (log,
// options, tables, working database, bus port), its start sequence (Main) and its end
// (Shutdown). It runs no queue and polls nothing: Main loads the hall, opens the bus port
// and shows the queue configuration window; the program then lives on window events until
// Shutdown. Windows are reached through CfgStartView, so the start runs headless in tests.
#pragma once

#include "cfgprog/deviceupload.h"
#include "cfgprog/hubconfig.h"
#include "cfgprog/unitrunner.h"
#include "engine/bus/bus.h"
#include "engine/bus/busport.h"
#include "engine/bus/commsettings.h"
#include "engine/db/database.h"
#include "engine/db/locknet.h"
#include "engine/qman/engine.h"
#include "engine/queue/runstate.h"
#include "engine/shared/inifile.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/programprofile.h"
#include "engine/shared/systemoptions.h"
#include "engine/shared/windowchannel.h"
#include "engine/vni/univni.h"
#include "engine/vni/vnitables.h"

#include <QString>

#include <memory>

namespace hall {

class Clock;
class CommStatusView;
struct HallTables;

// The reload's warning for a service enabled since the start (one box per such service).
inline constexpr char kQueueSystemChangedText[] =
    "Warning, Queue system has changed, you must restart program to apply these changes.";
// When a table of the configuration could not be read again.
inline constexpr char kReloadFailedText[] =
    "The configuration could not be read from the database; see the log.";

// What the start needs of the program's windows. The windows implement it; tests answer
// it themselves.
class CfgStartView
{
public:
    virtual ~CfgStartView() = default;
    // The file-open dialog for the working database ("Corbase Access Database *.mdb",
    // pattern "*.mdb"), starting in `folder`. False when cancelled; otherwise `file` holds
    // the chosen file.
    virtual bool AskDatabaseFile(const QString &folder, QString &file) = 0;
    // Loads the main window, hidden (its load writes its own log lines), and gives its
    // link status display.
    virtual CommStatusView &LoadMainWindow() = 0;
    // A critical message box with the system's text.
    virtual void ShowCritical(const QString &text) = 0;
    // Shows the queue configuration window, not modal.
    virtual void ShowQueueWindow() = 0;
    // Unloads the windows and asks the event loop to end, which it does once Shutdown,
    // which calls this first, has closed the database and made the backup.
    virtual void EndProgram() = 0;
};

class CfgProgram
{
public:
    // Everything lives in `programFolder`: Corsys.ini, voice.ini, the log, the VNI tables,
    // Corbase.mdb and its backups. Installs the program's log writer (Log<day>.txt in the
    // program folder's Log folder) for as long as it lives. `clock` and `view` must outlive
    // it.
    CfgProgram(QString programFolder, ProgramProfile profile, const Clock &clock,
               CfgStartView &view);
    ~CfgProgram();
    CfgProgram(const CfgProgram &) = delete;
    CfgProgram &operator=(const CfgProgram &) = delete;

    // The start sequence, with its log lines from "-" and "---System Startup---" to "End
    // initialize.". False when the database dialog was cancelled: the program must end at
    // once, with no Shutdown and no backup. From the dialog on a failing step is logged
    // (a database that does not open is also shown) and the start goes on.
    bool Main();

    // The end: Terminate set, AnnounceClosing, the windows unloaded
    // (CfgStartView::EndProgram), unless `keepDatabase` the database closed and the daily
    // backup made, the bus port closed. A second call does nothing. Every caller of the
    // program passes false.
    void Shutdown(bool keepDatabase = false);

    // Tells the announcer that the program closes, by the transport of voice.ini: the quit
    // message to its message window (window message), a log line that a network
    // announcer is not told (network), nothing otherwise.
    void AnnounceClosing();

    // The title of the announcer's message window (tests give their own).
    void SetVoiceMessageWindow(const QString &title) { m_voiceWindow = title; }

    const QString &ProgramFolder() const { return m_folder; }
    QString HelpFilePath() const;
    const IniFile &Corsys() const { return m_corsys; }
    const SystemOptions &Options() const { return m_options; }
    // The hub options dialog changes FromToval for the run.
    SystemOptions &Options() { return m_options; }
    RunState &Run() { return m_run; }
    HallTables &Tables() { return *m_tables; }
    Database &Db() { return m_db; }
    BusPort &Port() { return m_port; }
    Bus &BusLine() { return m_bus; }
    const CommSettings &Comm() const { return m_comm; }
    // "Set COM Port" changes the settings for the run.
    CommSettings &Comm() { return m_comm; }
    const VniTables &Vni() const { return m_vni; }
    const UniVniTable &UniVni() const { return m_uniVni; }
    QueueEngine &Engine() { return m_engine; }
    const ProgramProfile &Profile() const { return m_profile; }
    // The runs of sends over many units: one at a time for the whole program.
    UnitRunner &Runner() { return m_runner; }
    DeviceUploads &Uploads() { return m_uploads; }
    HubSetup &Hubs() { return m_hubs; }

private:
    QString m_folder;
    ProgramProfile m_profile;
    const Clock &m_clock;
    CfgStartView &m_view;
    LogWriter m_log;
    IniFile m_corsys;
    SystemOptions m_options;
    RunState m_run;
    std::unique_ptr<HallTables> m_tables;
    Database m_db;
    std::unique_ptr<DatabaseLockNet> m_lockNet; // on m_db's file while it is open
    BusPort m_port;
    Bus m_bus;
    CommSettings m_comm;
    VniTables m_vni;
    UniVniTable m_uniVni;
    QueueEngine m_engine;
    UnitRunner m_runner;
    DeviceUploads m_uploads;
    HubSetup m_hubs;
    WindowMessagePoster m_poster;
    QString m_voiceWindow;
    bool m_ended = false;
};

// The object map's refresh on each tick of the main window's Timer2: every loaded object's
// status marks, drawn idle (not alive) while the queue is not started, else with the
// object's alive flag; this program never has a status change or status byte to show.
void RefreshObjectsView(const HallTables &tables, bool queueStarted, ObjectMapView &view);

// The index of the first loaded object whose d_Number is `number`; -1 when none.
int16_t QObjectIndexByNumber(const HallTables &tables, uint8_t number);

} // namespace hall
