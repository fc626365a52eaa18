// The fields of the units' poll replies. Positions count from 1 with STX as 1, so the data
// starts at position 7; a routed reply reads the same once its hub has been trimmed off.
// Every field is read only when the reply is long enough to hold it. No port here.
#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>

namespace hall {

// What a dispenser reports: a printed ticket (state "3"), a pressed service key (state
// "1"), or nothing (any other state).
struct DispenserReply
{
    uint8_t status = 0; // positions 8-9, hex; 0 = no fault (also when missing)
    char state = 0;     // position 10; 0 when missing
    bool hasService = false;
    int service = -1; // position 11: its code - 48
    bool hasTicket = false;
    int16_t ticket = 0;     // positions 12-15, four hex digits (0 when not hex)
    bool emergency = false; // position 16 is "e"
};

inline constexpr char kStatePrinted = '3';
inline constexpr char kStateKeyPressed = '1';

DispenserReply ParseDispenserReply(const QByteArray &reply);

// What a counter keypad reports: its key letter (position 8; "." when the reply is too
// short) and the number of positions 9-12 in signed 16-bit hex (0 when missing or not hex).
struct KeypadReply
{
    char key = '.';
    int16_t number = 0;
};

KeypadReply ParseKeypadReply(const QByteArray &reply);

// One item of a hub's poll data: a member's slot (its character - 48), its key, and the
// number of 4 hex digits that follows every key but "m", "e" and "." (0 for those).
struct HubReplyItem
{
    int slot = 0;
    char key = '.';
    int16_t number = 0;
};

// The items of a hub's poll data, in order, for a hub with `members` counters. Reading
// stops at the first item whose slot is not a member or that is too short for its number;
// `rest` then holds the data from that item on. A last single character is no item.
struct HubReplyItems
{
    QList<HubReplyItem> items;
    QByteArray rest;
};

HubReplyItems ParseHubItems(const QByteArray &data, int members);

} // namespace hall
