// The start routine of the main program. Its end is in mainprogramend.cpp.
#include "mainapp/mainprogram.h"

#include "engine/bus/portcheck.h"
#include "engine/db/database.h"
#include "engine/db/laterschema.h"
#include "engine/db/locknet.h"
#include "engine/db/univnidb.h"
#include "engine/journal/pendingwork.h"
#include "engine/qman/engine.h"
#include "engine/qman/qmaninit.h"
#include "engine/qman/renew.h"
#include "engine/qman/schedule.h"
#include "engine/qman/ticketrecords.h"
#include "engine/queue/halltables.h"
#include "engine/shared/clock.h"
#include "engine/shared/optionsloader.h"
#include "engine/shared/peerallowlist.h"
#include "engine/shared/programstart.h"
#include "engine/shared/wait.h"
#include "engine/voice/voicedispatch.h"
#include "engine/voice/voiceserver.h"
#include "mainapp/clientserver.h"
#include "mainapp/datafolder.h"
#include "mainapp/mainloop.h"
#include "mainapp/programwindows.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace hall {

namespace {

constexpr std::chrono::milliseconds kSplashTime{5000};
constexpr std::chrono::milliseconds kSplashStep{1000};
constexpr int kExitDatabase = 1;
// How soon the start reads the tables again after the database refused them (each read
// itself waits as long as the long work's bounds let it).
constexpr std::chrono::milliseconds kStartLoadRetry{250};
// How long a second start gives its request to the first one to get out.
constexpr std::chrono::milliseconds kPostTimeout{2000};

const char kScheduleRefusal[] = "System Schedule inhibit Orvin running at this time, please "
                                "change System schedule in Corsys.ini";
const char kDatabaseError[] = "Database error!!!";

} // namespace

MainProgram::MainProgram(QString programFolder, OrvinCommandLine commandLine,
                         ProgramProfile profile, ProgramWindows &windows, const Clock &clock,
                         ::QObject *parent)
    : ::QObject(parent), m_clock(clock), m_ui(windows), m_programFolder(std::move(programFolder)),
      m_cmd(std::move(commandLine)), m_profile(profile), m_tables(std::make_unique<HallTables>()),
      m_bus(m_port, clock)
{
    if (m_cmd.NoStartPauses)
        m_initPauses = InitPauses::NoPauses();
    connect(&m_instance, &WindowChannel::MessageReceived, this, &MainProgram::OnInstanceMessage);
    connect(&m_port, &BusLink::LinkLost, this, [this] { SetCommStatus({}, {}, false); });
    connect(&m_port, &BusLink::LinkRestored, this, [this] { SetCommStatus({}, {}, true); });
}

MainProgram::~MainProgram()
{
    // The parts that point to others go first.
    m_loop.reset();
    m_clients.reset();
    if (m_db)
        m_db->SetConnectionBackHook({});
    m_engine.reset();
    m_dispatcher.reset();
    m_voiceServer.reset();
    m_lockNet.reset();
    if (m_db)
        m_db->CloseDatabase();
    if (CurrentLogWriter() == m_log.get())
        SetLogWriter(nullptr);
}

bool MainProgram::Main()
{
    m_starting = true;
    const bool running = Start();
    m_starting = false;
    if (m_closeAsked) {
        // Out of every box and wait now: the end runs as the close's would.
        Shutdown();
        ResumeWaits();
        return false;
    }
    return running;
}

bool MainProgram::Start()
{
    SettleDataFolderAndLog();
    if (m_closeAsked)
        return false;
    AddLog("-");
    AddLog("---System Startup---");
    if (!SingleInstance())
        return false;
    StopOldAnnouncer();
    if (!LoadOptionsAndSplash() || m_closeAsked || !LoadSettingsAndDatabase() || m_closeAsked)
        return false;
    return BuildEngineAndWindows() && !m_closeAsked && StartServersAndAnnouncer() && StartUnits();
}

void MainProgram::ShowStartBox(BoxIcon icon, const QString &text)
{
    if (!m_closeAsked)
        m_ui.ShowMessage(icon, text);
}

