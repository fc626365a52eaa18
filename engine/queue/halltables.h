// The hall's global tables: services, queue objects and the announcement ring. The start
// routine creates one HallTables on the heap (it is several MB) and passes it by reference;
// each test makes its own. Later layers add their tables here as members.
#pragma once

#include "engine/queue/qservice.h"
#include "engine/queue/queueobject.h"
#include "engine/queue/ticketring.h"

#include <array>
#include <cstdint>

namespace hall {

constexpr int kServiceSlots = 64;
constexpr int kQObjectSlots = 64;
// The pseudo-service "Unknown": takes tickets called by number without being issued, and
// is the answer of the service lookups that do not answer -1.
constexpr int16_t kUnknownServiceIdx = 63;

struct HallTables
{
    // Starts with the pseudo-service in slot 63 and every other slot at its load defaults.
    HallTables();
    HallTables(const HallTables &) = delete;
    HallTables &operator=(const HallTables &) = delete;

    // Slots at and above the counts are stale: loops run over 0 to count - 1 only.
    std::array<QService, kServiceSlots> QServices;
    int16_t ServiceCount = 0;
    std::array<hall::QObject, kQObjectSlots> QObjects;
    int16_t QObjectCount = 0;

    // Calls waiting for the announcer, oldest first. Each item: TicketNo the number called,
    // SvcIdx the QObjects index of the calling counter, Emergency how it is announced
    // (MakeAnnounceItem); the other fields stay zero.
    TicketRing AnnounceRing;
};

// Writes the pseudo-service "Unknown" into slot 63; every engine build runs it before the
// services are loaded; the loader stops at 63 services so it stays in place.
void InitUnknownService(HallTables &tables);

} // namespace hall
