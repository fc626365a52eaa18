// The main window's service-counter grid written back to Queue-Display: the links of the
// services and objects the grid shows become exactly its ticks, in one transaction.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace hall {

class Database;

// What the grid shows and what is ticked in it, by id.
struct ServiceLinkGrid
{
    std::vector<int32_t> serviceIds;                 // q_Id of each row
    std::vector<int32_t> objectIds;                  // d_Id of each column
    std::vector<std::pair<int32_t, int32_t>> ticked; // (q_Id, d_Id)
};

// Removes every link between a shown service and a shown object that is not ticked and
// adds each ticked one that is missing (with the table's default priority). Links that stay
// keep their row and q_priority; links of services or objects the grid does not show are
// not touched. One transaction: false (logged, nothing changed) on any failure.
bool SaveServiceCounterLinks(Database &db, const ServiceLinkGrid &grid);

} // namespace hall
