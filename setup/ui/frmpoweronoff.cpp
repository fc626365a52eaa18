// The daily scheduler window.
#include "setup/ui/frmpoweronoff.h"

#include "ui_frmpoweronoff.h"

#include "engine/qman/engine.h"
#include "engine/queue/runstate.h"
#include "engine/shared/inifile.h"
#include "setup/dailyscheduler.h"
#include "setup/ui/maintenancebox.h"

#include <QApplication>
#include <QEvent>
#include <QLocale>
#include <QTime>
#include <QTimeEdit>

#include <cstddef>
#include <initializer_list>

namespace hall {

namespace {

constexpr const char *kDayNames[kScheduleDays] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};
// The pickers of a row, by column, as the window names them: <name>_<weekday>.
constexpr const char *kPickerNames[4] = {"dpStart1", "dpEnd1", "dpStart2", "dpEnd2"};
// The grid's first two rows hold the headings.
constexpr int kFirstDayRow = 2;

// Times are shown as Corsys.ini holds them, "08:00:00 AM", whatever the locale.
void SetUpPicker(QTimeEdit *picker)
{
    picker->setLocale(QLocale::c());
    picker->setDisplayFormat(QStringLiteral("hh:mm:ss AP"));
}

void SetSeconds(QTimeEdit *picker, int32_t seconds)
{
    picker->setTime(QTime(0, 0).addSecs(seconds));
}

int32_t Seconds(const QTimeEdit *picker)
{
    return picker->time().msecsSinceStartOfDay() / 1000;
}

QTimeEdit *&At(std::array<std::array<QTimeEdit *, 4>, kScheduleDays> &days, int d, int c)
{
    return days[static_cast<std::size_t>(d)][static_cast<std::size_t>(c)];
}

} // namespace

