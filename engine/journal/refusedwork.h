// Ticket work the database refuses for good (DbWork::Refused: a value it cannot hold, a
// constraint of its tables), told from work it refuses for the moment (a lock, a time-out,
// a lost or read-only server, too many sessions), which waits and is tried again. Tried
// again, a refused store would fail the same way for ever and hold up every store behind
// it; instead the event it refuses is found and set aside, and the rest is stored in order.
//
// The store folds many events into a few statements, so the database's refusal does not
// say which event it was. It is found by storing shorter and shorter runs from the front
// (halving the run that is refused, each run that stores committed), about log2 of the
// events in stores, never one store per event; an event is set aside only once it was
// refused stored alone, after everything before it had stored, so no event that the
// database would take is ever set aside.
//
// A new ticket whose row is refused has no row for its later events to change (its call,
// finish, pass, place): they are set aside with it, in order, so the whole ticket is kept
// for a person. A counter's LastInfo naming it stores "0", as for any ticket without a
// row: the counter holds no stored ticket. The set-aside events go to a file in the
// journal's layout beside it (PendingWork: kRefusedSuffix), which a start reads for the
// day's set-aside tickets: they wait in their queues, never stored, and keep their numbers.
#pragma once

#include "engine/journal/ticketstore.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace hall {

// `e` changes the row of a new ticket whose row was refused: there is none.
bool OfRefusedTicket(const TicketEvent &e, const RefusedTickets &tickets);

// Stores `events` in order as StoreTicketEvents does, several works where the database
// refuses the data for good: each event it refuses (and each event of a ticket in
// `tickets`) goes to `refused`, a new ticket refused to `tickets`, and the rest is stored.
// Returns how many of the first events are done, stored or set aside; fewer than all when
// a store failed for the moment (`outcome` says why; its counts are those of the works that
// committed). `ids` gets the row IDs of the new tickets stored.
size_t StoreSettingAside(Database &db, const std::vector<TicketEvent> &events, size_t uncertain,
                         const std::unordered_map<int32_t, int32_t> &known,
                         std::unordered_map<int32_t, int32_t> &ids, RefusedTickets &tickets,
                         std::vector<RefusedEvent> &refused, StoreOutcome &outcome);

// An event as a person reads it: "AddTicket of ticket 12 of service 1 at 10:00:01.234".
QByteArray DescribeTicketEvent(const TicketEvent &e);

// The file of the events set aside: the journal's path with this added.
inline constexpr char kRefusedSuffix[] = ".refused";
// Beside it, what a start reads with it: on the first line how many of its events a person
// acknowledged (PendingWork::AcknowledgeSetAside), on the second the moment of the last
// System Reset's clear (the tickets set aside before it are gone with that day's).
inline constexpr char kSetAsideStateSuffix[] = ".state";

} // namespace hall
