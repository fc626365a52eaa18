// The configuration program's sends to the units.
#include "cfgprog/deviceupload.h"

#include "engine/bus/bus.h"
#include "engine/bus/busframe.h"
#include "engine/bus/unitclock.h"
#include "engine/qman/engine.h"
#include "engine/qman/printerconfig.h"
#include "engine/queue/halltables.h"
#include "engine/queue/runstate.h"

namespace hall {

namespace {

using std::chrono::milliseconds;

constexpr char kDateTimeLetter = 'U';
constexpr char kPowerUpLetter = 'S';
constexpr char kResetLetter = 'R';
constexpr qsizetype kCounterTimeSize = 3; // hour, minute, second of clock7
const QByteArray kVniTableWhat = "Set VNI table";

} // namespace

// The configuration program's pauses between upload steps.
UnitPauses CfgUnitPauses()
{
    UnitPauses pauses;
    pauses.afterButtonTable = milliseconds{200};
    pauses.afterServiceTable = milliseconds{5000};
    pauses.afterFontChunk = milliseconds{10};
    // A form alone needs no pause; its logos wait 10 s before and 5 s after.
    pauses.afterForm = milliseconds{0};
    pauses.beforeLogo = milliseconds{10000};
    pauses.afterLogo = milliseconds{5000};
    return pauses;
}

DeviceUploads::DeviceUploads(QueueEngine &e, UnitRunner &runner, QString programFolder,
                             UnitPauses pauses)
    : m_e(e), m_runner(runner), m_folder(std::move(programFolder)), m_pauses(pauses)
{
}

// Passing true makes the button table end with "1".
bool DeviceUploads::SendPrinterConfig(int16_t i)
{
    // From the menu: the button table ends with "1" and the closing "N" decides.
    return hall::SendPrinterConfig(m_e, i, true, m_folder, m_pauses);
}

bool DeviceUploads::SendDateTime(int address, const QByteArray &text)
{
    QByteArray reply;
    // One attempt; the unit's reply is discarded.
    return m_e.bus.SendCommand(address, kDateTimeLetter, text, reply, kCommandTimeout, 1);
}

bool DeviceUploads::PowerUpCounter(int16_t i)
{
    // A bad index returns false without sending anything and without touching the object's view.
    if (!IsLoadedObject(m_e.tables, i))
        return false;
    QByteArray reply;
    // A counter gets only the first three bytes of clock7, a dispenser the whole text, and a
    // display no data.
    const bool ok =
        m_e.bus.SendCommand(m_e.tables.QObjects[i].d_Address, kPowerUpLetter,
                            clock7(m_e.clock).left(kCounterTimeSize), reply, kCommandTimeout, 1);
    // The counter's view is reset to 0 whether or not it answered.
    m_e.UpdateQObjectView(i, 0, {});
    return ok;
}

bool DeviceUploads::PowerUpPrinter(int16_t i)
{
    if (!IsLoadedObject(m_e.tables, i))
        return false;
    QByteArray reply;
    const bool ok = m_e.bus.SendCommand(m_e.tables.QObjects[i].d_Address, kPowerUpLetter,
                                        clock7(m_e.clock), reply, kCommandTimeout, 1);
    // A dispenser that did not answer keeps what its picture showed.
    if (ok)
        m_e.UpdateQObjectView(i, m_e.run.GlobalTicketNo, {});
    return ok;
}

bool DeviceUploads::PowerUpDisplay(int16_t i)
{
    if (!IsLoadedObject(m_e.tables, i))
        return false;
    QByteArray reply;
    const bool ok = m_e.bus.SendCommand(m_e.tables.QObjects[i].d_Address, kPowerUpLetter, {}, reply,
                                        kCommandTimeout, 1);
    // Like the counter, the display's view is reset whether or not it answered.
    m_e.UpdateQObjectView(i, 0, {});
    return ok;
}

bool DeviceUploads::SendVNITableToPrinter(int16_t i, FontUploadError *error)
{
    // The printer model (PrinterZR) picks the font file or the character table.
    return SendVNITable(m_e, i, m_folder, m_pauses, error);
}

bool DeviceUploads::SendConfigToPrinters(RunDone done)
{
    // One step per loaded dispenser, each sending the full printer configuration.
    return m_runner.Start(StepsForType(m_e.tables, DeviceType::BusDispenser,
                                       [this](int16_t i) { return SendPrinterConfig(i); }),
                          std::move(done));
}

bool DeviceUploads::SendDateTimeToPrinters(RunDone done)
{
    // One time for every dispenser, read when the run starts.
    const QByteArray text = clock7(m_e.clock);
    return m_runner.Start(StepsForType(m_e.tables, DeviceType::BusDispenser,
                                       [this, text](int16_t i) {
                                           return SendDateTime(m_e.tables.QObjects[i].d_Address,
                                                               text);
                                       }),
                          std::move(done));
}

bool DeviceUploads::PowerUpAll(RunDone done)
{
    std::vector<RunStep> steps;
    // The first step is a broadcast reset; its default StepResult counts as a success.
    steps.push_back([this] {
        // Nobody answers a broadcast; its result is not used.
        QByteArray reply;
        (void)m_e.bus.SendCommand(kBroadcastAddress, kResetLetter, clock7(m_e.clock), reply,
                                  kCommandTimeout, 1);
        return StepResult{};
    });
    // Steps follow the table order; objects of any type other than these three get no step.
    for (int16_t i = 0; i < LoadedObjectCount(m_e.tables); ++i) {
        switch (m_e.tables.QObjects[i].d_Type) {
        case DeviceType::BusCounter:
            // The second field is false here. SetVNITableToPrinters sets it when the user declines
            // to go on, so a unit that does not answer does not end this run.
            steps.push_back([this, i] { return StepResult{PowerUpCounter(i), false}; });
            break;
        case DeviceType::BusDispenser:
            steps.push_back([this, i] { return StepResult{PowerUpPrinter(i), false}; });
            break;
        case DeviceType::BusMainDisplay:
            steps.push_back([this, i] { return StepResult{PowerUpDisplay(i), false}; });
            break;
        default:
            break;
        }
    }
    return m_runner.Start(std::move(steps), std::move(done), true);
}

bool DeviceUploads::SystemReset(const std::function<bool(const QByteArray &question)> &confirm,
                                ResetDone done)
{
    // While another run is busy, the reset returns false at once: no question is asked and `done`
    // is not called.
    if (m_runner.Running())
        return false;
    // The reset deletes the day's tickets from a menu with no password: asked first.
    if (!confirm || !confirm(kSystemResetQuestion)) {
        if (done)
            done(SystemResetResult::Refused);
        return true;
    }
    // The tickets go whether or not every unit answered, and after a Cancel too.
    return PowerUpAll([this, done = std::move(done)](bool) {
        const SystemResetResult result =
            ResetQueues(m_e) ? SystemResetResult::Done : SystemResetResult::DatabaseFailed;
        if (done)
            done(result);
    });
}

bool DeviceUploads::SetVNITableToPrinters(AskToContinue ask, RunDone done)
{
    std::vector<RunStep> steps;
    // Only loaded dispensers get a step.
    for (int16_t i = 0; i < LoadedObjectCount(m_e.tables); ++i) {
        if (m_e.tables.QObjects[i].d_Type != DeviceType::BusDispenser)
            continue;
        steps.push_back([this, i, ask] {
            FontUploadError error = FontUploadError::None;
            if (SendVNITableToPrinter(i, &error))
                return StepResult{};
            // Without `ask` the run goes on past every failed table. With it, the question names
            // the error and the dispenser.
            const bool goOn = !ask || ask(FontUploadErrorText(error),
                                          UploadFailedQuestion(m_e.tables, kVniTableWhat, i));
            // A failed step reports false, and stops the run only when the user chose not to go
            // on.
            return StepResult{false, !goOn};
        });
    }
    return m_runner.Start(std::move(steps), std::move(done));
}

} // namespace hall
