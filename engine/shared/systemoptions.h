// The option variables of the programs, one member per Corsys.ini key, named as the key;
// each program reads its own set of them (OptionKeySet). The start routine fills them once
// (LoadSystemOptions); the options windows change some of them at run time. Defaults are
// the values an absent or empty key gives.
#pragma once

#include <QByteArray>

#include <cstdint>

namespace hall {

enum class VoiceTransport : int16_t { Undecided = 0, WindowMessage = 1, Network = 2 };

struct SystemOptions
{
    // [System]
    int16_t InfoNumLine = 3;      // lines of each main display's information table
    int16_t InfoLineCount = 21;   // 7 x InfoNumLine: character lines of a main display
    bool Schedule = false;        // run schedule: refuse to start after End, end at End
    float ScheduleEnd = 86400.0f; // [System] End, seconds since midnight
    bool HubPrinterDirect = true;
    int16_t MainStyle = 0;    // style of the main displays' information tables; read at start
                              // by the later build only (OptionKeySet::LaterMainProgram)
    bool ShutdownLCD = false; // the later build's options window shows and writes it; nothing
                              // else reads it

    // [ReadData]
    int16_t ReadDataInterval = 5; // raised to 2 when below
    bool ReadDataAuto = true;

    // [Setup]
    QByteArray Psd;        // administrator password as stored: a salted hash, or
                           // a legacy scrambled value (compare with CheckPassword)
    QByteArray MasterPsd1; // the two master passwords, hashed as Psd; empty: none
    QByteArray MasterPsd2;
    QByteArray TestCode; // the code of the configuration program's test window, as stored
                         // (CheckTestCode); read by that program only
    int16_t HourPerDay = 8;

    // [options]
    bool ActiveClients = false;
    int16_t WakeupTime = 15;
    bool SoftKeyDelay = false;
    int16_t KeyDelayTime = 3;
    float MsgDelay = 0.5f; // not read by the later build
    bool PassNoNext = true;
    int16_t PassPosition = 3;
    bool TransferNoNext = true;
    bool FinishNoNext = false;
    int16_t MaxTxFail = 3;
    int16_t CmdRetry = 2;
    int16_t MaxSilentTime = 120; // seconds of bus silence before the port is reopened; 0 never
    int16_t delayStartup = 4;
    bool MultiTicketSeries = false;
    int16_t DisplayType = 0;
    int16_t MainDisplayType = 0;
    bool RunOverNight = false;
    bool SendConfigOnStart = false;
    bool SendConfigOnError = true;
    bool RoutedSeries = false;
    bool OnePassForwardAndRoute = true;
    int16_t PriorityWeight = 3;
    int32_t PrinterType = 0;
    bool SVRPriority = false;
    int16_t FromToval = 5; // the hub option of the configuration program, 1 to 10

    // [AutoDelete]
    bool AutoDeleteEnable = false;
    QByteArray FromYear = "2"; // years of archive kept, as decimal text

    // [AutoReset]
    bool ResetNew = false;
    QByteArray ResetAt = "000000"; // time of day of the daily renew, "hhmmss"

    // voice.ini [Comm] OrvType
    VoiceTransport VoiceMode = VoiceTransport::Undecided;
};

} // namespace hall