frmPoweronoff::frmPoweronoff(QueueEngine &engine, const IniFile &corsys, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::frmPoweronoff), m_engine(engine), m_corsys(corsys)
{
    m_ui->setupUi(this);
    // The day rows must exist before getScheduleValue fills them and before any Show event makes
    // OnUseSchedToggled walk m_days, whose slots are null until then.
    MakeDayRows();
    SetUpPicker(m_ui->dpStart);
    SetUpPicker(m_ui->dpEnd);
    SetUpPicker(m_ui->dtShutDown);
    // The daily power-off is the later build's.
    m_ui->Frame3->setVisible(m_engine.profile.dailyShutdown);
    // The picker's enabled state follows the box only on a change of state, because toggled is not
    // emitted when setChecked leaves the state as it is; getScheduleValue therefore also sets it
    // directly.
    connect(m_ui->chkAutoShutdown, &QCheckBox::toggled, m_ui->dtShutDown, &QWidget::setEnabled);
    connect(m_ui->chkUseSched, &QCheckBox::toggled, this, &frmPoweronoff::OnUseSchedToggled);
    connect(m_ui->chkAutoPower, &QCheckBox::toggled, this, &frmPoweronoff::OnAutoPowerToggled);
    connect(m_ui->cmdSeting, &QPushButton::clicked, this, &frmPoweronoff::OnSetClicked);
    connect(m_ui->cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    // "C&lear" has never done anything.
    getScheduleValue();
}

frmPoweronoff::~frmPoweronoff()
{
    delete m_ui;
}

void frmPoweronoff::MakeDayRows()
{
    QWidget *previous = nullptr;
    for (int d = 0; d < kScheduleDays; ++d) {
        // Labels and pickers share the frame. A day's label takes column 0 of its row and the four
        // pickers take columns 1 to 4, so Sunday's morning start is named dpStart1_0.
        auto *day = new QLabel(QString::fromLatin1(kDayNames[d]), m_ui->Frame1);
        day->setObjectName(QStringLiteral("Label3_%1").arg(d));
        m_ui->layoutDays->addWidget(day, kFirstDayRow + d, 0);
        for (int c = 0; c < 4; ++c) {
            QTimeEdit *&picker = At(m_days, d, c);
            picker = new QTimeEdit(m_ui->Frame1);
            picker->setObjectName(
                QStringLiteral("%1_%2").arg(QLatin1String(kPickerNames[c])).arg(d));
            SetUpPicker(picker);
            m_ui->layoutDays->addWidget(picker, kFirstDayRow + d, c + 1);
            // The first picker has no predecessor. After that, the tab order runs across each row
            // and then down: Sunday's four pickers, then Monday's, and so on.
            if (previous)
                setTabOrder(previous, picker);
            previous = picker;
        }
    }
    // The headings' mnemonics reach Sunday's row.
    m_ui->Label1_0->setBuddy(At(m_days, 0, kAMstart));
    m_ui->Label2_0->setBuddy(At(m_days, 0, kAMend));
    m_ui->Label1_1->setBuddy(At(m_days, 0, kPMstart));
    m_ui->Label2_1->setBuddy(At(m_days, 0, kPMEnd));
    // The tab chain continues from the last row's last picker through the remaining controls in
    // this order.
    const std::initializer_list<QWidget *> rest = {
        m_ui->chkUseSched,  m_ui->chkXTime,  m_ui->chkPrnPaused, m_ui->cmdClear,
        m_ui->chkAutoPower, m_ui->dpStart,   m_ui->dpEnd,        m_ui->chkAutoShutdown,
        m_ui->dtShutDown,   m_ui->cmdSeting, m_ui->cmdClose};
    for (QWidget *next : rest) {
        setTabOrder(previous, next);
        previous = next;
    }
}

void frmPoweronoff::getScheduleValue()
{
    // The times are seconds since midnight. The result combines Corsys.ini with the engine's
    // schedule in memory, so the window can show a schedule that differs from the file.
    const PrintSchedule values = ScheduleFormValues(m_corsys, m_engine.run.Schedule);
    for (int d = 0; d < kScheduleDays; ++d)
        for (int c = 0; c < 4; ++c)
            SetSeconds(
                At(m_days, d, c),
                values.ScheduleTimes[static_cast<std::size_t>(d)][static_cast<std::size_t>(c)]);
    // In this order; a box ticked here runs its handler, one left unticked does not (the
    // power pickers then stay as they are).
    m_ui->chkUseSched->setChecked(values.UseScheduler);
    m_ui->chkPrnPaused->setChecked(values.PrintDisableOnPaused);
    m_ui->chkXTime->setChecked(values.PrintAfterMorning);
    m_ui->chkAutoPower->setChecked(values.AutoPower);
    // The power pickers are filled after chkAutoPower, so a tick there has already enabled them
    // through OnAutoPowerToggled.
    SetSeconds(m_ui->dpStart, values.PowerStart);
    SetSeconds(m_ui->dpEnd, values.PowerEnd);
    // The box shows the running program's switch, the picker the file's time. The picker
    // follows the box from the start, also when the box stays unticked.
    m_ui->chkAutoShutdown->setChecked(values.AutoShutDown);
    m_ui->dtShutDown->setEnabled(values.AutoShutDown);
    SetSeconds(m_ui->dtShutDown, values.ShutDownTime);
}

bool frmPoweronoff::event(QEvent *event)
{
    // The 28 pickers are brought into line with "Use this Scheduler" on every showing and
    // activation, because an unticked box emits no toggled and would leave them enabled.
    if (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate)
        OnUseSchedToggled();
    return QDialog::event(event);
}

void frmPoweronoff::OnUseSchedToggled()
{
    // The box is read directly rather than taken from the signal's argument, so event() can call
    // this with no argument.
    const bool on = m_ui->chkUseSched->isChecked();
    for (const auto &row : m_days)
        for (QTimeEdit *picker : row)
            picker->setEnabled(on);
}

void frmPoweronoff::OnAutoPowerToggled(bool on)
{
    m_ui->dpStart->setEnabled(on);
    m_ui->dpEnd->setEnabled(on);
}

PrintSchedule frmPoweronoff::ReadBoxes() const
{
    // This mirrors getScheduleValue field for field, reading every value back from the widgets.
    // Seconds() drops the milliseconds.
    PrintSchedule values;
    for (int d = 0; d < kScheduleDays; ++d)
        for (int c = 0; c < 4; ++c)
            values.ScheduleTimes[static_cast<std::size_t>(d)][static_cast<std::size_t>(c)] =
                Seconds(m_days[static_cast<std::size_t>(d)][static_cast<std::size_t>(c)]);
    values.UseScheduler = m_ui->chkUseSched->isChecked();
    values.PrintDisableOnPaused = m_ui->chkPrnPaused->isChecked();
    values.PrintAfterMorning = m_ui->chkXTime->isChecked();
    values.AutoPower = m_ui->chkAutoPower->isChecked();
    values.PowerStart = Seconds(m_ui->dpStart);
    values.PowerEnd = Seconds(m_ui->dpEnd);
    values.AutoShutDown = m_ui->chkAutoShutdown->isChecked();
    values.ShutDownTime = Seconds(m_ui->dtShutDown);
    return values;
}

void frmPoweronoff::OnSetClicked()
{
    // The wait cursor is restored before any message box appears. On failure, SetSchedule names in
    // failedKey the key it could not write, and that key is shown together with the file's path.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QByteArray failedKey;
    const bool written = SetSchedule(m_engine, m_corsys, ReadBoxes(), failedKey);
    QApplication::restoreOverrideCursor();
    if (written)
        ShowInformation(this, QStringLiteral("Done."));
    else
        ShowIniWriteFailure(this, failedKey, m_corsys.Path());
}

} // namespace hall
