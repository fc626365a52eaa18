// A printed ticket joins its queue: recorded in rData, appended to the ring of its service
// (or of the service its tickets are routed to), counted.
#pragma once

#include <cstdint>

namespace hall {

struct QueueEngine;

// A ticket that dispenser or terminal `q` reports printed: `s` the service it was issued
// for, `n` its number, `emergency` its mark. A mismatch with the number the dispenser
// reserved (TDSvcIdx, TDTicketNo) is logged and the ticket accepted all the same; a service
// that is not loaded or the number 0 is logged ("TD ticket invalid ServiceID or
// TicketNum") and dropped. A row the database cannot take now waits in the pending work
// (journalled before this returns) and the ticket joins its ring under a placeholder ID,
// which the row's ID replaces once it is written. A recorded offer of `q` ends with it.
void AcceptPrinterTicket(QueueEngine &e, int16_t q, int16_t s, int16_t n, bool emergency);

// Unit `q` (a kiosk that asked with "U") is offered the next number of service `s`: the one
// routine that picks the number a kiosk is told. The unit holds it (ReserveTicketNo) and the
// offer is recorded with the ticket work (RecordOffer), journalled (flushed to the disk)
// before this returns, so that a start after a kill or a stop holds it too (RestoreOffers)
// and no series gives it to anybody else until the unit reports its ticket. Returns the
// number, or -1, to be told as a refusal, when no number is offered now (NumbersRefused, the
// service's limit reached, `q` or `s` not loaded) or the offer is not kept (the journal
// refused it, or a batch is open): the reservation then stays, its number given to nobody.
int16_t OfferTicketNo(QueueEngine &e, int16_t q, int16_t s);

// The numbers offered and not reported that the tables and the waiting work hold: each
// loaded unit's is held again (TDOpen, TDOffered), and every series passes over it. False
// (logged) when they could not be read.
bool RestoreOffers(QueueEngine &e);

// The same for the dispenser simulator: a bad service or number is dropped without a log
// line, nothing is compared with a reservation, and the simulator's object shows the
// number as its current ticket.
void AcceptSimTicket(QueueEngine &e, int16_t q, int16_t s, int16_t n, bool emergency);

} // namespace hall
