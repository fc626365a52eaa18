// A form upload from a window while the hall is served: the steps of SendTicketForm, one
// exchange at a time, each started from the program's own event loop, with the pauses as
// timers. Between two steps the scan serves the other units and user input is handled;
// the dispenser being loaded is left out of the walk (RunState::UploadTarget) until its
// upload has ended. The question after a failed dispenser is asked between uploads, from
// the event loop too, so the hall is served while its box is open.
#pragma once

#include "engine/qman/formupload.h"
#include "engine/shared/ticketform.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>

namespace hall {

// How a program runs its uploads, beyond the pauses.
struct FormUploadRules
{
    // Only dispensers of d_Type 1 take forms: one of d_Type 5 is left out of a run to all.
    bool busDispensersOnly = false;
    // The hub in front of each dispenser stops polling (ScanOff) for its upload and starts
    // again (ScanOn) once it has ended, before any question about it.
    bool pauseHub = false;
};

class FormUploadJob final : public ::QObject
{
    Q_OBJECT

public:
    // `e` must outlive the job. The form is the job's own copy.
    FormUploadJob(QueueEngine &e, TicketForm form, bool withLogo, const UnitPauses &pauses = {},
                  const FormUploadRules &rules = {}, ::QObject *parent = nullptr);
    ~FormUploadJob() override;
    FormUploadJob(const FormUploadJob &) = delete;
    FormUploadJob &operator=(const FormUploadJob &) = delete;

    // An interactive upload to dispenser `i`; Finished when it has ended. False, with
    // nothing started, while the job runs.
    bool Start(int16_t i);
    // Interactive uploads to every dispenser (d_Type 1 or 5, or 1 by the rules) in table order;
    // after a failure `ask` gets the failure's text and "Set ticket form to printer #<d_name>
    // error! Do you want to continue?", and No ends the job. False while the job runs.
    bool StartAll(AskToContinue ask);

    bool IsRunning() const { return m_running; }
    // After Finished: the dispensers that took the form, in order, and the failure of the
    // last upload that failed (None when none failed).
    const QList<int16_t> &Uploaded() const { return m_uploaded; }
    FormUploadError LastError() const { return m_lastError; }
    bool Failed() const { return m_failed; }

signals:
    // Every upload has ended (or No stopped them); true when none failed.
    void Finished(bool ok);

private:
    void Begin();
    // Arms the next step after `delay`.
    void Arm(std::chrono::milliseconds delay);
    // The timer's call: runs the step when no wait or bus routine is under way, else
    // comes back once they have ended.
    void Resume();
    void OnOutermostWaitEnded();
    void RunStep();
    // The next dispenser after `after` in table order, or -1.
    int16_t NextDispenser(int16_t after) const;
    void StartDispenser(int16_t i);
    void EndDispenser();
    void Finish();

    QueueEngine &m_e;
    TicketForm m_form;
    bool m_withLogo;
    UnitPauses m_pauses;
    FormUploadRules m_rules;
    QTimer m_timer;
    bool m_running = false;
    bool m_all = false;
    AskToContinue m_ask;
    bool m_resumeAfterWait = false;
    int16_t m_target = -1;
    std::unique_ptr<FormUploadSteps> m_steps;
    bool m_hubPausePending = false; // the target's ScanOff is the next exchange
    QList<int16_t> m_uploaded;
    FormUploadError m_lastError = FormUploadError::None;
    bool m_failed = false;
    // The failed dispenser's question, asked at the next step.
    bool m_askPending = false;
    QByteArray m_problem;
    QByteArray m_question;
};

} // namespace hall
