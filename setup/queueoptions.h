// The rules of the options window: what its boxes show of the options in memory, the
// checks of OK, and the save into memory and Corsys.ini. No window here.
#pragma once

#include "engine/shared/programprofile.h"

#include <QByteArray>
#include <QString>

namespace hall {

class IniFile;
struct SystemOptions;

// The boxes of the options window, as texts and ticks.
struct OptionsForm
{
    bool ActiveClients = false;
    bool SoftKeyDelay = false;
    bool PassNoNext = false;
    bool TransferNoNext = false;
    bool FinishNoNext = false;
    bool SVRPriority = false;
    QByteArray WakeupTime;
    QByteArray KeyDelayTime;
    QByteArray MaxTxFail;
    QByteArray MaxSilentTime;
    bool MultiTicketSeries = false;
    // List indexes of "Led 7 Segment" and "Led Matrix"; -1 when the option has no entry
    // in the list (a value set by hand), which OK keeps as it is.
    int DisplayType = -1;
    int MainDisplayType = -1;
    QByteArray InfoNumLine;
    bool ResetNew = false;
    QByteArray ResetAt; // "At:", as typed
    // The later build's box "Shutdown LCD when exit Orvin": shown, and its tick.
    bool ShutdownLCDShown = false;
    bool ShutdownLCD = false;
};

// The entries of both display lists, by index.
inline constexpr int kDisplayTypeCount = 2;

// The boxes filled from the options in memory: numbers as decimal text, ResetAt "073000"
// as "07:30:00", a display type outside the list as -1. The later build's key set
// (OptionKeySet::LaterMainProgram) shows ShutdownLCD too.
OptionsForm OptionsFormFrom(const SystemOptions &options,
                            OptionKeySet keys = OptionKeySet::MainProgram);

// Why OK refuses the boxes, before anything is saved.
enum class OptionsRefusal {
    None,
    ResetAt,    // "At:" is not a time of day
    WakeupTime, // a number box whose number does not fit its option
    KeyDelayTime,
    MaxTxFail,
    MaxSilentTime,
};
OptionsRefusal CheckOptionsForm(const OptionsForm &form);
QString OptionsRefusalText(OptionsRefusal refusal);

// OK: the options in memory take the boxes at once (each number the leading number of its
// text, 0 when there is none; ResetAt as "hhmmss"; InfoNumLine untouched, it counts from the
// next start), then Corsys.ini gets them one key at a time in the order of the window's
// fields, "ResetAt" and "InfoNumLine" as typed, then [System] ShutdownLCD "yes"/"no" when
// the form shows it. The form must have passed
// CheckOptionsForm. False when a key could not be written: the writing stops there and
// `failedKey` names it as "[section] key".
bool SaveOptions(const OptionsForm &form, SystemOptions &options, const IniFile &corsys,
                 QByteArray &failedKey);

} // namespace hall
