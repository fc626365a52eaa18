// Reading and writing the database login settings of Corsys.ini [SQLLogin].
#include "engine/db/sqllogin.h"

#include "engine/shared/convert.h"
#include "engine/shared/inifile.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/scramble.h"

namespace hall {

namespace {

constexpr char kSection[] = "SQLLogin";

} // namespace

void LoadSQLLogin(const IniFile &ini, SqlLogin &login)
{
    ini.ReadIni(kSection, "Server", login.SqlServer);
    QByteArray mode;
    if (ini.ReadIni(kSection, "Mode", mode)) {
        // The numeric value of the text taken to 8 bits: anything that is not 0 asks for a
        // user name and password.
        uint8_t value = 1;
        // A value that RoundToUInt8 rejects gives 1, user+password, instead of keeping the earlier
        // SqlMode.
        login.SqlMode = RoundToUInt8(LeadingNumber(mode), value) ? value : 1;
    }
    ini.ReadIni(kSection, "User", login.SqlUser);
    QByteArray scrambled;
    if (ini.ReadIni(kSection, "Psw", scrambled)) {
        QByteArray plain;
        // When unscrambling fails, SqlPassword is left as it was before the call.
        if (UnscrambleText(scrambled, plain))
            login.SqlPassword = plain;
        else
            AddLog("LoadSQLLogin: [SQLLogin] Psw is not a stored password; it is ignored.",
                   LogStyle::Warning);
    }
    ini.ReadIni(kSection, "Database", login.SqlDatabase);
    ini.ReadIni(kSection, "Driver", login.SqlDriver);
    // The driver is trimmed and lowercased after reading, so " PostgreSQL " becomes "postgresql".
    // The default value is normalized the same way.
    login.SqlDriver = login.SqlDriver.trimmed().toLower();
}

// Scrambles into a buffer that is thrown away, the same check SaveSQLLogin makes before writing.
bool CanStorePassword(const QByteArray &password)
{
    QByteArray scrambled;
    return ScrambleText(password, scrambled);
}

bool SaveSQLLogin(const IniFile &ini, const SqlLogin &login)
{
    QByteArray scrambled;
    // Scrambling happens before any write, so a password that cannot be stored leaves the section
    // untouched.
    if (!ScrambleText(login.SqlPassword, scrambled))
        return false;
    bool ok = ini.WriteIni(kSection, "Server", login.SqlServer);
    // Each write comes before "&& ok", so later settings are still written after one fails, and
    // `ok` ends false if any write failed. Mode is written as a decimal number.
    ok = ini.WriteIni(kSection, "Mode", QByteArray::number(login.SqlMode)) && ok;
    ok = ini.WriteIni(kSection, "User", login.SqlUser) && ok;
    ok = ini.WriteIni(kSection, "Psw", scrambled) && ok;
    ok = ini.WriteIni(kSection, "Database", login.SqlDatabase) && ok;
    ok = ini.WriteIni(kSection, "Driver", login.SqlDriver) && ok;
    return ok;
}

} // namespace hall