void MainProgram::SettleDataFolderAndLog()
{
    // The start delay shows the start-up checker window before anything else.
    const int16_t delay = StartDelaySeconds(m_cmd.Line);
    const auto formLoaded = [this] { return m_ui.StartupCheckLoaded() && !m_closeAsked; };
    if (delay > 0)
        RunStartupDelay(std::chrono::seconds(delay), m_ui.LoadStartupCheck(), formLoaded);

    QList<QByteArray> problems;
    m_dataPath = HasNoRoam(m_cmd.Line)
                     ? SetupDataFolder(m_programFolder, problems, m_cmd.SharedDataBase)
                     : m_programFolder;
    m_corsys = std::make_unique<IniFile>(CorsysIniPath(m_dataPath));
    m_voiceIni = std::make_unique<IniFile>(VoiceIniPath(m_dataPath));
    m_log = std::make_unique<LogWriter>(m_dataPath, m_clock);
    SetLogWriter(m_log.get());
    for (const QByteArray &line : problems)
        AddLog(line, LogStyle::Warning);

    // The port probe, only while the checker window of the delay is still open.
    if (delay > 0 && formLoaded()) {
        RunStartupPortCheck(*m_corsys, m_comm, m_ui.LoadStartupCheck(), formLoaded);
        m_ui.UnloadStartupCheck();
    }
}

bool MainProgram::LoadOptionsAndSplash()
{
    m_run.Terminate = false;
    m_run.InitCancelled = false;
    m_run.RenewTick = false;
    m_run.DayFlag = true;
    m_bus.SetRetryCount(1);
    if (m_profile.beforeSplashLine)
        AddLog("before splash");
    m_ui.ShowSplash();
    const QByteArray versionLine = m_profile.fileDescription
                                       ? VersionLogLine(m_version, m_profile.fileDescription)
                                       : QByteArray();
    LoadSystemOptions(
        *m_corsys, *m_voiceIni, m_options, m_profile.optionKeys,
        [this] { LoadSQLLogin(*m_corsys, m_login); }, versionLine);

    // The run schedule, then the rest of the splash's time.
    const QDeadlineTimer splashEnd(m_cmd.NoStartPauses ? std::chrono::milliseconds{0}
                                                       : kSplashTime);
    if (m_options.Schedule && m_clock.SecondsOfDay() > m_options.ScheduleEnd) {
        ShowStartBox(BoxIcon::Exclamation, QString::fromLatin1(kScheduleRefusal));
        m_ui.UnloadSplash();
        return false;
    }
    while (m_ui.SplashLoaded() && !splashEnd.hasExpired() && !m_closeAsked) {
        WaitFor(QDeadlineTimer(std::min<qint64>(
            std::chrono::duration_cast<std::chrono::milliseconds>(kSplashStep).count(),
            splashEnd.remainingTime())));
        m_ui.SetSplashStatus(static_cast<float>(splashEnd.remainingTime()) / 1000.0f);
    }
    return true;
}

bool MainProgram::LoadSettingsAndDatabase()
{
    AddLog("---System Initialize..");
    LoadCommSettings(*m_corsys, m_comm);
    if (!LoadVniTables(m_programFolder, m_vni))
        ShowStartBox(BoxIcon::None, QString::fromLatin1(kVniLoadErrorText));
    AddLog("before DBOpen..");
    if (m_closeAsked || !OpenTheDatabase())
        return false;
    // Without the pairs (logged) the windows show VNI text as its bytes.
    (void)LoadUniVni(m_programFolder, m_uni,
                     m_profile.vniPairMapColumn ? UniVniPairColumn::VNIvowelMap
                                                : UniVniPairColumn::VNIvowels);
    return true;
}

bool MainProgram::BuildEngineAndWindows()
{
    // The main window, the engine, its day and its tables.
    BuildEngine();
    AddLog("before Load frmMain..");
    m_ui.LoadMainWindow(*this);
    m_engine->seams.objectMap = m_ui.ObjectMap();
    m_engine->seams.progress = m_ui.Progress();
    AddLog("before Execute autoDelete..");
    AutoDeleteArchive(*m_engine);
    return LoadTheHall();
}

