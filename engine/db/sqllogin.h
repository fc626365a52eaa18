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

} // namespace hall
