// One queue object: a bus unit or a networked client device, filled from a row of the
// Display table. Always written hall::QObject where Qt's QObject is in scope.
#pragma once

#include "engine/queue/ticketring.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <memory>

namespace hall {

class InfoTable;

// Column d_Type of Display. Any other value read from the database (8 included) is kept
// as read and served by nothing.
enum class DeviceType : uint8_t {
    BusCounter = 0,         // keypad and number display; served by its hub when behind one
    BusDispenser = 1,       // ticket dispenser
    BusMainDisplay = 2,     // has an information table
    BusHub = 3,             // serves up to 16 counter units
    NetMainDisplay = 4,     // main-display PC; has an information table
    BusDispenserAsking = 5, // dispenser that asks the PC for each number
    NetCounter = 6,         // software counter; its keys arrive as client messages
    NetPrinterSilent = 7,   // ticket printer or kiosk that is sent no service text
    NoHandling = 8,
    NetPrinter = 9, // ticket printer or kiosk that is sent its service text
    NetHub = 10,
};

// The kinds of units as the routines that reach them group the types: counters (on the bus
// or software), ticket dispensers (both kinds on the bus), main displays (on the bus or a
// PC).
inline bool IsCounterType(DeviceType type)
{
    return type == DeviceType::BusCounter || type == DeviceType::NetCounter;
}
inline bool IsDispenserType(DeviceType type)
{
    return type == DeviceType::BusDispenser || type == DeviceType::BusDispenserAsking;
}
inline bool IsMainDisplayType(DeviceType type)
{
    return type == DeviceType::BusMainDisplay || type == DeviceType::NetMainDisplay;
}
// The units the scan walk serves over the bus.
inline bool IsBusUnitType(DeviceType type)
{
    switch (type) {
    case DeviceType::BusCounter:
    case DeviceType::BusDispenser:
    case DeviceType::BusMainDisplay:
    case DeviceType::BusHub:
    case DeviceType::BusDispenserAsking:
        return true;
    default:
        return false;
    }
}

constexpr int kMaxServiceLinks = 64;

struct QObject
{
    int32_t d_id = 0;
    int16_t d_Number = 0;  // counter number keyed, shown and spoken; its client's workstation
    QByteArray d_name;     // also the name of its information table
    uint8_t d_Address = 0; // unique among all loaded objects, networked ones too
    DeviceType d_Type = DeviceType::BusCounter;
    int32_t d_Hubid = 0;  // d_Id of the hub it sits behind; 0 reached directly
    int16_t HubIdx = -1;  // QObjects index of that hub
    int16_t HubSlot = -1; // position among the hub's members
    int16_t Mute = 0;     // non-zero: calls here are not announced
    bool Alive = false;   // answered its last exchange
    bool Active = true;   // poll although not Alive; cleared by the next exchange
    uint8_t Status = 0;   // last status byte of a dispenser
    int16_t FailCount = 0;
    TicketItem CurTicket;   // served now; TicketNo 0 or less: none
    int32_t ServiceId = -1; // q_Id of its first link in q_priority order
    int16_t ServiceIdx = -1;
    std::array<uint8_t, kMaxServiceLinks> SvcList{};     // service indexes, q_priority order
    std::array<uint8_t, kMaxServiceLinks> SvcPriority{}; // equal values form one level
    int16_t SvcCount = 0;
    int16_t KeyDelay = 0;              // seconds its keys are still ignored (SoftKeyDelay)
    bool d_VoiceLocal = true;          // false: announced by the networked announcer d_VoicerId
    QByteArray d_VoicerId;             // trimmed and lower case
    bool StatusShown = true;           // false after a dispenser reported a changed status
    std::shared_ptr<InfoTable> InfTbl; // main displays (types 2 and 4) only
    float LastPoll = 0.0f;             // seconds of the day of its last poll or network service
    int16_t HubStatusDelay = 0;        // seconds until a bus hub's member status is read again
    float NetLastSend = 0.0f;          // seconds of the day of the last status text to its client
    int16_t TDSvcIdx = -1;             // service of the key a dispenser reported pressed
    int16_t TDTicketNo = 0;            // number reserved for that key press
    bool TDOpen = false;               // its printed ticket not reported yet: a customer may
                                       // hold the number, which is never offered again
    bool TDOffered = false;            // that number is recorded as offered (a kiosk's "U"):
                                       // its report ends the record
    TicketRing NormalQ;                // tickets transferred to this counter
    TicketRing EmergencyQ;
    int16_t CountServed = 0; // tickets called here today
    QByteArray NetLastText;  // last status text sent to its client
    int16_t ClientIdx = -1;  // ClientTable slot serving it
    int16_t UserId = -1;     // operator at this counter
    int32_t UserDbId = -1;
};

} // namespace hall
