// The requests of the client link as fields: one "||"-ended message read by its letter.
// Pure reading, no socket: the numbers are the lenient fields of convert.h, except a
// network hub's member number, which must be a number.
#pragma once

#include <QByteArray>

#include <cstdint>

namespace hall {

struct ClientRequest
{
    char letter = 0;        // the first character; 0 for an empty message
    int16_t number = 0;     // "A": workstation number (2 or 4 hex digits); "L": display
                            // number (2 hex digits); "U", "V": service number (2 decimal)
    QByteArray name;        // "A": the name the client gave
    int16_t ticket = 0;     // "V": ticket number (4 decimal digits)
    bool emergency = false; // "V": "1" in character 8
    // "O" as a network hub sends it: the member's d_Number (3 decimal digits) and the key
    // packet without it ("O" + key letter + digits). `memberOk` false: not a number.
    bool memberOk = false;
    int16_t member = 0;
    QByteArray hubKey;
};

// The digits of the workstation number of "A": two, or in the later build four (read as a
// signed 16-bit number, "FFFF" -1), with the name after them.
inline constexpr int kWorkstationDigits = 2;
inline constexpr int kLongWorkstationDigits = 4;

ClientRequest ParseClientRequest(const QByteArray &message,
                                 int workstationDigits = kWorkstationDigits);

} // namespace hall
