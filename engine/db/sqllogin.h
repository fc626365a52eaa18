// The database login settings of Corsys.ini [SQLLogin], as the loader, the login window
// and the connection share them.
#pragma once

#include <QByteArray>

#include <cstdint>

namespace hall {

class IniFile;

struct SqlLogin
{
    QByteArray SqlServer = "127.0.0.1"; // [SQLLogin] Server: host, or a socket folder
    uint8_t SqlMode = 1;                // [SQLLogin] Mode: 0 operating-system user, 1 user+password
    QByteArray SqlUser;                 // [SQLLogin] User
    QByteArray SqlPassword;             // [SQLLogin] Psw, unscrambled; never logged or shown
    QByteArray SqlDatabase = "Orv6.8";  // [SQLLogin] Database
    QByteArray SqlDriver = "sqlite";    // [SQLLogin] Driver: "sqlite" or "postgresql"
};

// Fills `login` from [SQLLogin]: each setting keeps its default unless the INI value is
// non-empty. Psw is unscrambled; a value that does not unscramble leaves the password
// empty and writes a log line (without the value).
void LoadSQLLogin(const IniFile &ini, SqlLogin &login);

// Writes [SQLLogin] Server, Mode, User, Psw (scrambled), Database and Driver, in this order.
// Writes nothing and returns false when the password cannot be scrambled
// (CanStorePassword); false too when a write fails.
bool SaveSQLLogin(const IniFile &ini, const SqlLogin &login);

// True when `password` can be kept in Corsys.ini (its scrambled form fits in bytes).
bool CanStorePassword(const QByteArray &password);

} // namespace hall
