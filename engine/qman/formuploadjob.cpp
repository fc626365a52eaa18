// The form upload a step at a time from the event loop.
#include "engine/qman/formuploadjob.h"

#include "engine/bus/bus.h"
#include "engine/qman/engine.h"
#include "engine/qman/hubcommands.h"
#include "engine/queue/halltables.h"
#include "engine/queue/runstate.h"
#include "engine/shared/wait.h"

#include <QPointer>

#include <algorithm>

namespace hall {

FormUploadJob::FormUploadJob(QueueEngine &e, TicketForm form, bool withLogo,
                             const UnitPauses &pauses, const FormUploadRules &rules,
                             ::QObject *parent)
    : ::QObject(parent), m_e(e), m_form(std::move(form)), m_withLogo(withLogo), m_pauses(pauses),
      m_rules(rules)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &FormUploadJob::Resume);
    connect(&Waits(), &WaitNotices::OutermostWaitEnded, this, &FormUploadJob::OnOutermostWaitEnded);
}

FormUploadJob::~FormUploadJob()
{
    if (m_target >= 0 && m_e.run.UploadTarget == m_target)
        m_e.run.UploadTarget = -1;
}

bool FormUploadJob::Start(int16_t i)
{
    if (m_running)
        return false;
    m_all = false;
    Begin();
    StartDispenser(i);
    return true;
}

bool FormUploadJob::StartAll(AskToContinue ask)
{
    if (m_running)
        return false;
    m_all = true;
    m_ask = std::move(ask);
    Begin();
    Arm(std::chrono::milliseconds{0});
    return true;
}

void FormUploadJob::Begin()
{
    m_running = true;
    m_uploaded.clear();
    m_failed = false;
    m_lastError = FormUploadError::None;
    m_askPending = false;
    m_target = -1;
}

void FormUploadJob::Arm(std::chrono::milliseconds delay)
{
    m_timer.start(delay);
}

void FormUploadJob::Resume()
{
    if (!m_running)
        return;
    // Timers fire inside waits: a step started there would be a wait inside a wait.
    if (WaitDepth() > 0) {
        m_resumeAfterWait = true;
        return;
    }
    if (m_e.bus.BusInUse()) {
        // A routine up the stack holds the bus: step again once it is free, from the
        // event loop rather than from inside the bus's own queue.
        QPointer<FormUploadJob> job(this);
        m_e.bus.RunWhenFree([job] {
            if (job)
                job->Arm(std::chrono::milliseconds{0});
        });
        return;
    }
    RunStep();
}

void FormUploadJob::OnOutermostWaitEnded()
{
    if (!m_resumeAfterWait)
        return;
    // The routine whose wait ended is still running: step from the next turn of the loop.
    m_resumeAfterWait = false;
    Arm(std::chrono::milliseconds{0});
}

void FormUploadJob::RunStep()
{
    if (m_askPending) {
        m_askPending = false;
        if (m_ask && !m_ask(m_problem, m_question))
            return Finish();
    }
    if (!m_steps) {
        const int16_t next = m_all ? NextDispenser(m_target) : -1;
        if (next < 0)
            return Finish();
        StartDispenser(next);
        return;
    }
    if (m_hubPausePending) {
        // Whether the hub answered or not, the upload goes on.
        m_hubPausePending = false;
        ScanOff(m_e, m_target);
        Arm(std::chrono::milliseconds{0});
        return;
    }
    if (const std::optional<std::chrono::milliseconds> pause = m_steps->Step()) {
        // A recorder takes the pause in place of the timer.
        if (m_pauses.recorder != nullptr && pause->count() > 0) {
            m_pauses.recorder->Paused(*pause);
            Arm(std::chrono::milliseconds{0});
        } else {
            Arm(*pause);
        }
        return;
    }
    EndDispenser();
}

int16_t FormUploadJob::NextDispenser(int16_t after) const
{
    for (int16_t i = std::max<int16_t>(0, after + 1); i < LoadedObjectCount(m_e.tables); ++i) {
        const DeviceType type = m_e.tables.QObjects[i].d_Type;
        if (m_rules.busDispensersOnly ? type == DeviceType::BusDispenser : IsDispenserType(type))
            return i;
    }
    return -1;
}

void FormUploadJob::StartDispenser(int16_t i)
{
    m_target = i;
    m_e.run.UploadTarget = i;
    m_steps = std::make_unique<FormUploadSteps>(m_e, i, m_form, m_withLogo, true, m_pauses);
    m_hubPausePending = m_rules.pauseHub;
    Arm(std::chrono::milliseconds{0});
}

void FormUploadJob::EndDispenser()
{
    if (m_e.run.UploadTarget == m_target)
        m_e.run.UploadTarget = -1;
    // Resumed before the question, so an answer No leaves no hub paused.
    if (m_rules.pauseHub)
        ScanOn(m_e, m_target);
    if (m_steps->Ok()) {
        m_uploaded.append(m_target);
    } else {
        m_failed = true;
        m_lastError = m_steps->Error();
        if (m_all && IsLoadedObject(m_e.tables, m_target)) {
            m_askPending = true;
            m_problem = FormUploadErrorText(m_lastError);
            m_question = UploadFailedQuestion(m_e.tables, kSetTicketForm, m_target);
        }
    }
    m_steps.reset();
    // A single upload ends with its dispenser: the scan, which serves the dispenser again
    // from now on, never sees it served while the job still runs.
    if (!m_all)
        return Finish();
    Arm(std::chrono::milliseconds{0});
}

void FormUploadJob::Finish()
{
    m_timer.stop();
    m_steps.reset();
    m_hubPausePending = false;
    if (m_target >= 0 && m_e.run.UploadTarget == m_target)
        m_e.run.UploadTarget = -1;
    m_running = false;
    m_ask = {};
    emit Finished(!m_failed);
}

} // namespace hall
