// The ticket and keypad simulators: a technician drives the engine without hardware. A
// simulated ticket and a simulated key enter the engine where a dispenser's or a keypad's
// reply would, so queues, database rows, displays, announcements and clients react as for
// real units. The rules of the two windows live here; no widget here.
#pragma once

#include <QString>

#include <cstdint>

namespace hall {

struct QueueEngine;

namespace simtext {
inline constexpr char kSelectPrinter[] = "Select Printer!";
inline constexpr char kSelectCounter[] = "Select a counter!";
inline constexpr char kBadNumber[] = "Number must be from -32768 to 32767!";
} // namespace simtext

// The service slots of the dispenser simulator: slot i stands for service i.
inline constexpr int kSimServiceSlots = 16;

// The action buttons of the keypad simulator, by index.
namespace simaction {
inline constexpr int Pass = 0;
inline constexpr int Trans = 1;
inline constexpr int Voice = 2;
inline constexpr int Next = 3;
} // namespace simaction

// The key letter an action button gives for the number field as typed: "Pass" "m" when the
// field is empty, "k" when it holds "#", else "h"; "Trans" "x" with "#", else "p"; "Voice"
// "n"; "Next" "e"; any other index no key ('\0').
char Mapkey(int button, const QString &numberField);

// The number at the start of the number field ("12#3" is 12; none is 0). False when it does
// not fit in 16 bits.
bool ReadSimNumber(const QString &numberField, int16_t &number);

// A click on service slot `slot` of the dispenser simulator, for dispenser `printer` (a
// QObjects index): the next number of the service's series joins its queue as a ticket of
// that dispenser (AcceptSimTicket), an emergency ticket when `emergency`. The number, or 0
// when the slot holds no loaded service (nothing happens then).
int16_t SimulateTicket(QueueEngine &e, int16_t printer, int slot, bool emergency);

// What a simulated key gave: the ticket the counter shows (-1 when the key showed no
// ticket) and, with it, the tickets waiting in the counter's services.
struct SimKeyResult
{
    int16_t ticket = -1;
    int32_t waiting = 0;
};

// A key `key` with number `n` at counter `counter` (a QObjects index), as its keypad's poll
// would bring it: handled (processOuKey), shown on the counter, and the calls it made
// handed to the announcers.
SimKeyResult SimulateKey(QueueEngine &e, int16_t counter, char key, int16_t n);

} // namespace hall
