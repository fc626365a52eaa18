// The statements SQLite runs on a database's connection, counted by SQLite's own trace, and
// the most values one of them binds: what a routine would cost on a server a round trip away.
#pragma once

struct sqlite3;

namespace hall {
class Database;
}

namespace hall::test {

// Counts from construction to destruction; `db` must be open on SQLite and outlive this.
class StatementCount
{
public:
    explicit StatementCount(Database &db);
    ~StatementCount();
    StatementCount(const StatementCount &) = delete;
    StatementCount &operator=(const StatementCount &) = delete;

    void Reset()
    {
        statements = 0;
        mostValues = 0;
    }

    int statements = 0;
    int mostValues = 0; // of one statement

private:
    sqlite3 *m_sqlite = nullptr;
};

} // namespace hall::test
