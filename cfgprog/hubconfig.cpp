// The hubs' settings from the configuration program.
#include "cfgprog/hubconfig.h"

#include "engine/bus/bus.h"
#include "engine/bus/busframe.h"
#include "engine/bus/unitclock.h"
#include "engine/qman/engine.h"
#include "engine/queue/halltables.h"
#include "engine/queue/tablelookups.h"
#include "engine/queue/waitingcounts.h"
#include "engine/shared/convert.h"
#include "engine/shared/inifile.h"

#include <algorithm>
#include <vector>

namespace hall {

namespace {

// The command letters: "L" carries the configuration block, "U" a clock7 text and "K" the
// FromToval option character.
constexpr char kConfigLetter = 'L';
constexpr char kDateTimeLetter = 'U';
constexpr char kOptionLetter = 'K';
constexpr int kCharBase = '0';   // counts, numbers, addresses travel as the value + 48
constexpr char kNoService = '/'; // a counter without a service
// The block opens with this many hex digits of its length.
constexpr int kLengthDigits = 2;

// Appends value + 48, or names what does not fit.
class BlockWriter
{
public:
    // A value outside 0..kHubCharMax is refused and appends nothing; otherwise it becomes one
    // byte, e.g. d_Address 5 becomes 53, the character '5', and the highest value, 207, becomes
    // 255.
    void Char(QByteArray &section, int value, const char *field, const char *kind,
              const QByteArray &name)
    {
        if (value < 0 || value > kHubCharMax) {
            Refuse(field, kind, name, value, QByteArray::number(kHubCharMax));
            return;
        }
        section += static_cast<char>(value + kCharBase);
    }
    // Two bytes, low byte first: q_Series 1001 (0x03E9) appends 0xE9, then 0x03; a negative value
    // or one above 65535 is refused and appends nothing.
    void Series(QByteArray &section, int32_t series, const QByteArray &name)
    {
        if (series < 0 || series > kHubSeriesMax) {
            Refuse("q_Series", "service", name, series, QByteArray::number(kHubSeriesMax));
            return;
        }
        section += static_cast<char>(series & 0xFF);
        section += static_cast<char>(series >> 8);
    }
    // True once any value was refused; writing goes on, but BuildHubConfigFrame then discards the
    // block.
    bool Refused() const { return !problem.isEmpty(); }

