// The random day's model of the seeded hall (where each ticket is, by its number) and the
// views of an engine's tables it is compared by. A ticket's place is where the model expects
// it; the engine's own choices (which ticket a counter calls) are taken as they come.
#pragma once

#include "tests/engine/db/seededhall.h"

#include <QDateTime>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace hall {
struct HallTables;
}

namespace hall::test::randomday {

inline constexpr int kPassesDropped = 3;
inline constexpr int16_t kCounters[] = {seeded::Counter1, seeded::Counter2, seeded::HubCounter,
                                        seeded::SoftCounter};

// Where the model has a ticket: a service's normal ring, a counter's own ring, or at a
// counter as its current ticket.
struct Place
{
    enum Kind { Service, Own, Current } kind = Service;
    int16_t index = 0;
    friend bool operator==(const Place &, const Place &) = default;
};

struct ModelTicket
{
    Place place;
    int16_t svc = 0; // the service it is the ticket of (SvcIdx)
    int passes = 0;
    bool goesOn = false; // its chain takes it on to C when finished
    QDateTime row;       // when its present row was made: the renew keeps it from its day's end
};

// "#number place index svc=... passes=..." of a model's ticket.
std::string Text(int16_t no, const ModelTicket &t);

// The service whose queue tickets of service number `number` join (D waits in A's).
inline int16_t QueueOf(int16_t number)
{
    return number == 4 ? seeded::A : int16_t(number - 1);
}

// Every ticket of the engine's tables where the model keeps it (its row's time left out).
std::map<int16_t, ModelTicket> Seen(const HallTables &t);
// Every ring in order and each counter's ticket, as text, without the rows' IDs (a row that
// waited for the database has one only once stored).
std::vector<std::vector<std::string>> Rings(const HallTables &t);
// Per service CountTicket, CountTicketServ, IssuedCount; per counter CountServed.
std::vector<std::vector<int>> Counts(const HallTables &t);
// Each service's waiting count is its tickets never called: those in its own queues, and
// those transferred to a counter that would wait in its queue.
void ExpectWaitingCountsOfTheQueues(const HallTables &t);

} // namespace hall::test::randomday
