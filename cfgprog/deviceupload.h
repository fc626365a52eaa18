// The configuration program's sends to the units, all started from a menu: the dispensers'
// button and service tables, the dispensers' clocks, the power-up of every unit and the
// system reset, and the Vietnamese character table (or the ZR printers' font file). Each
// unit's part is one routine with its own exchanges and pauses; the sends to many units
// are runs of a UnitRunner, one unit per turn of the event loop. No boxes here: results,
// texts and questions go to the callables the windows give.
#pragma once

#include "cfgprog/unitrunner.h"
#include "engine/qman/fontupload.h"
#include "engine/qman/powerup.h"
#include "engine/qman/unitsequences.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

namespace hall {

struct QueueEngine;

// The configuration program's pauses: 200 ms after the button table, 5 s after the service
// table (before its hub polls again), 10 ms after each chunk of VNI-ZR.bin; none after a
// ticket form, 10 s before its logo block and 5 s after it.
UnitPauses CfgUnitPauses();

// Told the system reset's result once its run has ended.
using ResetDone = std::function<void(SystemResetResult result)>;

class DeviceUploads
{
public:
    // TDSVCfg.log and VNI-ZR.bin live in `programFolder`. `e` and `runner` must outlive
    // this object.
    DeviceUploads(QueueEngine &e, UnitRunner &runner, QString programFolder,
                  UnitPauses pauses = CfgUnitPauses());

    // One unit, its exchanges held together.
    // TDSVCfg.log, then "K", "P", one "M" per service and "N" to dispenser `i` (through its
    // hub, which stops polling meanwhile); false only when the "N" was not answered.
    bool SendPrinterConfig(int16_t i);
    // "U" + `text` (clock7) to the unit at `address` itself, 0.8 s, one attempt.
    bool SendDateTime(int address, const QByteArray &text);
    // "S" to the unit's own address, then its picture on the object map: a counter with the
    // hour, minute and second of clock7, a dispenser with the whole clock7 (its picture,
    // the next single-series number, only when it answered), a main display without data.
    bool PowerUpCounter(int16_t i);
    bool PowerUpPrinter(int16_t i);
    bool PowerUpDisplay(int16_t i);
    // The character table ("G", 17 "J" blocks, "T"), or with PrinterZR the font file, to
    // dispenser `i`; `error` says why it failed.
    bool SendVNITableToPrinter(int16_t i, FontUploadError *error = nullptr);

    // Runs over many units: false, nothing started, while another run is under way;
    // otherwise `done` gets the result when the run ends. Only dispensers of d_Type 1 take
    // tables, clocks and fonts.
    // SendPrinterConfig to every dispenser; true when every one took its tables.
    bool SendConfigToPrinters(RunDone done);
    // One clock7, SendDateTime to every dispenser.
    bool SendDateTimeToPrinters(RunDone done);
    // "R" + clock7 to every unit (the broadcast address), then per object in table order
    // its power-up (counters, dispensers, main displays; other kinds nothing). The progress
    // panel's Cancel (RunState::InitCancelled, cleared at the start) ends it between units.
    bool PowerUpAll(RunDone done);
    // After `confirm`(kSystemResetQuestion) says Yes (an empty function says No, and
    // `done` gets Refused at once): PowerUpAll, then ResetQueues (the day's tickets deleted,
    // every service's queues emptied and its next number q_Series + 1, the single series
    // at 1001).
    bool SystemReset(const std::function<bool(const QByteArray &question)> &confirm,
                     ResetDone done);
    // SendVNITableToPrinter to every dispenser; after a failure `ask` gets the failure's
    // text (when there is one) and "Set VNI table to printer #<d_name> error! Do you want
    // to continue?"; No ends the run.
    bool SetVNITableToPrinters(AskToContinue ask, RunDone done);

private:
    QueueEngine &m_e;
    UnitRunner &m_runner;
    QString m_folder;
    UnitPauses m_pauses;
};

} // namespace hall
