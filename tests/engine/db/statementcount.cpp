// The statement count by SQLite's trace.
#include "tests/engine/db/statementcount.h"

#include "engine/db/database.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace hall::test {

// A connection whose driver handle is not "sqlite3*" records a test failure and leaves m_sqlite
// null, so nothing is counted and the destructor has no trace to remove.
StatementCount::StatementCount(Database &db)
{
    const QVariant handle = db.Connection().driver()->handle();
    if (std::strcmp(handle.typeName(), "sqlite3*") != 0) {
        ADD_FAILURE() << "no SQLite connection: " << handle.typeName();
        return;
    }
    m_sqlite = *static_cast<sqlite3 *const *>(handle.constData());
    // Each statement SQLite starts calls this with the object as context: the count goes up by
    // one, and mostValues rises to the statement's bind parameter count, so statements binding 2
    // and then 5 values leave it at 5.
    sqlite3_trace_v2(
        m_sqlite, SQLITE_TRACE_STMT,
        [](unsigned, void *context, void *statement, void *) {
            auto *counted = static_cast<StatementCount *>(context);
            ++counted->statements;
            counted->mostValues =
                std::max(counted->mostValues,
                         sqlite3_bind_parameter_count(static_cast<sqlite3_stmt *>(statement)));
            return 0;
        },
        this);
}

StatementCount::~StatementCount()
{
    // Removing the trace stops SQLite from calling back into a destroyed object.
    if (m_sqlite != nullptr)
        sqlite3_trace_v2(m_sqlite, 0, nullptr, nullptr);
}

} // namespace hall::test
