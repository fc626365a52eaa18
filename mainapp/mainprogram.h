// The main program as a whole: the start routine (Main), which settles the data folder,
// refuses a second instance, loads the options, opens the database, builds the engine,
// opens the bus port, starts the client and voice servers and the announcer, initialises
// the units and starts the main loop; and the end of the program (Shutdown, and the daily
// power-off ShutdownPC). It owns every part of the run and hands them to the windows.
#pragma once

#include "engine/bus/bus.h"
#include "engine/bus/busport.h"
#include "engine/bus/commsettings.h"
#include "engine/bus/commstatus.h"
#include "engine/db/corbaseregistry.h"
#include "engine/db/sqllogin.h"
#include "engine/queue/runstate.h"
#include "engine/shared/inifile.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/programprofile.h"
#include "engine/shared/systemoptions.h"
#include "engine/shared/windowchannel.h"
#include "engine/vni/univni.h"
#include "engine/vni/vnitables.h"
#include "mainapp/announcerstart.h"
#include "mainapp/initqobjects.h"
#include "mainapp/orvincommandline.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace hall {

enum class BoxIcon;
class ClientServer;
class Clock;
class Database;
class DatabaseLockNet;
class MainLoop;
class ProgramWindows;
class VoiceDispatcher;
class VoiceServer;
struct HallTables;
struct QueueEngine;

class MainProgram final : public ::QObject, public CommStatusView
{
    Q_OBJECT

public:
    // `windows` and `clock` must outlive the program. `programFolder` holds the program
    // files (the announcer, the VNI tables, UniVni.zdb, the files a new data folder is
    // filled from); `profile` is the main program's (MakeProgramProfile).
    MainProgram(QString programFolder, OrvinCommandLine commandLine, ProgramProfile profile,
                ProgramWindows &windows, const Clock &clock, ::QObject *parent = nullptr);
    ~MainProgram() override;
    MainProgram(const MainProgram &) = delete;
    MainProgram &operator=(const MainProgram &) = delete;

    // The pauses of InitQObjects (tests run without them).
    void SetInitPauses(const InitPauses &pauses) { m_initPauses = pauses; }
    // The program's version ("6.10.8"), for the version line of a profile with a file
    // description. Set before Main.
    void SetProgramVersion(const QByteArray &version) { m_version = version; }
    // What powers the PC off at the daily shutdown; tests install a recorder. Unset: the
    // command of [SCHEDULE] ShutdownCommand (StartPowerOff).
    void SetPowerOff(std::function<void()> powerOff) { m_powerOff = std::move(powerOff); }

    // The start routine up to the main loop, which it starts. False when the start ended
    // the program (a second instance, the run schedule, the database, a close request
    // during the start): ExitCode() then says how. A close asked during the start (the
    // window channel's, SIGTERM) closes the box open then and ends the wait under way;
    // the start stops at its next step and runs Shutdown there, outside any box or wait.
    bool Main();
    int ExitCode() const { return m_exitCode; }

    // Ends the program: the announcer is told, the client server stops listening, the
    // waiting ticket work is kept (or counted in the log and a box), the database closes,
    // the windows are unloaded, "---System Terminate---" is logged and Ended tells the
    // program's event loop to end. Runs once; safe inside a wait.
    void Shutdown();
    // The daily power-off, called by the schedule check from a main-loop pass: Terminate
    // is set, the announcer is told, the client server stops listening, the database
    // closes, the simulators go, the power-off starts (a failure is logged), the windows
    // are unloaded. The pass then ends the run with "---System Terminate---". Runs once,
    // and not after Shutdown.
    void ShutdownPC();
    // Who asks the program to end: the user (a box may then say what the end could not
    // keep) or the system (SIGTERM: nothing waits for an answer, the log says it).
    enum class CloseBy { User, System };
    // The main window's close (its close box, or a close request to its window channel),
    // or the system's: the queue stops, the exchange under way ends (at most 3 s), then
    // Shutdown. During Main, the start ends instead (see there).
    void RequestClose(CloseBy by = CloseBy::User);
    // The start button: the queue starts or stops at the next pass.
    void SetQueueStarted(bool started);
    // The units' initialisation as the start routine and the renew run it.
    void RunInitQObjects();

    // CommStatusView: the main window's status, and Timer1 running while connected.
    void SetCommStatus(const QByteArray &portName, const QByteArray &speed,
                       bool connected) override;

