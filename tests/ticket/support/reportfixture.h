// What the report tests share: a configuration database file (Corbase.mdb) of the test's
// own, made with the hall's schema, and the VNI <-> Unicode table the program loads.
#pragma once

#include "tests/engine/reports/reportdata.h"

#include <QString>

#include <vector>

namespace hall {
struct UniVniTable;
}

namespace hall::test {

// Writes `folder`/Corbase.mdb: the schema, InsertHall's services and counters, `tickets`.
// False with the reason in `error`.
bool MakeCorbaseFile(const QString &folder, const std::vector<TicketRow> &tickets, QString &error);

// The table of the generated UniVni.zdb in the build's program folder, loaded once.
const UniVniTable &ProgramUniVni();

} // namespace hall::test
