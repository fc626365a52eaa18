// The main window's menu commands: the windows they open and the commands to the units.
#include "mainapp/ui/frmmain.h"

#include "ui_frmmain.h"

#include "engine/bus/bus.h"
#include "engine/db/database.h"
#include "engine/db/halllookups.h"
#include "engine/db/sqllogin.h"
#include "engine/qman/engine.h"
#include "engine/qman/fontupload.h"
#include "engine/qman/hubcommands.h"
#include "engine/qman/powerup.h"
#include "engine/queue/halltables.h"
#include "engine/queue/runstate.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/systemoptions.h"
#include "engine/shared/ui/aboutinfo.h"
#include "engine/shared/ui/fileviewer.h"
#include "engine/shared/ui/frmabout.h"
#include "engine/shared/ui/mainwindowtray.h"
#include "engine/ui/devicetestwindows.h"
#include "engine/ui/frmvoiceclient.h"
#include "engine/ui/sqlloginprompt.h"
#include "engine/vni/univni.h"
#include "mainapp/statusgrids.h"
#include "setup/autostart.h"
#include "setup/backuprestore.h"
#include "setup/configreload.h"
#include "setup/queuesetup.h"
#include "setup/ui/frmchangepsw.h"
#include "setup/ui/frmchangeweight.h"
#include "setup/ui/frmeditqueue.h"
#include "setup/ui/frmmessage.h"
#include "setup/ui/frmoptions.h"
#include "setup/ui/frmpassword.h"
#include "setup/ui/frmpoweronoff.h"
#include "setup/ui/frmqueue.h"
#include "setup/ui/frmrestore.h"
#include "setup/ui/frmsetport.h"
#include "setup/ui/frmuser.h"
#include "setup/ui/frmutils.h"
#include "setup/ui/maintenancebox.h"
#include "setup/ui/queuetabs.h"
#include "setup/ui/sendconfig.h"
#include "ticket/reports/reportquery.h"
#include "ticket/ui/frmdesignticket.h"
#include "ticket/ui/frmrptreview.h"
#include "ticket/ui/frmstatisticsql.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QTableWidget>
#include <QTableWidgetItem>