    // The parts, for the windows. Valid once Main has built them.
    const QString &ProgramFolder() const { return m_programFolder; }
    const QString &DataPath() const { return m_dataPath; }
    const OrvinCommandLine &CommandLine() const { return m_cmd; }
    const IniFile &Corsys() const { return *m_corsys; }
    QueueEngine &Engine() { return *m_engine; }
    SystemOptions &Options() { return m_options; }
    RunState &Run() { return m_run; }
    HallTables &Tables() { return *m_tables; }
    BusPort &Port() { return m_port; }
    Bus &TheBus() { return m_bus; }
    Database &Db() { return *m_db; }
    ClientServer &Clients() { return *m_clients; }
    VoiceServer &Voice() { return *m_voiceServer; }
    VoiceDispatcher &Dispatcher() { return *m_dispatcher; }
    MainLoop &Loop() { return *m_loop; }
    CorbaseRegistry &Corbase() { return m_corbase; }
    const VniTables &Vni() const { return m_vni; }
    const UniVniTable &UniVni() const { return m_uni; }
    SqlLogin &Login() { return m_login; }
    CommSettings &Comm() { return m_comm; }

signals:
    // Shutdown has run: the process is to end.
    void Ended();

private:
    // The phases of Main, in order; a false one ends the start, and so does a close
    // asked meanwhile (m_closeAsked), checked after every step that can show a box or wait.
    bool Start();
    void SettleDataFolderAndLog();
    bool LoadOptionsAndSplash();
    bool LoadSettingsAndDatabase();
    bool BuildEngineAndWindows();
    // The start's reads of the hall (the journal's work, the renew, LoadHall), tried again
    // while the database refuses them for the moment (one log line, the windows say so);
    // then the ticket writer starts. False when the start ends: a read that failed for good
    // (the database box), or a close asked meanwhile.
    bool LoadTheHall();
    bool StartServersAndAnnouncer();
    bool StartUnits();
    // A box of the start: none once a close was asked, since nobody waits for its answer.
    void ShowStartBox(BoxIcon icon, const QString &text);

    void OnInstanceMessage(int32_t wParam, int32_t lParam);
    bool SingleInstance();
    void StopOldAnnouncer();
    void StartAnnouncer();
    bool OpenTheDatabase();
    void BuildEngine();
    void OpenBusPort();
    void StartKiosk();
    // Both ends' first steps: Terminate, the announcer told (one this run started and the
    // quit did not reach: closed by its window), the listener stopped, the
    // waiting ticket work kept (PendingWork::Stop; a box names what neither store kept
    // when the user asked for the end), the database closed.
    void EndQueueWork(bool userEnd);
    void PowerOff();
    void EndRun();

    const Clock &m_clock;
    ProgramWindows &m_ui;
    QString m_programFolder;
    OrvinCommandLine m_cmd;
    ProgramProfile m_profile;
    InitPauses m_initPauses;
    int m_exitCode = 0;
    bool m_shutDown = false;
    bool m_starting = false;   // Main runs: a close request ends the start
    bool m_closeAsked = false; // a close was asked during the start
    bool m_announcerStarted = false;
    bool m_systemClose = false; // the end was asked for by the system (no box)
    bool m_ended = false;
    QByteArray m_version;
    std::function<void()> m_powerOff;
    qint64 m_kioskPid = 0; // kept, never read: the kiosk runs on its own

    QString m_dataPath;
    std::unique_ptr<IniFile> m_corsys;
    std::unique_ptr<IniFile> m_voiceIni;
    std::unique_ptr<LogWriter> m_log;

    std::unique_ptr<HallTables> m_tables;
    RunState m_run;
    SystemOptions m_options;
    SqlLogin m_login;
    CommSettings m_comm;
    VniTables m_vni;
    UniVniTable m_uni;
    CorbaseRegistry m_corbase;

    BusPort m_port;
    Bus m_bus;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<DatabaseLockNet> m_lockNet; // on m_db's file while it is open
    std::unique_ptr<VoiceServer> m_voiceServer;
    std::unique_ptr<VoiceDispatcher> m_dispatcher;
    std::unique_ptr<QueueEngine> m_engine;
    std::unique_ptr<ClientServer> m_clients;
    std::unique_ptr<MainLoop> m_loop;

    WindowChannel m_instance;
    AnnouncerWatch m_oldAnnouncer;
};

} // namespace hall
