// The program's one database connection: SQLite (a file in the data folder, the default) or
// PostgreSQL, chosen by [SQLLogin] Driver. Opening brings the schema up to date; a failed
// open asks a LoginPrompt for corrected settings, or gives up at once without one. A
// connection the server drops is opened again by the next routine (see DbWork).
#pragma once

#include "engine/db/sqllogin.h"

#include <QSqlDatabase>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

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

class DbWork;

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
    // Closes the connection when there is one; the next open makes a new one. A database
    // closed here stays closed (routines fail with "the database is not open") until the
    // next OpenDatabase; only a connection lost under the program is opened again.
    void CloseDatabase();

    bool IsOpen() const;
    SqlDialect Dialect() const { return m_dialect; }
    // The open connection; an invalid handle when closed. Only the db routines use it.
    QSqlDatabase Connection() const;
    const Clock &clock() const { return m_clock; }

    // The SQLite file for database name `name` in the data folder, or an empty string when
    // the name is not a plain file name (a path could lead out of the data folder).
    QString SqliteFilePath(const QByteArray &name) const;

    // True between the loss of the connection and its return.
    bool InOutage() const { return m_outage; }

private:
    friend class DbWork;

    bool TryOpen(const SqlLogin &login);
    void CloseConnection();

    // The works open on the connection, outermost first (DbWork keeps this).
    DbWork *CurrentWork() const { return m_works.empty() ? nullptr : m_works.back(); }
    int WorkDepth() const { return int(m_works.size()); }
    void PushWork(DbWork *work);
    void PopWork(DbWork *work);
    // Counts every work begun, so an outer work sees whether others ran inside it.
    quint64 WorkSerial() const { return m_workSerial; }

    // The connection was lost (`reason`, the driver's text): logged once per outage.
    void NoteConnectionLost(const QByteArray &reason);
    // Opens the lost connection again with the settings it was opened with, without the
    // prompt; at most one attempt per kReconnectInterval while the outage lasts. True when
    // the connection is back (logged once). False at once for a database the program
    // closed or never opened.
    bool Reconnect(const QByteArray &reason);

    QString m_dataPath;
    const Clock &m_clock;
    QString m_connectionName;
    SqlDialect m_dialect = SqlDialect::Sqlite;
    bool m_reconnectable = false; // opened by OpenDatabase, not closed since
    bool m_outage = false;
    std::optional<std::chrono::milliseconds> m_lastReconnect; // monotonic
    std::vector<DbWork *> m_works;
    quint64 m_workSerial = 0;
};

// Seconds the PostgreSQL client waits for the server before the open fails.
inline constexpr int kConnectTimeoutSeconds = 25;
// A reconnect runs inside some routine of the running hall, so it waits less.
inline constexpr int kReconnectTimeoutSeconds = 5;
// While the server stays away, routines fail at once instead of each waiting for it.
inline constexpr std::chrono::seconds kReconnectInterval{10};
// How long a SQLite statement waits for another program's lock before it fails: the one
// thread also serves the bus, so never long.
inline constexpr std::chrono::milliseconds kSqliteBusyTimeout{500};

} // namespace hall
