// The options window's rules.
#include "setup/queueoptions.h"

#include "engine/shared/convert.h"
#include "engine/shared/inifile.h"
#include "engine/shared/systemoptions.h"

#include <cstdint>
#include <utility>

namespace hall {

namespace {

QByteArray Number(int value)
{
    return QByteArray::number(value);
}

// Maps a stored display type onto the lists' index: 0 and 1 pass through, while anything else (for
// example 5 or -2) becomes -1, so SaveOptions leaves that stored type as it was.
int ListIndex(int16_t value)
{
    return value >= 0 && value < kDisplayTypeCount ? value : -1;
}

// "hhmmss" as the box shows it, "07:30:00".
QByteArray ColonTime(const QByteArray &hhmmss)
{
    int seconds = 0;
    if (!ParseHhmmss(hhmmss, seconds))
        return hhmmss;
    // The parsed seconds are formatted back into six digits and cut into pairs, so "073000" shows
    // as "07:30:00".
    const QByteArray digits = FormatHhmmss(seconds);
    return digits.left(2) + ':' + digits.mid(2, 2) + ':' + digits.mid(4, 2);
}

// A number box's value: the leading number of its text, rounded; false when it does not
// fit the option's 16 bits.
bool BoxNumber(const QByteArray &text, int16_t &value)
{
    // SaveOptions also uses this to fill the option itself, ignoring the result, because
    // CheckOptionsForm already refused any box that does not fit.
    return RoundToInt16(LeadingNumber(text), value);
}

// One Corsys.ini entry for SaveOptions to write; section and key point at string literals.
struct Write
{
    const char *section;
    const char *key;
    QByteArray value;
};

} // namespace

OptionsForm OptionsFormFrom(const SystemOptions &o, OptionKeySet keys)
{
    OptionsForm f;
    f.ActiveClients = o.ActiveClients;
    f.SoftKeyDelay = o.SoftKeyDelay;
    f.PassNoNext = o.PassNoNext;
    f.TransferNoNext = o.TransferNoNext;
    f.FinishNoNext = o.FinishNoNext;
    f.SVRPriority = o.SVRPriority;
    f.WakeupTime = Number(o.WakeupTime);
    f.KeyDelayTime = Number(o.KeyDelayTime);
    f.MaxTxFail = Number(o.MaxTxFail);
    f.MaxSilentTime = Number(o.MaxSilentTime);
    f.MultiTicketSeries = o.MultiTicketSeries;
    f.DisplayType = ListIndex(o.DisplayType);
    f.MainDisplayType = ListIndex(o.MainDisplayType);
    // InfoNumLine is shown as text but never parsed back into memory; SaveOptions writes the box's
    // text to the file only.
    f.InfoNumLine = Number(o.InfoNumLine);
    f.ResetNew = o.ResetNew;
    f.ResetAt = ColonTime(o.ResetAt);
    // The ShutdownLCD box exists only for the later main program's key set; SaveOptions reads and
    // writes ShutdownLCD only when this is set.
    f.ShutdownLCDShown = keys == OptionKeySet::LaterMainProgram;
    f.ShutdownLCD = o.ShutdownLCD;
    return f;
}

OptionsRefusal CheckOptionsForm(const OptionsForm &form)
{
    // The time is checked first, then the number boxes in the window's order; the first failure is
    // the only refusal reported. InfoNumLine is not checked.
    int seconds = 0;
    if (!ParseTimeOfDay(form.ResetAt, seconds))
        return OptionsRefusal::ResetAt;
    // These are references to the form's texts, each paired with its refusal; their order decides
    // which box is named when several fail.
    const std::pair<const QByteArray &, OptionsRefusal> numbers[] = {
        {form.WakeupTime, OptionsRefusal::WakeupTime},
        {form.KeyDelayTime, OptionsRefusal::KeyDelayTime},
        {form.MaxTxFail, OptionsRefusal::MaxTxFail},
        {form.MaxSilentTime, OptionsRefusal::MaxSilentTime},
    };
    for (const auto &[text, refusal] : numbers) {
        // The value is discarded; only whether it fits 16 bits matters here.
        int16_t value = 0;
        if (!BoxNumber(text, value))
            return refusal;
    }
    return OptionsRefusal::None;
}

QString OptionsRefusalText(OptionsRefusal refusal)
{
    // %1 takes the box's caption; the range is that of int16_t.
    const QString range = QStringLiteral("%1 must be a number from -32768 to 32767.");
    switch (refusal) {
    case OptionsRefusal::None:
        break;
    case OptionsRefusal::ResetAt:
        return QStringLiteral("The time after \"At:\" is not a time of day. Please enter it "
                              "as hh:mm:ss.");
    case OptionsRefusal::WakeupTime:
        return range.arg(QStringLiteral("Wakeup Time"));
    case OptionsRefusal::KeyDelayTime:
        return range.arg(QStringLiteral("Key Delay Time"));
    case OptionsRefusal::MaxTxFail:
        return range.arg(QStringLiteral("Max Tx Fail"));
    case OptionsRefusal::MaxSilentTime:
        // The MaxSilentTime box is captioned "Restart idle COM Time" in the window.
        return range.arg(QStringLiteral("Restart idle COM Time"));
    }
    // None, and any value outside the switch, give an empty text.
    return {};
}

bool SaveOptions(const OptionsForm &f, SystemOptions &o, const IniFile &corsys,
                 QByteArray &failedKey)
{
    // Memory takes every box before any key is written, so a failed write leaves memory updated
    // while the file holds only the keys written before it.
    o.ActiveClients = f.ActiveClients;
    o.SoftKeyDelay = f.SoftKeyDelay;
    o.PassNoNext = f.PassNoNext;
    o.TransferNoNext = f.TransferNoNext;
    o.FinishNoNext = f.FinishNoNext;
    o.SVRPriority = f.SVRPriority;
    // Without the box, the stored ShutdownLCD is kept as it was.
    if (f.ShutdownLCDShown)
        o.ShutdownLCD = f.ShutdownLCD;
    // Checked before: a number that does not fit never reaches this point.
    BoxNumber(f.WakeupTime, o.WakeupTime);
    BoxNumber(f.KeyDelayTime, o.KeyDelayTime);
    BoxNumber(f.MaxTxFail, o.MaxTxFail);
    BoxNumber(f.MaxSilentTime, o.MaxSilentTime);
    o.MultiTicketSeries = f.MultiTicketSeries;
    o.ResetNew = f.ResetNew;
    int resetAt = 0;
    // A typed "07:30:00" is stored as "073000"; text that does not parse keeps the old value,
    // though CheckOptionsForm refuses such text first.
    if (ParseTimeOfDay(f.ResetAt, resetAt))
        o.ResetAt = FormatHhmmss(resetAt);
    // -1 marks a type outside the list, which is kept and written back unchanged.
    if (f.DisplayType >= 0)
        o.DisplayType = static_cast<int16_t>(f.DisplayType);
    if (f.MainDisplayType >= 0)
        o.MainDisplayType = static_cast<int16_t>(f.MainDisplayType);

    // "maxTxFail " and "MaxSilentTime " are spelt as the program has always written them;
    // the INI layer ignores the blank and the case, so an existing entry is replaced.
    const Write writes[] = {
        {"options", "ActiveClients", YesNo(o.ActiveClients)},
        {"options", "SoftKeyDelay", YesNo(o.SoftKeyDelay)},
        {"options", "PassNoNext", YesNo(o.PassNoNext)},
        {"options", "TransferNoNext", YesNo(o.TransferNoNext)},
        {"options", "FinishNoNext", YesNo(o.FinishNoNext)},
        {"options", "SVRPriority", YesNo(o.SVRPriority)},
        {"options", "WakeupTime", Number(o.WakeupTime)},
        {"options", "KeyDelayTime", Number(o.KeyDelayTime)},
        {"options", "maxTxFail ", Number(o.MaxTxFail)},
        {"options", "MaxSilentTime ", Number(o.MaxSilentTime)},
        {"options", "MultiTicketSeries", YesNo(o.MultiTicketSeries)},
        {"options", "DisplayType", Number(o.DisplayType)},
        {"options", "MainDisplayType", Number(o.MainDisplayType)},
        {"AutoReset", "ResetNew", YesNo(o.ResetNew)},
        {"AutoReset", "ResetAt", f.ResetAt},
        {"System", "InfoNumLine", f.InfoNumLine},
    };
    // Kept apart because it is written only when the box is shown, and last.
    const Write shutdownLCD = {"System", "ShutdownLCD", YesNo(o.ShutdownLCD)};
    const auto write = [&](const Write &w) {
        if (corsys.WriteIni(w.section, w.key, w.value))
            return true;
        // The key is trimmed so the trailing blank of "maxTxFail " does not show, giving
        // "[options] maxTxFail".
        failedKey = '[' + QByteArray(w.section) + "] " + QByteArray(w.key).trimmed();
        return false;
    };
    // Writing stops at the first failed key; the keys before it stay written.
    for (const Write &w : writes) {
        if (!write(w))
            return false;
    }
    // Without the box the loop's success is the result; with it, the ShutdownLCD write decides.
    return !f.ShutdownLCDShown || write(shutdownLCD);
}

} // namespace hall
