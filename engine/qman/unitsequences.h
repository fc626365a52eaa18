// What the long sequences to the units share: the pauses the units need between steps
// (a power-up, the dispenser tables, the form and logo upload, the font upload) and the
// question a window asks between two dispensers. The pauses are real time on a monotonic
// deadline; tests pass NoPauses() so a sequence runs at the speed of its exchanges.
#pragma once

#include <QByteArray>

#include <chrono>
#include <cstdint>
#include <functional>

namespace hall {

class Bus;
struct HallTables;

// Takes the pauses of a sequence in place of waiting them, so a test sees how long each one
// is and where it falls among the exchanges.
class PauseRecorder
{
public:
    virtual ~PauseRecorder() = default;
    virtual void Paused(std::chrono::milliseconds duration) = 0;
};

struct UnitPauses
{
    std::chrono::milliseconds afterResetBroadcast{250}; // the units restart
    std::chrono::milliseconds afterButtonTable{200};    // after "K"
    std::chrono::milliseconds afterServiceTable{1700};  // after the closing "N"
    std::chrono::milliseconds afterForm{700};           // after the form's "V"
    std::chrono::milliseconds beforeLogo{2000};         // before the logo block's "X"
    std::chrono::milliseconds afterLogo{0};             // after the logo block's "Z"
    std::chrono::milliseconds afterFontChunk{10};       // after each chunk of VNI-ZR.bin
    // When set, every pause is handed to it and not waited.
    PauseRecorder *recorder = nullptr;

    static constexpr UnitPauses NoPauses()
    {
        using std::chrono::milliseconds;
        return {milliseconds{0}, milliseconds{0}, milliseconds{0}, milliseconds{0},
                milliseconds{0}, milliseconds{0}, milliseconds{0}};
    }
};

// One pause of a held sequence: Bus::Pause, or the recorder's when there is one.
void UnitPause(Bus &bus, const UnitPauses &pauses, std::chrono::milliseconds duration);

// Asked when the upload to one dispenser of many failed: `problem` is what went wrong
// (empty when there is nothing to add), `question` the system's Yes/No question. True
// goes on with the next dispenser. An empty function goes on with all of them.
using AskToContinue = std::function<bool(const QByteArray &problem, const QByteArray &question)>;

// One upload to dispenser `i`: true when it succeeded, else `problem` says why (may stay
// empty).
using DispenserUpload = std::function<bool(int16_t i, QByteArray &problem)>;

// The question after the upload `what` to dispenser `i` failed: `what` + " to printer #" +
// d_name + " error! Do you want to continue?".
QByteArray UploadFailedQuestion(const HallTables &tables, const QByteArray &what, int16_t i);

// Runs `upload` for every dispenser (d_Type 1 or 5) in table order. After a failure `ask`
// gets the problem and the question `what` + " to printer #" + d_name + " error! Do you want
// to continue?"; No ends the loop. True when every upload succeeded.
bool UploadToAllDispensers(const HallTables &tables, const QByteArray &what,
                           const DispenserUpload &upload, const AskToContinue &ask);

} // namespace hall