bool MainProgram::LoadTheHall()
{
    QByteArray waitingFor; // what the start waits for; empty while it does not
    // Said once, at the first step the database refused for the moment.
    const auto waits = [this, &waitingFor](const QByteArray &why) {
        if (!waitingFor.isEmpty() || why.isEmpty())
            return;
        waitingFor = why.simplified();
        AddLog("The start waits for the database (" + waitingFor + "); it tries again every " +
                   QByteArray::number(qlonglong(
                       std::chrono::duration_cast<std::chrono::milliseconds>(kStartLoadRetry)
                           .count())) +
                   " ms and serves nobody until it has read the hall's tables",
               LogStyle::Warning);
        m_ui.ShowStartWait(
            QStringLiteral("Waiting for the database: %1").arg(QString::fromUtf8(waitingFor)));
    };
    for (bool first = true;; first = false) {
        // The journal's work a refusing database left waiting, the renew and the work of
        // earlier days, before the tables are read: at the first try, and again at a later
        // one only for what is still to do (a read that commits would end the database's
        // episode of refusals, and its log line would come again each time). The journal's
        // work and the renew may wait while the tables can be read (a database that
        // refuses writes only); a renew or an archive refused for the moment says at once
        // that the start waits, before the reads, which may meet the same refusal.
        const bool flushed = first || (m_db->Pending().Waiting() && FlushTicketRecords(*m_engine));
        if (first)
            AddLog("before Check Renew..");
        // Decided again at every try, so a start whose wait outlasts ResetAt renews the day
        // that ended there; a renew date that cannot be read decides nothing and is read again.
        const bool renewed = CheckRenew(*m_engine, *m_corsys, true, {});
        if (m_run.RenewDateUnread) {
            waits(m_db->Refusal().isEmpty() ? QByteArray("the date of the last renew")
                                            : m_db->Refusal());
            WaitFor(QDeadlineTimer(kStartLoadRetry));
            if (m_closeAsked)
                return false;
            continue;
        }
        // A spill of an earlier day stored by this start after its day's renew goes to its day.
        if ((flushed || renewed) && !ArchiveEarlierDays(*m_engine)) {
            if (first)
                AddLog("Renew: tickets of earlier days are not archived now; the next renew "
                       "archives them",
                       LogStyle::Warning);
            waits(m_db->Refusal());
        }
        if (first)
            AddLog("before Init Qman..");
        m_bus.ResetSequenceTable();
        int16_t next = 0;
        QByteArray why;
        const HallLoad load = LoadHall(*m_engine, next, why);
        if (load == HallLoad::Loaded) {
            m_run.GlobalTicketNo = next;
            // The renew fell due while the hall was read: it is read again with the renew.
            if (CheckRenew(*m_engine, *m_corsys, true, {}))
                continue;
            break;
        }
        if (load == HallLoad::Failed) {
            // Not for the moment: the hall would serve on tables it could not read.
            AddLog("The hall's tables cannot be read; the program ends", LogStyle::Error);
            ShowStartBox(BoxIcon::Critical, QString::fromLatin1(kDatabaseError));
            m_exitCode = kExitDatabase;
            return false;
        }
        waits(why);
        WaitFor(QDeadlineTimer(kStartLoadRetry));
        if (m_closeAsked)
            return false;
    }
    if (!waitingFor.isEmpty()) {
        AddLog("The start read the hall's tables; it goes on", LogStyle::Information);
        m_ui.ShowStartWait({});
    }
    // The restore has read: from now on the writer stores the waiting work.
    m_db->Pending().ResumeWriter();
    return true;
}

