// A small hall in the database, for the tests of everything that runs on the loaded
// tables: four services, counters, dispensers, main displays, a hub with units behind it,
// a software counter, a scan plan, directions and a message. Indexes below are those the
// loaders give (services in q_Number order, objects in d_Id order).
#pragma once

#include <QString>
#include <QVariantList>

#include <cstdint>
#include <functional>

namespace hall {
class Database;
struct HallTables;
struct SystemOptions;
} // namespace hall

namespace hall::test {

namespace seeded {
// Services: A and B served by counter 1 at priorities 1 and 2; B's tickets go on to C
// when finished (q_Next "3"); D's tickets wait in A's queues (q_route 1).
inline constexpr int16_t A = 0, B = 1, C = 2, D = 3;
inline constexpr int16_t kServices = 4;
// Objects (d_Id = index + 1) and their bus addresses.
inline constexpr int16_t Counter1 = 0;        // address 1, d_Number 1: A (1), B (2)
inline constexpr int16_t Counter2 = 1;        // address 2, d_Number 2: B (1), C (1)
inline constexpr int16_t Dispenser = 2;       // address 32, d_Number 50
inline constexpr int16_t AskingDispenser = 3; // address 33, d_Number 51 (d_Type 5)
inline constexpr int16_t MainDisplay = 4;     // address 40, d_Number 1 (like counter 1)
inline constexpr int16_t Hub = 5;             // address 5, d_Number 60
inline constexpr int16_t HubCounter = 6;      // address 9 behind the hub, d_Number 3: C
inline constexpr int16_t HubDispenser = 7;    // address 34 behind the hub, d_Number 52
inline constexpr int16_t SoftCounter = 8;     // d_Type 6, address 100, d_Number 12: A
inline constexpr int16_t HubDisplay = 9;      // address 41 behind the hub, d_Number 61
inline constexpr int16_t kObjects = 10;
// Main display 1 shows counter 1's calls (direction 2); the hub's display counter 2's (1).
// Message 4 is "Back soon". The scan plan: every object but the hub's counter, in index
// order.
} // namespace seeded

// Inserts the hall's rows with `exec` (one statement per call, values bound).
void SeedHall(const std::function<void(const QString &, const QVariantList &)> &exec);

// Loads the hall as the engine start does: services, objects, directions, scan plan, the
// hub members and each object's own service. False when a loader failed.
bool LoadHall(Database &db, HallTables &tables, const SystemOptions &options);

} // namespace hall::test