    QByteArray problem;

private:
    void Refuse(const char *field, const char *kind, const QByteArray &name, int value,
                const QByteArray &highest)
    {
        // Only the first problem is kept, so the message names the first value out of range in
        // build order: services, counters, dispensers, main displays.
        if (Refused())
            return;
        problem = "The HUB configuration was not sent: " + QByteArray(field) + " of " + kind +
                  " '" + name + "' is " + QByteArray::number(value) + ", the hubs take 0.." +
                  highest + ".";
    }
};

QByteArray CountChar(int count)
{
    // At most 64 of anything: a count always fits.
    return QByteArray(1, static_cast<char>(count + kCharBase));
}

} // namespace

bool BuildHubConfigFrame(const HallTables &tables, QByteArray &block, QByteArray &problem)
{
    BlockWriter w;
    QByteArray services;
    // The service count is held to 0..kServiceSlots, so a negative count gives an empty service
    // section and the loop never reads past the slots.
    const int16_t serviceCount =
        std::min<int16_t>(std::max<int16_t>(tables.ServiceCount, 0), kServiceSlots);
    for (int16_t s = 0; s < serviceCount; ++s) {
        const QService &service = tables.QServices[s];
        w.Char(services, service.q_Number, "q_Number", "service", service.q_Name);
        w.Series(services, service.q_Series, service.q_Name);
    }
    QByteArray counters;
    QByteArray dispensers;
    std::vector<int16_t> counterIdx;
    int dispenserCount = 0;
    // Counters and dispensers are written in one pass, in table order; counterIdx keeps each
    // counter's position so every main display below lists its directions in that same counter
    // order.
    for (int16_t i = 0; i < LoadedObjectCount(tables); ++i) {
        const hall::QObject &o = tables.QObjects[i];
        if (o.d_Type == DeviceType::BusCounter) {
            counterIdx.push_back(i);
            w.Char(counters, o.d_Number, "d_Number", "counter", o.d_name);
            w.Char(counters, o.d_Address, "d_Address", "counter", o.d_name);
            // A negative ServiceIdx travels as '/' without a check; any other index goes through
            // the 0..207 check.
            if (o.ServiceIdx < 0)
                counters += kNoService;
            else
                w.Char(counters, o.ServiceIdx, "service", "counter", o.d_name);
        } else if (o.d_Type == DeviceType::BusDispenser) {
            ++dispenserCount;
            w.Char(dispensers, o.d_Number, "d_Number", "dispenser", o.d_name);
            w.Char(dispensers, o.d_Address, "d_Address", "dispenser", o.d_name);
        }
    }
    QByteArray displays;
    int displayCount = 0;
    // A second pass, since each display needs the full counter list first; with 4 counters each
    // display takes 1 + 4 characters.
    for (int16_t i = 0; i < LoadedObjectCount(tables); ++i) {
        const hall::QObject &d = tables.QObjects[i];
        if (d.d_Type != DeviceType::BusMainDisplay)
            continue;
        ++displayCount;
        w.Char(displays, d.d_Address, "d_Address", "main display", d.d_name);
        for (int16_t c : counterIdx)
            w.Char(displays, FindInfoDirection(tables, d.d_id, tables.QObjects[c].d_id), "Dir_Id",
                   "main display", d.d_name);
    }
    // Any refusal leaves `block` empty and returns the first problem, so no partly written block
    // is handed out.
    if (w.Refused()) {
        block.clear();
        problem = w.problem;
        return false;
    }
    QByteArray text = kHubConfigName;
    // The NUL ends the name; the four sections follow, each its count character and then its
    // entries.
    text += '\0';
    text += CountChar(serviceCount) + services;
    text += CountChar(static_cast<int>(counterIdx.size())) + counters;
    text += CountChar(dispenserCount) + dispensers;
    text += CountChar(displayCount) + displays;
    // The length counts the characters before stuffing, its own two included.
    block = EscapeMsg(LastHexDigits(text.size() + kLengthDigits, kLengthDigits) + text);
    problem.clear();
    return true;
}

// The index is ignored: every hub gets the same empty data.
QByteArray GetHubQueryData(int16_t)
{
    return {};
}

// `fits` comes from the rounding alone, while `valid` also needs 1..10: "3.5" rounds to 4 and is
// valid, "12" fits but is not valid, and text without a number gives 0, not valid.
FromTovalEntry ReadFromToval(const QByteArray &text)
{
    FromTovalEntry entry;
    entry.fits = RoundToInt16(LeadingNumber(text), entry.value);
    entry.valid = entry.fits && entry.value >= kFromTovalMin && entry.value <= kFromTovalMax;
    return entry;
}

bool SaveFromToval(const IniFile &corsys, int16_t value)
{
    return corsys.WriteIni("options", "FromToval", QByteArray::number(value));
}

HubSetup::HubSetup(QueueEngine &e, UnitRunner &runner) : m_e(e), m_runner(runner) {}

// The reply goes into a local and is dropped: only whether the hub answered counts.
bool HubSetup::SendHubConfigBlock(int address, const QByteArray &block)
{
    QByteArray reply;
    return m_e.bus.SendCommand(address, kConfigLetter, block, reply, kCommandTimeout, 1);
}

bool HubSetup::SendHubDateTime(int address, const QByteArray &text)
{
    QByteArray reply;
    return m_e.bus.SendCommand(address, kDateTimeLetter, text, reply, kCommandTimeout, 1);
}

bool HubSetup::SendHubOption(int address, const QByteArray &text)
{
    QByteArray reply;
    return m_e.bus.SendCommand(address, kOptionLetter, text, reply, kCommandTimeout, 1);
}

// Each step reads its hub's d_Address when it runs, from the tables as they stand then; `send` is
// copied into every step.
bool HubSetup::StartForHubs(const std::function<bool(int address)> &send, RunDone done)
{
    return m_runner.Start(
        StepsForType(m_e.tables, DeviceType::BusHub,
                     [this, send](int16_t h) { return send(m_e.tables.QObjects[h].d_Address); }),
        std::move(done));
}

bool HubSetup::SendHubConfigToAll(RunDone done, QByteArray &problem)
{
    // Cleared first, so false with an empty `problem` means another run is under way, and false
    // with a problem means a value did not fit; OnSetHub tells these apart.
    problem.clear();
    if (m_runner.Running())
        return false;
    QByteArray block;
    if (!BuildHubConfigFrame(m_e.tables, block, problem))
        return false;
    // The block is copied into the step, so every hub gets the same bytes even though the steps
    // run on later turns.
    return StartForHubs([this, block](int address) { return SendHubConfigBlock(address, block); },
                        std::move(done));
}

bool HubSetup::SendDateTimeToHubs(RunDone done)
{
    // clock7 is read once, so every hub gets the same time text, not the time of its own turn.
    const QByteArray text = clock7(m_e.clock);
    return StartForHubs([this, text](int address) { return SendHubDateTime(address, text); },
                        std::move(done));
}

bool HubSetup::SendHubOptionToAll(int16_t fromToval, RunDone done)
{
    // 3 goes as '3' and 10 as ':', the character 58.
    const QByteArray text(1, static_cast<char>(fromToval + kCharBase));
    return StartForHubs([this, text](int address) { return SendHubOption(address, text); },
                        std::move(done));
}

} // namespace hall