bool MainProgram::StartServersAndAnnouncer()
{
    // The series are restored from what was stored: a ticket the last run reserved is known
    // only once its unit reports it, so none is offered before the first walk heard them.
    m_run.UnitsUnheard = true;
    OpenBusPort();
    if (m_closeAsked)
        return false;
    AddLog("before NetInit..");
    if (!m_clients->NetInit()) {
        AddLog("Client server cannot listen: " + m_clients->ListenErrorText().toLocal8Bit(),
               LogStyle::Error);
        ShowStartBox(BoxIcon::Exclamation, QString::fromLatin1(kServerBusyText));
    }
    if (m_closeAsked)
        return false;
    AddLog("Graphic Setup..");
    AddLog("before frmmain.Show..");
    m_ui.ShowMainWindow();
    m_ui.StartVoiceServer(*m_voiceServer);
    m_ui.UnloadSplash();
    if (m_closeAsked)
        return false;
    if (m_options.VoiceMode == VoiceTransport::Undecided)
        m_options.VoiceMode = VoiceModeFromVersion(GetFileProductVersion(
            QDir(m_programFolder).filePath(QLatin1String(kAnnouncerProgram))));
    m_dispatcher->SetVoiceMode(m_options.VoiceMode);
    StartAnnouncer();
    if (m_closeAsked)
        return false;
    StartKiosk();
    return true;
}

bool MainProgram::StartUnits()
{
    if (m_port.PortOpenOk()) {
        AddLog("Initialize system..");
        RunInitQObjects();
    } else {
        AddLog("No COM to Initialize system.");
        m_run.UnitsUnheard = false; // no dispenser can report
    }
    if (m_closeAsked)
        return false;
    LoadSchedule(*m_engine, *m_corsys);
    // The autostart entry's "/minimize": the window was shown above and now goes to the
    // tray (or the task bar where there is no tray).
    if (m_profile.minimizeWord && m_cmd.Line.toLower().contains(QLatin1String("minimize")))
        m_ui.MinimizeMainWindow();
    AddLog("End initialize.");
    m_loop->Start();
    return true;
}

bool MainProgram::SingleInstance()
{
    switch (m_instance.Listen(m_cmd.InstanceTitle)) {
    case WindowChannel::ListenResult::Listening:
        return true;
    case WindowChannel::ListenResult::TitleTaken: {
        // The running one comes to the front; this one ends once the request is out.
        WindowMessagePoster poster;
        if (poster.PostWindowMessage(m_cmd.InstanceTitle, {kWindowShowRequest, 0}))
            WaitUntil([&poster] { return poster.InFlight() == 0; }, QDeadlineTimer(kPostTimeout),
                      &poster, &WindowMessagePoster::AllThrough);
        m_exitCode = 0;
        return false;
    }
    case WindowChannel::ListenResult::Failed:
        break;
    }
    AddLog("Single instance check failed: " + m_instance.ErrorText().toLocal8Bit(),
           LogStyle::Warning);
    return true;
}

void MainProgram::OnInstanceMessage(int32_t wParam, int32_t lParam)
{
    Q_UNUSED(lParam);
    if (wParam == kWindowShowRequest) {
        AddLog("Brought to the front by a second start");
        m_ui.BringToFront();
    } else if (wParam == kWindowCloseRequest)
        RequestClose();
}

void MainProgram::StopOldAnnouncer()
{
    m_voiceServer =
        std::make_unique<VoiceServer>(LoadPeerAllowList(*m_corsys), m_cmd.VoicePort, m_clock);
    m_dispatcher = std::make_unique<VoiceDispatcher>(*m_tables, m_options.VoiceMode, *m_voiceServer,
                                                     m_cmd.AnnouncerMessageWindow);
    if (m_oldAnnouncer.Watch(m_cmd.AnnouncerWindow))
        m_dispatcher->KillVoiceProgram(m_cmd.AnnouncerWindow);
}

void MainProgram::StartAnnouncer()
{
    // An announcer asked to close at start must be gone, or the new one would find its
    // window and end at once.
    if (!m_oldAnnouncer.WaitGone() && !m_closeAsked)
        AddLog("The announcer left running did not end; a new one is started all the same",
               LogStyle::Warning);
    // An announcer started now would hear of no end.
    if (m_closeAsked)
        return;
    const QString program = QDir(m_programFolder).filePath(QLatin1String(kAnnouncerProgram));
    m_announcerStarted = RunApp(program, AnnouncerArguments(m_cmd));
    if (!m_announcerStarted)
        AddLog("The announcer could not be started: " + QFile::encodeName(program),
               LogStyle::Warning);
}

