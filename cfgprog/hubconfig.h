// The hubs' settings from the configuration program: the HUB configuration block (a
// picture of the whole hall: services, counters, dispensers, main displays with each
// counter's direction) sent with "L", the hubs' clocks ("U") and the hub option FromToval
// ("K"), which the dialog frmHUBCfg edits. No boxes here.
#pragma once

#include "cfgprog/unitrunner.h"

#include <QByteArray>

#include <cstdint>

namespace hall {

class IniFile;
struct HallTables;
struct QueueEngine;

// The fixed name the block carries after its length digits.
inline constexpr char kHubConfigName[] = "Pelmora";
// What one character of the block carries: a value + 48 up to 255, and a series start of
// two bytes.
inline constexpr int kHubCharMax = 255 - '0';
inline constexpr int32_t kHubSeriesMax = 0xFFFF;

// The block of the current tables, stuffed with EscapeMsg: two hex digits of its length
// before stuffing (modulo 256), kHubConfigName, a NUL, then the services (count, and per
// slot q_Number + 48 and q_Series low byte first), the counters (d_Type 0: count, and per
// counter d_Number + 48, d_Address + 48 and ServiceIdx + 48, "/" without a service), the
// dispensers (d_Type 1: count, d_Number + 48, d_Address + 48) and the main displays
// (d_Type 2: count, and per display d_Address + 48 and, per counter in the order above,
// its direction (FindInfoDirection) + 48). False when a value does not fit its character
// (a number or address outside 0..207, a series outside 0..65535): `problem` names the
// object and `block` is left empty, since a wrapped byte would configure the wrong unit.
bool BuildHubConfigFrame(const HallTables &tables, QByteArray &block, QByteArray &problem);

// The hub query data of the device test window: the configuration program sends none.
QByteArray GetHubQueryData(int16_t hubIndex);

// The dialog's check: txtFromTo's leading number, rounded to the nearest 16-bit integer
// with halves to even (no number: 0). `fits` is false for a number beyond 16 bits; `valid`
// when it fits and lies in 1..10.
struct FromTovalEntry
{
    bool fits = false;
    int16_t value = 0;
    bool valid = false;
};
FromTovalEntry ReadFromToval(const QByteArray &text);
inline constexpr int16_t kFromTovalMin = 1;
inline constexpr int16_t kFromTovalMax = 10;
inline constexpr char kFromTovalRangeText[] = "Valid value is 1..10";
// Writes [options] FromToval as a decimal number; false when Corsys.ini cannot be written.
bool SaveFromToval(const IniFile &corsys, int16_t value);

// The callers' messages for the result of a send to every hub.
inline constexpr char kHubsDoneText[] = "Set config to all HUBs OK.";
inline constexpr char kHubsFailedText[] = "Error on setting config to HUB(s).";

class HubSetup
{
public:
    // `e` and `runner` must outlive this object.
    HubSetup(QueueEngine &e, UnitRunner &runner);

    // One hub at `address`, 0.8 s, one attempt: "L" with the block, "U" with clock7, "K"
    // with the option character.
    bool SendHubConfigBlock(int address, const QByteArray &block);
    bool SendHubDateTime(int address, const QByteArray &text);
    bool SendHubOption(int address, const QByteArray &text);

    // Runs over every hub (d_Type 3) in table order, each tried whatever the ones before
    // did; `done` gets true when every hub answered (true with no hub). False, nothing
    // started, while another run is under way.
    // The block built once; false also when it cannot be built (`problem` says why).
    bool SendHubConfigToAll(RunDone done, QByteArray &problem);
    // One clock7 for every hub.
    bool SendDateTimeToHubs(RunDone done);
    // The option `fromToval` as one character, its value + 48.
    bool SendHubOptionToAll(int16_t fromToval, RunDone done);

private:
    bool StartForHubs(const std::function<bool(int address)> &send, RunDone done);

    QueueEngine &m_e;
    UnitRunner &m_runner;
};

} // namespace hall
