// The service-counter grid's links written back.
#include "engine/db/servicelinks.h"

#include "engine/db/dbwork.h"

#include <set>

namespace hall {

bool SaveServiceCounterLinks(Database &db, const ServiceLinkGrid &grid)
{
    // Only ticks whose service and object are both shown go into `wanted`. A tick outside the grid
    // is dropped, and a repeated tick collapses to one entry.
    const std::set<int32_t> services(grid.serviceIds.begin(), grid.serviceIds.end());
    const std::set<int32_t> objects(grid.objectIds.begin(), grid.objectIds.end());
    std::set<std::pair<int32_t, int32_t>> wanted;
    for (const auto &link : grid.ticked) {
        if (services.count(link.first) && objects.count(link.second))
            wanted.insert(link);
    }

    DbWork work(db, "SaveServiceCounterLinks");
    std::vector<int32_t> gone;
    std::set<std::pair<int32_t, int32_t>> present;
    // Links outside the grid are skipped. A shown link is either kept (recorded in `present`) or
    // queued for deletion by its row ID, so a kept link keeps its row and q_priority.
    if (work.Exec(QStringLiteral(R"(SELECT "ID", "q_Id", "d_Id" FROM "Queue-Display")"))) {
        while (work.Query().next()) {
            const std::pair<int32_t, int32_t> link{ValueInt(work.Query().value(1), 0),
                                                   ValueInt(work.Query().value(2), 0)};
            if (!services.count(link.first) || !objects.count(link.second))
                continue;
            if (wanted.count(link))
                present.insert(link);
            else
                gone.push_back(ValueInt(work.Query().value(0), 0));
        }
    }
    // All deletions run before any insert, inside the same work, so Commit covers both.
    for (const int32_t id : gone)
        work.Exec(QStringLiteral(R"(DELETE FROM "Queue-Display" WHERE "ID" = ?)"), {id});
    // In the grid's order (services down, then objects across), so new rows come in that
    // order.
    for (const auto &link : grid.ticked) {
        // Checking `present` stops a link from being inserted again when `ticked` repeats it, and
        // stops a kept link from being added a second time.
        if (!wanted.count(link) || present.count(link))
            continue;
        work.Exec(QStringLiteral(R"(INSERT INTO "Queue-Display" ("q_Id", "d_Id") VALUES (?, ?))"),
                  {link.first, link.second});
        present.insert(link);
    }
    return work.Commit();
}

} // namespace hall