void MainProgram::StartKiosk()
{
    if (!m_profile.kioskProgram)
        return;
    // This name exactly (the file system here tells the cases apart): a file of another
    // case is not the kiosk. Started by its path alone, from an argument vector.
    const QString program = QDir(m_programFolder).filePath(QLatin1String(m_profile.kioskProgram));
    if (!QFileInfo(program).isFile())
        return;
    if (!RunApp(program, {}, &m_kioskPid))
        AddLog("The kiosk program could not be started: " + QFile::encodeName(program),
               LogStyle::Warning);
}

bool MainProgram::OpenTheDatabase()
{
    m_db = std::make_unique<Database>(m_dataPath, m_clock);
    if (m_profile.operatorDescriptions)
        m_db->SetSchemaUpgrade(&UpgradeSchema);
    if (m_db->OpenDatabase(m_login, m_ui.SqlPrompt(*m_corsys))) {
        // Ticket work a crash left waiting, and what an earlier stop could keep in neither
        // store, goes in before anything reads the tables; what the database still
        // refuses waits, and the restore puts it on top of the tables.
        // The writer starts once the restore has read the tables (LoadTheHall).
        if (!m_db->Pending().UseJournal(
                QDir(m_dataPath).filePath(QLatin1String(kPendingJournalName)),
                m_db->PendingSpillFiles(), PendingWork::Writer::Later))
            AddLog("The database does not store the journal's ticket work yet; the queues are "
                   "given back with it and it is written as soon as the database takes it",
                   LogStyle::Warning);
        m_lockNet = std::make_unique<DatabaseLockNet>(*m_db);
        return true;
    }
    // A login window closed by the close request is no database error.
    if (m_closeAsked)
        return false;
    m_ui.ShowMessage(BoxIcon::Critical, QString::fromLatin1(kDatabaseError));
    m_exitCode = kExitDatabase;
    return false;
}

void MainProgram::BuildEngine()
{
    m_engine.reset(
        new QueueEngine{*m_tables, m_run, m_options, m_bus, *m_db, m_clock, &m_vni, {}, m_profile});
    m_engine->seams.announcer = m_dispatcher.get();
    UpdateStoreState(*m_engine);
    // Work that waited for a server that was away is written as soon as it is back.
    m_db->SetConnectionBackHook([engine = m_engine.get()] { FlushTicketRecords(*engine); });
    m_clients = std::make_unique<ClientServer>(*m_engine, m_uni, LoadPeerAllowList(*m_corsys),
                                               m_cmd.ClientPort);
    MainLoopParts parts;
    parts.corsys = m_corsys.get();
    parts.clients = m_clients.get();
    parts.port = &m_port;
    parts.initQObjects = [this] { RunInitQObjects(); };
    parts.shutdown = [this] { Shutdown(); };
    m_loop = std::make_unique<MainLoop>(*m_engine, std::move(parts));
    connect(m_loop.get(), &MainLoop::Ended, this, &MainProgram::EndRun);
    m_engine->seams.shutdownPC = [this] { ShutdownPC(); };
}

void MainProgram::OpenBusPort()
{
    const bool opened = m_port.OpenPort(m_comm);
    if (!opened)
        ShowStartBox(BoxIcon::Critical, m_port.LastErrorText());
    SetCommStatus(m_comm.Device, m_comm.Baud, opened);
}

void MainProgram::RunInitQObjects()
{
    const InitResult result = InitQObjects(*m_engine, m_dataPath, m_initPauses);
    m_ui.InitDone(result);
    m_loop->Wake();
}

void MainProgram::SetCommStatus(const QByteArray &portName, const QByteArray &speed, bool connected)
{
    if (CommStatusView *view = m_ui.CommStatus())
        view->SetCommStatus(portName, speed, connected);
    if (m_loop)
        m_loop->SetTimer1Running(connected);
}

void MainProgram::SetQueueStarted(bool started)
{
    m_run.QueueStarted = started;
    m_bus.SetRetryCount(1);
    if (m_loop)
        m_loop->Wake();
}

} // namespace hall
