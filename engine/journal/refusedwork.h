// Ticket work the database refuses (DbWork::Refused: anything but a refusal of the moment),
// told from work it refuses for the moment (a lock, a time-out, a lost or read-only server,
// too many sessions), which waits and is tried again. Tried again, a refusal of one ticket's
// data would fail the same way for ever and hold up every store behind it; instead the event
// it refuses is found and set aside, and the rest is stored in order.
//
// The store folds many events into a few statements, so the database's refusal does not
// say which event it was. It is found by storing shorter and shorter runs from the front
// (halving the run that is refused, each run that stores committed), about log2 of the
// events in stores, never one store per event; an event is judged only once it was refused
// stored alone twice, after everything before it had stored, so no event that the database
// would take is ever set aside. A new row's key given twice on PostgreSQL may be rData's
// numbering behind its rows (rows copied in with their IDs): the numbering is moved past
// them (SyncIdentity) before the second try.
//
// Whose a refusal is, the data's or the table's, no code tells (a trigger or rule someone
// added may refuse every row with any code and any words, or one row with a code of the
// values): it is judged by what the database does with other tickets' work. Events of its
// kind of other tickets behind it, up to the next renew or reset's clear (a ticket of the
// next day tells nothing of this one's), one a ticket, those of its own service first, are
// each tried alone and rolled back, until one is taken or kWitnesses were tried, whatever
// their refusal. One taken: the event is the data's, set aside. Every one tried refused,
// with whatever words: a rule holds the work; nothing is set aside and the writer tries
// again every kRuleHeldRetry, each try taking other tickets' events past those tried before
// (RefusalWatch), so a rule that refuses a few tickets in a row is told at the next try and
// one that changes is met anew. The store says why (the store fails, with "the database
// refuses every new ticket: <rule or words>", or "the calls" and so on by the refused kind)
// only once two or more were refused alike (the same code, the same rule or words with
// each word holding a digit or hex and each quoted part masked: a row's number, an
// incident's UUID); otherwise it holds the work silently. With no such event behind it
// yet, the writer holds the event up to kRuleLookWait for one to come, telling nobody, then
// sets it aside (set-aside work is tried again: PendingWork). What the work finds itself
// before any statement (a NUL byte in a text on PostgreSQL) is the data's for certain, set
// aside without a look.
//
// A new ticket whose row is refused has no row for its later events to change (its call,
// finish, pass, place): they are set aside with it, in order, so the whole ticket is kept
// for a person. A counter's LastInfo naming it stores "0", as for any ticket without a
// row: the counter holds no stored ticket. A renew, a reset's clear or a start's move of an
// earlier day is never set aside: refused for good, it waits with what follows it (the store
// fails with the database's words, tried again every kRuleHeldRetry) until the table takes
// it, so no start brings back the day it ended; nor is a number offered to a kiosk, which a
// start holds only from the table and the journal. The set-aside events go to
// a file in the journal's layout beside it (PendingWork: kRefusedSuffix), which a start reads
// for the day's set-aside tickets: they wait in their queues, never stored, and keep their
// numbers.
#pragma once

#include "engine/journal/ticketstore.h"

#include <QByteArray>
#include <QDeadlineTimer>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace hall {

// `e` changes the row of a new ticket whose row was refused: there is none.
bool OfRefusedTicket(const TicketEvent &e, const RefusedTickets &tickets);

// How long a writer holds an event a rule of the tables refused, with no event of another
// ticket of its kind behind it yet that tells whether the rule refuses every ticket (a CHECK
// or trigger someone added): a hall under traffic brings one within it; a quiet one sets the
// event aside after it.
inline constexpr std::chrono::milliseconds kRuleLookWait{2000};

// How many other tickets' events a judge tries at most, whatever their refusal: all refused,
// a rule holds the work (said once two or more were refused alike); a rule that refuses two
// or three tickets in a row meets a ticket it takes among them at this try or the next.
inline constexpr size_t kWitnesses = 3;

// What a writer keeps between its stores: the event it holds for kRuleLookWait, and the
// events of other tickets tried as witnesses while a rule holds the work (the next try takes
// others first).
struct RefusalWatch
{
    int64_t workKey = 0;
    int32_t workSeq = 0;
    TicketEvent::Kind kind = TicketEvent::Kind::AddTicket;
    QDeadlineTimer until;
    // An event by its work key and number, kind, ticket and display.
    using Witness = std::tuple<int64_t, int32_t, int, int32_t, int32_t>;
    std::set<Witness> tried;
};

// Stores `events` in order as StoreTicketEvents does, several works where the database
// refuses the data for good: each event it refuses (and each event of a ticket in
// `tickets`) goes to `refused`, a new ticket refused to `tickets`, and the rest is stored.
// Returns how many of the first events are done, stored or set aside; fewer than all when
// a store failed for the moment (`outcome` says why, refusingRule when the table refuses
// every ticket, looking while the writer holds an event for `watch`; its counts are those
// of the works that committed). `ids` gets the row IDs of the new tickets stored. Without
// `watch` (the hall's own thread, which has no retry), an event with nothing behind it to
// tell by is set aside at once.
size_t StoreSettingAside(Database &db, const std::vector<TicketEvent> &events, size_t uncertain,
                         const std::unordered_map<int32_t, int32_t> &known,
                         std::unordered_map<int32_t, int32_t> &ids, RefusedTickets &tickets,
                         std::vector<RefusedEvent> &refused, StoreOutcome &outcome,
                         RefusalWatch *watch = nullptr);

// An event as a person reads it: "AddTicket of ticket 12 of service 1 at 10:00:01.234".
QByteArray DescribeTicketEvent(const TicketEvent &e);

// The file of the events set aside: the journal's path with this added.
inline constexpr char kRefusedSuffix[] = ".refused";
// Beside it, what a start reads with it: on the first line how many of its events a person
// acknowledged (PendingWork::AcknowledgeSetAside), on the second the moment of the last
// System Reset's clear (the tickets set aside before it are gone with that day's), on the
// third and fourth where the last renew (its moment first) and that clear stand in the
// writer's order (engine/journal/setasideorder.cpp).
inline constexpr char kSetAsideStateSuffix[] = ".state";

} // namespace hall
