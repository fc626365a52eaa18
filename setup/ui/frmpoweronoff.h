// The daily scheduler window "Daily Scheduler": each weekday's morning and afternoon
// ticket-issuing windows, the scheduler's switches, the power schedule and, where the
// engine's profile has it, the daily power-off of the PC, written to section SCHEDULE of
// Corsys.ini and reloaded by the engine on "Set".
#pragma once

#include "engine/queue/printschedule.h"

#include <QDialog>

#include <array>

namespace Ui {
class frmPoweronoff;
}

class QTimeEdit;

namespace hall {

class IniFile;
struct QueueEngine;

class frmPoweronoff : public QDialog
{
    Q_OBJECT

public:
    // `engine` is the running engine, whose schedule "Set" changes and reloads; `corsys`
    // Corsys.ini. Both must outlive the window. The window is filled when it is made.
    frmPoweronoff(QueueEngine &engine, const IniFile &corsys, QWidget *parent = nullptr);
    ~frmPoweronoff() override;

    // Fills the pickers from Corsys.ini and the switches from the schedule in memory.
    void getScheduleValue();

protected:
    bool event(QEvent *event) override;

private:
    void MakeDayRows();
    // The 28 day pickers follow "Use this Scheduler"; the power pickers "chkAutoPower".
    void OnUseSchedToggled();
    void OnAutoPowerToggled(bool on);
    void OnSetClicked();
    PrintSchedule ReadBoxes() const;

    Ui::frmPoweronoff *m_ui = nullptr;
    QueueEngine &m_engine;
    const IniFile &m_corsys;
    // By weekday (0 Sunday) and column: morning start and end, afternoon start and end.
    std::array<std::array<QTimeEdit *, 4>, kScheduleDays> m_days{};
};

} // namespace hall
