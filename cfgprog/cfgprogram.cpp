// The configuration program's start and end.
#include "cfgprog/cfgprogram.h"

#include "cfgprog/cfgdatabase.h"
#include "engine/bus/commstatus.h"
#include "engine/db/univnidb.h"
#include "engine/qman/qmaninit.h"
#include "engine/queue/halltables.h"
#include "engine/queue/tablelookups.h"
#include "engine/shared/clock.h"
#include "engine/shared/filenames.h"
#include "engine/shared/optionsloader.h"
#include "engine/shared/voicelink.h"

#include <QDir>

namespace hall {

namespace {

// Looks the file up in `folder` regardless of letter case.
QString FileIn(const QString &folder, const char *name)
{
    return FindFileNoCase(folder, QString::fromLatin1(name));
}

} // namespace

// Members initialise in declaration order, and these initialisers depend on it: m_corsys needs
// m_folder, m_bus needs m_port, m_engine holds references to members declared before it, and
// m_runner, m_uploads and m_hubs need m_engine. Reordering the members in the header would break
// this.
CfgProgram::CfgProgram(QString programFolder, ProgramProfile profile, const Clock &clock,
                       CfgStartView &view)
    : m_folder(std::move(programFolder)), m_profile(profile), m_clock(clock), m_view(view),
      m_log(m_folder, clock), m_corsys(FileIn(m_folder, "Corsys.ini")),
      m_tables(std::make_unique<HallTables>()), m_db(m_folder, clock),
      m_bus(m_port, clock), m_engine{*m_tables, m_run,  m_options, m_bus,    m_db,
                                     clock,     &m_vni, {},        m_profile},
      m_runner(m_bus, m_run), m_uploads(m_engine, m_runner, m_folder), m_hubs(m_engine, m_runner),
      m_voiceWindow(QString::fromLatin1(kVoiceMessageWindow))
{
    SetLogWriter(&m_log);
}

CfgProgram::~CfgProgram()
{
    // Cleared only while it is still this program's writer, so a writer installed later is left in
    // place.
    if (CurrentLogWriter() == &m_log)
        SetLogWriter(nullptr);
}

QString CfgProgram::HelpFilePath() const
{
    return QDir(m_folder).filePath(QStringLiteral("help/help.chm"));
}

bool CfgProgram::Main()
{
    // The presets of the options and run flags: the loader and the members start from them.
    m_options = SystemOptions();
    AddLog("-");
    AddLog("---System Startup---");
    // The run flags go back to their presets before anything reads them.
    m_run = RunState();
    m_bus.SetRetryCount(1);

    const IniFile voice(FileIn(m_folder, "voice.ini"));
    LoadSystemOptions(m_corsys, voice, m_options, m_profile.optionKeys);
    AddLog("---System Initialize..");
    LoadCommSettings(m_corsys, m_comm);
    // Failed VNI tables are shown, but the start still goes on.
    if (!LoadVniTables(m_folder, m_vni))
        m_view.ShowCritical(QString::fromLatin1(kVniLoadErrorText));
    // The windows show VNI text as Unicode; without the pairs (logged) they show the bytes.
    (void)LoadUniVni(m_folder, m_uniVni);
    AddLog("before DBOpen..");

    QString file;
    // A cancel ends the start before the database, the engine or the port is touched, so there is
    // nothing for Shutdown to undo.
    if (!m_view.AskDatabaseFile(m_folder, file))
        return false;

    // The lock net exists only on an open file. If the open fails, the start goes on with the
    // database closed, and InitQman still runs.
    if (OpenDatabase(m_db, file))
        m_lockNet = std::make_unique<DatabaseLockNet>(m_db);
    else
        m_view.ShowCritical(QStringLiteral("Can't open Queue database!\n") +
                            QDir::toNativeSeparators(file));
    InitQman(m_engine);
    m_bus.ResetSequenceTable();
    int16_t next = 0;
    // GlobalTicketNo keeps its RunState preset unless the tickets were restored.
    if (RestoreTickets(m_engine, next))
        m_run.GlobalTicketNo = next;

    // The main window is loaded before the port opens so its status display can show the result;
    // SetCommStatus reports IsOpen even after a failed open.
    CommStatusView &status = m_view.LoadMainWindow();
    if (!m_port.OpenPort(m_comm))
        m_view.ShowCritical(m_port.LastErrorText());
    status.SetCommStatus(m_comm.Device, m_comm.Baud, m_port.IsOpen());
    AddLog(m_port.PortOpenOk() ? "Initialize system.." : "No COM to Initialize system.");
    m_view.ShowQueueWindow();
    AddLog("End initialize.");
    return true;
}

void CfgProgram::Shutdown(bool keepDatabase)
{
    // The guard makes a second call, from any path, a no-op.
    if (m_ended)
        return;
    m_ended = true;
    m_run.Terminate = true;
    AnnounceClosing();
    // The windows go first, so no grid holds the connection when it closes; the event
    // loop ends once this returns.
    m_view.EndProgram();
    if (!keepDatabase) {
        // Closed before the backup, so the file is free to copy.
        m_lockNet.reset();
        m_db.CloseDatabase();
        // The result is not checked: a failed backup is logged and leaves the register as it was.
        BackupDatabase(m_folder, m_corsys, m_clock);
    }
    // The port closes last, and also when keepDatabase is true.
    m_port.ClosePort();
}

void CfgProgram::AnnounceClosing()
{
    switch (m_options.VoiceMode) {
    case VoiceTransport::WindowMessage:
        // No announcer window: nothing is sent, and nothing reported.
        m_poster.PostWindowMessage(m_voiceWindow, {kVoiceCmdQuit, 0});
        break;
    case VoiceTransport::Network:
        AddLog("Closing voice:localnet Not support!");
        break;
    case VoiceTransport::Undecided:
        break;
    }
}

void RefreshObjectsView(const HallTables &tables, bool queueStarted, ObjectMapView &view)
{
    // Bounded by kQObjectSlots as well, so a count above the view's slots draws no more than the
    // view holds.
    for (int16_t i = 0; i < tables.QObjectCount && i < kQObjectSlots; ++i) {
        const hall::QObject &object = tables.QObjects[i];
        // The trailing false and 0 are the status change and status byte, which this program never
        // has.
        view.DrawQObjectStatus(i, object.d_Type, queueStarted && object.Alive, false, 0);
    }
}

int16_t QObjectIndexByNumber(const HallTables &tables, uint8_t number)
{
    return FindQObjectByNumber(tables, number);
}

} // namespace hall
