// What an operator's key does at a counter: finish and call next, pass, call again or by
// number, transfer to a service or a counter, show a message. Every call is recorded,
// queued for the announcer and added to the main displays; the caller shows the result on
// the counter (ShowKeyResult).
#pragma once

#include "engine/queue/ticketring.h"

#include <cstdint>

namespace hall {

struct QueueEngine;

// The key letters of a counter (upper and lower case are told apart). Any other letter
// does what "." does.
namespace KeyCode {
inline constexpr char Next = 'e';               // finish the current ticket, call the next
inline constexpr char Pass = 'm';               // the customer did not come
inline constexpr char Voice = 'n';              // 0: announce again; else call that number
inline constexpr char ToService = 'p';          // transfer to service q_Number n
inline constexpr char ToServiceEmergency = 'x'; // the same, as an emergency ticket there
inline constexpr char ToCounter = 'h';          // transfer to counter d_Number n
inline constexpr char ToCounterEmergency = 'k'; // the same, into its emergency ring
inline constexpr char Message = 'z';            // show message n
inline constexpr char None = '.';               // no key
} // namespace KeyCode

// The finish actions recorded by TicketSetFinish; + kByNumberAction when the ticket was
// called by its number.
inline constexpr int16_t kFinished = 0;
inline constexpr int16_t kTransferred = 1;
inline constexpr int16_t kPassed = 2;
inline constexpr int16_t kByNumberAction = 4;

// Handles key `key` with number `n` at counter `q`. The result's TicketNo says what the
// counter shows: 0 or more that number ("----" for 0), -1 nothing new, -2 and below
// message -(TicketNo + 3) (software counters: -2 the link message); its SvcIdx and
// TicketDBID are those of the counter's ticket after the key, its Chain "0000". The key's
// database updates (finish, route, call, the counter's and the main displays' LastInfo)
// are one batch of ticket events (ticketrecords.h), written in one transaction before the
// caller shows anything; when the database cannot take it the batch waits, journalled, and
// its new tickets carry placeholder IDs until it is written. A transfer, route or pass
// into a full ring logs "Lost Ticket, no buffer!" and leaves the ticket at the counter
// (its number is the result). A failure is logged "processOuKey:(q,key)->..." and gives
// the all-zero item.
TicketItem processOuKey(QueueEngine &e, int16_t q, char key, int32_t n);

// processOuKey after the soft key delay: while [options] SoftKeyDelay is on and the
// counter's KeyDelay runs, any key is taken as ".". The entry of every counter key.
TicketItem TakeCounterKey(QueueEngine &e, int16_t q, char key, int32_t n);

// Calls the next ticket at counter `q` (announced, recorded, made current); TicketNo 0 when
// none waits.
TicketItem CallNext(QueueEngine &e, int16_t q);

// Finishes counter `q`'s current ticket with `action` (+4 when it came by number) and
// clears it; returns it as it was. A counter without a ticket changes nothing.
TicketItem FinishTicket(QueueEngine &e, int16_t q, int16_t action);

// Sends a finished ticket on to the first hop of its chain (a new row, flags 3). False when
// the hop's ring is full: "Lost Ticket, no buffer!" is logged.
bool RouteTicket(QueueEngine &e, TicketItem &t);

// Transfers ticket `t`, finished at counter `q`, to counter or service number `n` (a new
// row, flags 1); 0 when transferred, else its TicketNo (an invalid target also gets
// "10Fail!" on the counter, a full ring "Lost Ticket, no buffer!").
int16_t TransferTicket(QueueEngine &e, TicketItem &t, int16_t q, int16_t n, bool toCounter,
                       bool emergency);

} // namespace hall
