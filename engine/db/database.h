// The program's one database connection: SQLite (a file in the data folder, the default) or
// PostgreSQL, chosen by [SQLLogin] Driver. Opening brings the schema up to date; a failed
// open asks a LoginPrompt for corrected settings, or gives up at once without one.
#pragma once

#include "engine/db/sqllogin.h"

#include <QSqlDatabase>
#include <QString>

namespace hall {

class Clock;

enum class SqlDialect { Sqlite, Postgresql };

// Asks the user for corrected login settings after a failed open. The login window
// implements it; tests and headless runs pass none.
class LoginPrompt
{
public:
    virtual ~LoginPrompt() = default;
    // True when the user confirmed new settings: they are then in `login` (and already
    // stored in Corsys.ini). False when the user gave up.
    virtual bool AskLogin(SqlLogin &login) = 0;
};

class Database
{
public:
    // `clock` gives the moment of every stored event and must outlive the database.
    Database(QString dataPath, const Clock &clock);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens the connection with `login` and brings the schema up to date. On failure
    // the prompt (when given) is asked for new settings and the open is tried again, as
    // long as the user confirms; otherwise logs "Can't open Queue database!" and returns
    // false. The settings are never logged.
    bool OpenDatabase(SqlLogin &login, LoginPrompt *prompt);
    // Closes the connection when there is one; the next open makes a new one.
    void CloseDatabase();

    bool IsOpen() const;
    SqlDialect Dialect() const { return m_dialect; }
    // The open connection; an invalid handle when closed. Only the db routines use it.
    QSqlDatabase Connection() const;
    const Clock &clock() const { return m_clock; }

    // The SQLite file for database name `name` in the data folder, or an empty string when
    // the name is not a plain file name (a path could lead out of the data folder).
    QString SqliteFilePath(const QByteArray &name) const;

private:
    bool TryOpen(const SqlLogin &login);

    QString m_dataPath;
    const Clock &m_clock;
    QString m_connectionName;
    SqlDialect m_dialect = SqlDialect::Sqlite;
};

// Seconds the PostgreSQL client waits for the server before the open fails.
inline constexpr int kConnectTimeoutSeconds = 25;

} // namespace hall
