// Corsys.ini keys, their forms and defaults, read in the order the start-up log relies on.
#include "engine/shared/optionsloader.h"

#include "engine/shared/convert.h"
#include "engine/shared/inifile.h"
#include "engine/shared/logwriter.h"

#include <QList>

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace hall {
namespace {

constexpr qsizetype kVersionLineParts = 3; // major, minor, revision

// One key at a time: the variable keeps its value unless the key holds one of its form.
class OptionReader
{
public:
    explicit OptionReader(const IniFile &ini) : m_ini(ini) {}

    bool Read(const char *section, const char *key, QByteArray &value) const
    {
        return m_ini.ReadIni(section, key, value);
    }

    void Flag(const char *section, const char *key, bool &var) const
    {
        QByteArray value;
        if (Read(section, key, value))
            var = IsYes(value);
    }

    // The leading number of the value ("12abc" is 12, none is 0), halves to even.
    template <typename Int> void Number(const char *section, const char *key, Int &var) const
    {
        QByteArray value;
        if (!Read(section, key, value))
            return;
        if (!Round(LeadingNumber(value), var))
            Invalid(section, key);
    }

    // A key whose whole value must be one number.
    bool WholeValue(const char *section, const char *key, double &number) const
    {
        QByteArray value;
        if (!Read(section, key, value))
            return false;
        if (WholeNumber(value, number))
            return true;
        Invalid(section, key);
        return false;
    }

    // A key that must hold a time of day.
    bool TimeOfDay(const char *section, const char *key, int &seconds) const
    {
        QByteArray value;
        if (!Read(section, key, value))
            return false;
        // The six-digit form is what the file's own default looks like.
        if (ParseTimeOfDay(value, seconds) || ParseHhmmss(value, seconds))
            return true;
        Invalid(section, key);
        return false;
    }

    static void Invalid(const char *section, const char *key)
    {
        AddLog(QByteArray("Invalid value in Corsys.ini: [") + section + "] " + key);
    }

private:
    static bool Round(double v, int16_t &out) { return RoundToInt16(v, out); }
    static bool Round(double v, int32_t &out) { return RoundToInt32(v, out); }

    const IniFile &m_ini;
};

// The main displays' lines: InfoNumLine and the character lines it makes.
void ReadInfoNumLine(const OptionReader &ini, SystemOptions &o)
{
    QByteArray infoNumLine;
    if (ini.Read("System", "InfoNumLine", infoNumLine)) {
        // The seven-fold is the display's character-line count and must fit as well.
        int16_t lines = 0;
        if (RoundToInt16(LeadingNumber(infoNumLine), lines) && lines >= INT16_MIN / 7 &&
            lines <= INT16_MAX / 7) {
            o.InfoNumLine = lines;
            o.InfoLineCount = static_cast<int16_t>(7 * lines);
        } else {
            ini.Invalid("System", "InfoNumLine");
        }
    }
}

// The keys' and the calls' behaviour ([options] ActiveClients ... CmdRetry).
void ReadKeyAndCallOptions(const OptionReader &ini, SystemOptions &o, OptionKeySet keys)
{
    const bool main = keys != OptionKeySet::ConfigProgram;
    ini.Flag("options", "ActiveClients", o.ActiveClients);
    ini.Number("options", "WakeupTime", o.WakeupTime);
    ini.Flag("options", "SoftKeyDelay", o.SoftKeyDelay);
    ini.Number("options", "KeyDelayTime", o.KeyDelayTime);
    double msgDelay = 0;
    if (keys != OptionKeySet::LaterMainProgram && ini.WholeValue("options", "MsgDelay", msgDelay)) {
        if (std::fabs(msgDelay) <= FLT_MAX)
            o.MsgDelay = static_cast<float>(msgDelay);
        else
            ini.Invalid("options", "MsgDelay");
    }
    ini.Flag("options", "PassNoNext", o.PassNoNext);
    ini.Number("options", "PassPosition", o.PassPosition);
    ini.Flag("options", "TransferNoNext", o.TransferNoNext);
    if (main)
        ini.Flag("options", "FinishNoNext", o.FinishNoNext);
    ini.Number("options", "MaxTxFail", o.MaxTxFail);
    ini.Number("options", "CmdRetry", o.CmdRetry);
}

// The archive's deletion of old years and the daily renew's moment.
void ReadAutoDeleteAndReset(const OptionReader &ini, SystemOptions &o)
{
    ini.Flag("AutoDelete", "Enable", o.AutoDeleteEnable);
    int16_t fromYear = 0;
    QByteArray fromYearText;
    if (ini.Read("AutoDelete", "FromYear", fromYearText)) {
        if (RoundToInt16(LeadingNumber(fromYearText), fromYear))
            o.FromYear = QByteArray::number(fromYear);
        else
            ini.Invalid("AutoDelete", "FromYear");
    }

    ini.Flag("AutoReset", "ResetNew", o.ResetNew);
    int resetAt = 0;
    if (ini.TimeOfDay("AutoReset", "ResetAt", resetAt))
        o.ResetAt = FormatHhmmss(resetAt);
}

// The keys in the order of the start-up log: a line about a bad value of one key comes
// before the lines of the keys read after it.
void ReadOptions(const OptionReader &ini, const IniFile &voice, SystemOptions &o, OptionKeySet keys)
{
    const bool main = keys != OptionKeySet::ConfigProgram;
    ReadInfoNumLine(ini, o);

    double interval = 0;
    if (ini.WholeValue("ReadData", "interval", interval) &&
        !RoundToInt16(interval, o.ReadDataInterval))
        ini.Invalid("ReadData", "interval");
    if (o.ReadDataInterval < 2)
        o.ReadDataInterval = 2;
    ini.Flag("ReadData", "Auto", o.ReadDataAuto);

    // Kept as stored (a hash, or a legacy scrambled value): only CheckPassword reads it.
    if (main) {
        ini.Read("Setup", "Psd", o.Psd);
        ini.Read("Setup", "MasterPsd1", o.MasterPsd1);
        ini.Read("Setup", "MasterPsd2", o.MasterPsd2);
    } else {
        ini.Read("Setup", "TestCode", o.TestCode);
    }
    ini.Number("Setup", "HourPerDay", o.HourPerDay);

    ReadKeyAndCallOptions(ini, o, keys);

    ReadAutoDeleteAndReset(ini, o);

    ini.Number("options", "MaxSilentTime", o.MaxSilentTime);
    ini.Number("options", "delayStartup", o.delayStartup);
    ini.Flag("options", "MultiTicketSeries", o.MultiTicketSeries);
    ini.Number("options", "DisplayType", o.DisplayType);
    ini.Number("options", "MainDisplayType", o.MainDisplayType);
    ini.Flag("options", "RunOverNight", o.RunOverNight);

    ini.Flag("System", "Schedule", o.Schedule);
    int end = 0;
    if (ini.TimeOfDay("System", "End", end))
        o.ScheduleEnd = static_cast<float>(end);

    ini.Flag("options", "SendConfigOnStart", o.SendConfigOnStart);
    ini.Flag("options", "SendConfigOnError", o.SendConfigOnError);
    ini.Flag("options", "RoutedSeries", o.RoutedSeries);
    if (!main) {
        ini.Number("options", "FromToval", o.FromToval);
        o.VoiceMode = ReadVoiceType(voice);
        return;
    }
    ini.Flag("options", "OnePassForwardAndRoute", o.OnePassForwardAndRoute);

    o.VoiceMode = ReadVoiceType(voice);

    ini.Flag("System", "HubPrinterDirect", o.HubPrinterDirect);
    ini.Number("options", "PriorityWeight", o.PriorityWeight);
    ini.Number("options", "PrinterType", o.PrinterType);
    ini.Flag("options", "SVRPriority", o.SVRPriority);
    if (keys == OptionKeySet::LaterMainProgram) {
        ini.Number("System", "MainStyle", o.MainStyle);
        ini.Flag("System", "ShutdownLCD", o.ShutdownLCD);
    }
}

QByteArray VoiceTypeText(VoiceTransport mode)
{
    switch (mode) {
    case VoiceTransport::WindowMessage:
        return "msg";
    case VoiceTransport::Network:
        return "net";
    case VoiceTransport::Undecided:
        break;
    }
    return "auto";
}

} // namespace

void LoadSystemOptions(const IniFile &corsys, const IniFile &voice, SystemOptions &options,
                       OptionKeySet keys, const std::function<void()> &loadSqlLogin,
                       const QByteArray &versionLine)
{
    options = SystemOptions();
    ReadOptions(OptionReader(corsys), voice, options, keys);
    // The login settings come between the reads and the option block, so their own log
    // lines stand before it.
    if (loadSqlLogin)
        loadSqlLogin();
    if (!versionLine.isEmpty())
        AddLog(versionLine);
    LogSystemOptions(options, keys);
}

QByteArray VersionLogLine(const QByteArray &version, const QByteArray &description)
{
    const QList<QByteArray> given = version.split('.');
    QByteArray numbers;
    for (qsizetype i = 0; i < kVersionLineParts; ++i) {
        if (i > 0)
            numbers += '.';
        // "08" is 8: each part is a number, its leading zeros dropped.
        numbers += QByteArray::number(i < given.size() ? given.at(i).trimmed().toInt() : 0);
    }
    const qsizetype blank = description.lastIndexOf(' ');
    return "Orvin=" + numbers + "-build" + (blank < 0 ? description : description.mid(blank + 1));
}

VoiceTransport ReadVoiceType(const IniFile &voice)
{
    QByteArray value;
    if (!voice.ReadIni("Comm", "OrvType", value))
        return VoiceTransport::Undecided;
    value = value.toLower();
    if (value == "msg")
        return VoiceTransport::WindowMessage;
    if (value == "net")
        return VoiceTransport::Network;
    return VoiceTransport::Undecided;
}

void LogSystemOptions(const SystemOptions &o, OptionKeySet keys)
{
    AddLog("**** Options ****");
    AddLog("WakeupTime=" + QByteArray::number(o.WakeupTime));
    AddLog("KeyDelayTime=" + QByteArray::number(o.KeyDelayTime));
    AddLog("maxTxFail=" + QByteArray::number(o.MaxTxFail));
    AddLog("MaxSilentTime=" + QByteArray::number(o.MaxSilentTime));
    AddLog("MultiTicketSeries=" + YesNo(o.MultiTicketSeries));
    AddLog("DisplayType=" + QByteArray::number(o.DisplayType));
    AddLog("MainDisplayType=" + QByteArray::number(o.MainDisplayType));
    AddLog("ResetNew=" + YesNo(o.ResetNew));
    AddLog("Voice Type=" + VoiceTypeText(o.VoiceMode));
    AddLog("SendConfigOnStart=" + YesNo(o.SendConfigOnStart));
    AddLog("SendConfigOnError=" + YesNo(o.SendConfigOnError));
    AddLog("RoutedSeries=" + YesNo(o.RoutedSeries));
    if (keys != OptionKeySet::ConfigProgram)
        AddLog("OnePassForwardAndRoute=" + YesNo(o.OnePassForwardAndRoute));
}

} // namespace hall