namespace hall {

namespace {

// The help file in the program folder.
const QString kHelpFile = QStringLiteral("help/help.chm");

// The hourglass for a command that holds the program on the bus; back to normal when the
// command's message was answered.
class WaitCursor
{
public:
    // Pushes the hourglass in the constructor and pops it in the destructor, so it lasts exactly
    // as long as the object. OnVniFont and OnInitHub put it in an inner block so it is gone before
    // their result box shows.
    WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// The driver name is compared without regard to case: "postgresql" or "PostgreSQL" gives
// "PostgreSQL", and every other driver name, an empty one included, is reported as "SQLite".
QString DatabaseEngineName(const SqlLogin &login)
{
    return login.SqlDriver.compare("postgresql", Qt::CaseInsensitive) == 0
               ? QStringLiteral("PostgreSQL")
               : QStringLiteral("SQLite");
}

} // namespace

// Each menu action's triggered signal goes to one handler taking no arguments, so Qt drops the
// signal's checked flag. "&Exit" goes to RequestExit, which refuses while the queue runs.
void frmMain::ConnectMenus()
{
    const auto on = [this](QAction *action, void (frmMain::*handler)()) {
        connect(action, &QAction::triggered, this, handler);
    };
    on(m_ui->mnRestore, &frmMain::OnRestore);
    on(m_ui->mnDBmaintenance, &frmMain::OnDbMaintenance);
    on(m_ui->mnuChangePsw, &frmMain::OnChangePassword);
    on(m_ui->mnVoiceClient, &frmMain::OnShowClients);
    on(m_ui->mnExit, &frmMain::RequestExit);
    on(m_ui->mnDataBase, &frmMain::OnSystemPlanning);
    on(m_ui->mnUser, &frmMain::OnOperatorList);
    on(m_ui->mnSetpoty, &frmMain::OnCommunicationPort);
    on(m_ui->mnTicketForm, &frmMain::OnTicketForm);
    on(m_ui->mnSendConfig, &frmMain::OnSendConfig);
    on(m_ui->mnVNIFont, &frmMain::OnVniFont);
    on(m_ui->mnScheduler, &frmMain::OnScheduler);
    on(m_ui->mnInitHub, &frmMain::OnInitHub);
    on(m_ui->mnuReset, &frmMain::OnReset);
    on(m_ui->mnMessage, &frmMain::OnCounterMessage);
    on(m_ui->mnQOptions, &frmMain::OnQueueOptions);
    on(m_ui->mnManaQueue, &frmMain::OnManageQueue);
    on(m_ui->mnActiveQAlls, &frmMain::OnActiveAll);
    on(m_ui->mnSetWeight, &frmMain::OnPriorityWeight);
    on(m_ui->mnuViewReport, &frmMain::OnViewReport);
    on(m_ui->mnuHelp, &frmMain::OnHelp);
    on(m_ui->mnAbout, &frmMain::OnAbout);
}

// The QPointer turns null once the window is deleted, so this returns null rather than a dangling
// pointer.
frmEditQueue *frmMain::QueueWindow() const
{
    return m_editQueue;
}

frmStatisticSQL *frmMain::ReportWindow() const
{
    return m_report;
}

bool frmMain::PasswordGate()
{
    // A fresh prompt for every gated command: an accepted password is asked again.
    return PasswordAccepted(m_parts.options, this);
}

// Timer2 stops first so no view refresh runs on a window being hidden. The test window is reset
// before the bus's raw traffic view is cleared, because it hands that view back as it closes. The
// queue window is only closed, not deleted.
void frmMain::Unload()
{
    m_timer2.stop();
    // The test window hands the raw traffic view back as it closes.
    m_deviceTest.reset();
    m_parts.engine.bus.SetRawTrafficView({});
    RemoveSysTray();
    // The statistics window leaves the Corbase registry when it closes.
    if (m_report)
        m_report->close();
    if (m_editQueue)
        m_editQueue->close();
    hide();
}

// The lookups reader and the report's query share the one deadline `end`. If the query outlives
// it, only a warning is logged here. The three windows are deleted through their QPointers, and
// deleting a null pointer does nothing, so a window never opened is skipped.
void frmMain::ReleaseDatabase(QDeadlineTimer end)
{
    if (m_lookupsReader)
        m_lookupsReader->Stop(end);
    // A report's query is cancelled with its window; the end waits for it with the rest.
    if (m_report)
        m_report->close();
    if (!ReportQuery::WaitForGivenUp(end))
        AddLog("A report's query still runs at the end; it is waited for as the program ends",
               LogStyle::Warning);
    // Each deletion ends the dialog's own loop; the menu handler that ran it sees the
    // pointer gone and returns.
    delete m_queueSetup.data();
    delete m_message.data();
    delete m_users.data();
}

void frmMain::CloseSimulators()
{
    if (m_deviceTest)
        m_deviceTest->CloseSimulators();
}

// Modal dialogs built on the stack: each runs its own loop in exec and is destroyed when the
// handler returns.
void frmMain::OnRestore()
{
    frmRestore(RestoreTarget{m_parts.dataPath, m_parts.engine.db, m_parts.login,
                             &m_parts.loginPrompt, m_parts.corbase},
               m_parts.corsys, this)
        .exec();
}

void frmMain::OnDbMaintenance()
{
    frmUtils(m_parts.engine.db, m_parts.login, m_parts.loginPrompt, m_parts.options, m_parts.corsys,
             this)
        .exec();
}

void frmMain::OnChangePassword()
{
    frmChangePsw(m_parts.options, m_parts.corsys, this).exec();
}

// Without a voice server window nothing happens. Names are converted from VNI to Unicode before
// display. The grid gets exactly one row per client row, and ShowList is told that count so it
// appends the voice clients after them.
void frmMain::OnShowClients()
{
    frmVoiceClient *window = m_parts.host.VoiceClients();
    if (!window)
        return;
    // The client server's clients first, then ShowList adds the voice clients below them.
    const std::vector<QStringList> rows =
        ClientListRows(m_parts.engine.tables,
                       [this](const QByteArray &vni) { return VniToUnicode(m_parts.uniVni, vni); });
    QTableWidget *grid = window->ClientGrid();
    grid->clearContents();
    grid->setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < grid->rowCount(); ++row) {
        for (int column = 0; column < rows[row].size(); ++column)
            grid->setItem(row, column, new QTableWidgetItem(rows[row].at(column)));
    }
    window->ShowList(grid->rowCount());
    window->raise();
    window->activateWindow();
}

// The window is built once and reused. Its changed flag is cleared before exec so only edits from
// this run count. A null pointer after exec means the program's end deleted the window during its
// run; that path, like an unchanged configuration, only reloads the lookups.
void frmMain::OnSystemPlanning()
{
    QueueEngine &e = m_parts.engine;
    if (!m_queueSetup) {
        m_queueSetup = new frmQueue(e.db, m_parts.uniVni, m_parts.options, this);
        InstallQueueTabs(*m_queueSetup, e, m_parts.uniVni);
    }
    m_queueSetup->SetConfigChanged(false);
    m_queueSetup->exec();
    if (!m_queueSetup || !m_queueSetup->ConfigChanged()) {
        // Its message texts may have changed all the same.
        ReloadLookups();
        return;
    }
    m_queueSetup->SetConfigChanged(false);
    // Runs from the menu alone, never as posted bus work: the tables are rebuilt (the
    // objects keep their tickets), and the "tables rebuilt" hook fires.
    int16_t unknownServices = 0;
    // Created and connected once, so a reload that failed now and succeeds on a later try reaches
    // OnConfigReloadedLater.
    if (!m_configReload) {
        m_configReload = std::make_unique<ConfigReload>(e);
        connect(m_configReload.get(), &ConfigReload::Reloaded, this,
                &frmMain::OnConfigReloadedLater);
    }
    // FollowLookupsRead runs whether or not the reload succeeded; on failure the box follows.
    // unknownServices is filled by Reload.
    const bool reloaded = m_configReload->Reload(&unknownServices);
    FollowLookupsRead();
    if (!reloaded)
        ShowCritical(this, QStringLiteral("The new configuration could not be read from the "
                                          "database; see the log. The hall keeps what it could "
                                          "read and reads it again once the database answers."));
    // A service switched on anew comes in with the next start.
    if (unknownServices > 0)
        ShowInformation(this, setuptext::kRestart);
}

// An idle reader, or none, is left alone: only a read already under way gets a follow-up Start.
void frmMain::FollowLookupsRead()
{
    // A read of the lookups under way began before these edits: one follows it, so the
    // last applied is read after them.
    if (m_lookupsReader && m_lookupsReader->Busy())
        m_lookupsReader->Start();
}

void frmMain::OnConfigReloadedLater(int16_t unknownServices)
{
    FollowLookupsRead();
    // Read on a timer, with nobody at the window to answer a box.
    if (unknownServices > 0)
        AddLog(setuptext::kRestart.toUtf8(), LogStyle::Information);
}

// A fresh window on each run. If ReleaseDatabase deletes it during exec, the QPointer is null and
// the delete that follows does nothing.
void frmMain::OnOperatorList()
{
    // Kept only while it runs; the program's end may take it away under its run.
    m_users = new frmUser(m_parts.engine.db, m_parts.uniVni, this);
    m_users->exec();
    delete m_users.data();
    ReloadLookups();
}

// The host's link state view is passed so a port reopened from this window updates the status bar
// and Timer1.
void frmMain::OnCommunicationPort()
{
    frmSetPort(PortTarget{m_parts.comm, m_parts.corsys, m_parts.port, m_parts.host.CommStatus()},
               this)
        .exec();
}

// The gate is a callback that prompts over the parent the designer passes, whereas
// ShowTicketDesigner's callback always returns true.
void frmMain::OnTicketForm()
{
    OpenTicketDesigner(
        DesignParts(),
        [this](QWidget *parent) { return PasswordAccepted(m_parts.options, parent); }, this);
}

void frmMain::ShowTicketDesigner()
{
    // The map's "Form" asks no password.
    OpenTicketDesigner(
        DesignParts(), [](QWidget *) { return true; }, this);
}

DesignerParts frmMain::DesignParts() const
{
    return {m_parts.engine, m_parts.options,
            m_parts.corsys, m_parts.vni,
            m_parts.uniVni, m_parts.dataPath,
            m_parts.pauses, MainDesignProfile(m_parts.engine.profile)};
}

// PasswordGate prompts on every call; a refused password ends the command with nothing sent.
void frmMain::OnSendConfig()
{
    if (!PasswordGate())
        return;
    SendConfigFromMenu(this, m_parts.engine, m_parts.uniVni, m_parts.dataPath, m_parts.pauses);
}

// The ask callback puts the problem text, when non-empty, on its own line above the question. For
// example, problem "P" and question "Q" show as "P\nQ", both converted from VNI.
void frmMain::OnVniFont()
{
    bool done = false;
    {
        const WaitCursor wait;
        const AskToContinue ask = [this](const QByteArray &problem, const QByteArray &question) {
            QString text = VniToUnicode(m_parts.uniVni, question);
            if (!problem.isEmpty())
                text = VniToUnicode(m_parts.uniVni, problem) + QLatin1Char('\n') + text;
            return AskYesNo(this, text);
        };
        done = SetVNITableToPrinters(m_parts.engine, m_parts.programFolder, ask, m_parts.pauses);
    }
    if (done)
        ShowInformation(this, QStringLiteral("Done."));
    else
        ShowExclamation(this, QStringLiteral("The VNI font was not set to every printer."));
}

void frmMain::OnScheduler()
{
    if (!PasswordGate())
        return;
    frmPoweronoff(m_parts.engine, m_parts.corsys, this).exec();
}

// Every loaded object of type BusHub is written in turn. A failed write shows a box naming that
// hub's d_Number, and the loop goes on. The closing information box shows even when some writes
// failed or there were no hubs at all.
void frmMain::OnInitHub()
{
    QueueEngine &e = m_parts.engine;
    for (int16_t i = 0; i < LoadedObjectCount(e.tables); ++i) {
        const hall::QObject &hub = e.tables.QObjects[i];
        if (hub.d_Type != DeviceType::BusHub)
            continue;
        bool written = false;
        {
            const WaitCursor wait;
            written = WriteHubConfig(e, i);
        }
        if (!written)
            ShowExclamation(this, QStringLiteral("Set config to Hub number: %1 fail.")
                                      .arg(e.tables.QObjects[i].d_Number));
    }
    ShowInformation(this, QString::fromLatin1(kInitDoneText));
}

// Only Done (information) and DatabaseFailed (critical) show their text; any other result returns
// silently.
void frmMain::OnReset()
{
    if (!PasswordGate())
        return;
    const auto confirm = [this](const QByteArray &question) {
        return AskYesNo(this, QString::fromLatin1(question));
    };
    const SystemResetResult result = SystemReset(m_parts.engine, confirm, m_parts.pauses);
    const QString text = QString::fromLatin1(SystemResetText(result));
    if (result == SystemResetResult::Done)
        ShowInformation(this, text);
    else if (result == SystemResetResult::DatabaseFailed)
        ShowCritical(this, text);
}

// Built once and kept, so the next run reopens the same window; the lookups are read again after
// every run.
void frmMain::OnCounterMessage()
{
    if (!m_message)
        m_message = new frmMessage(m_parts.engine.db, m_parts.uniVni, this);
    m_message->exec();
    ReloadLookups();
}

// The reader is made once. Its callback moves each arriving read into engine.lookups, capturing
// the engine by reference, which is sound because the parts outlive the window. Every call starts
// a new read.
void frmMain::ReloadLookups()
{
    QueueEngine &e = m_parts.engine;
    if (!m_lookupsReader)
        m_lookupsReader = std::make_unique<LookupsReader>(
            e.db, [&e](HallLookups lookups) { e.lookups = std::move(lookups); });
    m_lookupsReader->Start();
}

void frmMain::OnQueueOptions()
{
    if (!PasswordGate())
        return;
    // A fresh autostart store for each run of the options window.
    AutostartStore autostart(DefaultAutostartFolder());
    // The entry starts this program's own file: both editions share the program folder.
    frmOptions(m_parts.options, m_parts.corsys, autostart, QCoreApplication::applicationFilePath(),
               m_parts.engine.profile.optionKeys, this)
        .exec();
}

// Modeless and built once; later calls only show and raise it. Unload closes it and
// ReleaseDatabase leaves it alone.
void frmMain::OnManageQueue()
{
    if (!m_editQueue)
        m_editQueue = new frmEditQueue(m_parts.engine, m_parts.uniVni, this);
    m_editQueue->show();
    m_editQueue->raise();
    m_editQueue->activateWindow();
}

void frmMain::OnActiveAll()
{
    ActivateAllQObjects(m_parts.engine);
    ShowInformation(this, QStringLiteral("All queue objects are marked as active."));
}

// No pointer is kept: each command opens a new window, which deletes itself on close, so several
// may be open at once.
void frmMain::OnPriorityWeight()
{
    auto *window = new frmChangeWeight(m_parts.engine.db, m_parts.uniVni, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

// Modeless and built once on the run's data environment m_env; repeated commands bring the same
// window forward.
void frmMain::OnViewReport()
{
    if (!m_report)
        m_report = new frmStatisticSQL(m_parts.engine.db, m_env, m_parts.corbase, m_parts.uniVni,
                                       m_parts.engine.clock, m_parts.dataPath, this);
    m_report->show();
    m_report->raise();
    m_report->activateWindow();
}

void frmMain::OnHelp()
{
    OpenHelpInViewer(this, QDir(m_parts.programFolder).filePath(kHelpFile));
}

// Built once, but its texts are set again on every open, so a changed printer type or login shows
// the next time.
void frmMain::OnAbout()
{
    if (!m_about)
        m_about = new frmAbout(QStringLiteral("Orvin"), m_parts.fileVersion, this);
    m_about->SetVersionText(VersionBuildText(m_parts.fileVersion) +
                            QStringLiteral("\nNET support"));
    m_about->SetFeatureText(QStringLiteral("Database: ") + DatabaseEngineName(m_parts.login));
    m_about->SetPrinterType(m_parts.options.PrinterType);
    m_about->SetSqlBuildInfo(m_parts.engine.profile.sqlBuildInfo);
    m_about->exec();
}

} // namespace hall
