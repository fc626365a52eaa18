// The end of the main program: the close asked for, the queue's work ended (the clients'
// last words read, the work kept, the database closed), the daily power-off.
#include "mainapp/mainprogram.h"

#include "engine/db/database.h"
#include "engine/db/locknet.h"
#include "engine/shared/wait.h"
#include "engine/voice/voicedispatch.h"
#include "mainapp/clientserver.h"
#include "mainapp/mainloop.h"
#include "mainapp/poweroff.h"
#include "mainapp/programwindows.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QTimer>

#include <chrono>

namespace hall {

namespace {

// The close waits this long at most for the exchange under way.
constexpr std::chrono::milliseconds kCloseWait{3000};

} // namespace

void MainProgram::RequestClose(CloseBy by)
{
    if (by == CloseBy::System)
        m_systemClose = true;
    m_run.QueueStarted = false;
    // From now on no unit is offered a number: the program ends before its ticket comes.
    m_run.CloseAsked = true;
    if (m_starting) {
        // The start may be in a box or a wait, or deep in the units' set-up holding the bus:
        // all of them end now, and Main runs the end once it is out of them.
        m_closeAsked = true;
        m_run.InitCancelled = true;
        EndWaits();
        m_ui.CloseBoxes();
        return;
    }
    // After the exchange under way, or at the latest after kCloseWait.
    m_bus.RunWhenFree([this] { Shutdown(); });
    QTimer::singleShot(kCloseWait, this, &MainProgram::Shutdown);
}

void MainProgram::Shutdown()
{
    if (m_shutDown)
        return;
    if (m_loop)
        m_loop->Stop();
    EndQueueWork(!m_systemClose);
    m_ui.CloseWindows();
    EndRun();
}

void MainProgram::ShutdownPC()
{
    if (m_shutDown)
        return;
    EndQueueWork(false);
    m_ui.CloseSimulators();
    PowerOff();
    m_ui.CloseWindows();
    // The main loop's pass that called this ends the run at the flag.
    if (!m_loop || !m_loop->IsRunning())
        EndRun();
}

void MainProgram::EndQueueWork(bool userEnd)
{
    m_shutDown = true;
    m_run.Terminate = true;
    m_run.CloseAsked = true;
    // A units' set-up under way (the renew's, whose wait this end may run in) stops after its
    // unit instead of going on with the bus after the end.
    m_run.InitCancelled = true;
    // An announcer this run started that has not registered (or opened its message window)
    // yet hears no quit: its main window's close request ends it, as the start ends one left
    // running, or it would run on alone.
    if (m_dispatcher && !m_dispatcher->AnnounceClosing() && m_announcerStarted)
        m_dispatcher->KillVoiceProgram(m_cmd.AnnouncerWindow);
    if (m_clients)
        m_clients->StopNet();
    // Every wait of the end (the writer's last work, the renew's move, a lookups read) ends
    // by this one deadline, and every thread they wait for is ended or logged before
    // "---System Terminate---".
    const QDeadlineTimer end(kWorkerStopWait);
    if (m_db) {
        bool keptAside = false;
        QString keptIn;
        const int unkept = m_db->KeepPendingWork(end, &keptAside, &keptIn);
        if (unkept > 0 && userEnd)
            m_ui.ShowMessage(
                BoxIcon::Exclamation,
                QStringLiteral("%1 ticket events could be stored neither in the database nor in "
                               "the journal. %2")
                    .arg(unkept)
                    .arg(keptAside ? QStringLiteral("They are kept in %1.")
                                         .arg(QDir::toNativeSeparators(keptIn))
                                   : QStringLiteral("They are lost.")));
    }
    m_ui.ReleaseDatabase(end);
    m_lockNet.reset();
    if (m_db)
        m_db->CloseDatabase();
}

void MainProgram::PowerOff()
{
    if (m_powerOff) {
        m_powerOff();
        return;
    }
    const QByteArray command = ShutdownCommand(*m_corsys);
    QString error;
    if (!StartPowerOff(command, error))
        AddLog("The power-off command could not be started: " + error.toLocal8Bit(),
               LogStyle::Error);
}

void MainProgram::EndRun()
{
    if (m_ended)
        return;
    m_ended = true;
    AddLog("---System Terminate---");
    emit Ended();
}

} // namespace hall
