// [SQLLogin] read and written through the INI layer; no database here.
#include "engine/db/sqllogin.h"

#include "engine/shared/inifile.h"
#include "engine/shared/scramble.h"
#include "tests/support/printers.h"
#include "tests/support/testdir.h"

#include <gtest/gtest.h>

using hall::IniFile;
using hall::SqlLogin;
using hall::test::TestDir;

// The file has only an [options] section, so every field of the login comes from LoadSQLLogin's
// defaults.
TEST(SqlLogin, MissingSectionGivesTheDefaults)
{
    TestDir dir;
    IniFile ini(dir.Write(QStringLiteral("Corsys.ini"), "[options]\nMaxTxFail=3\n"));
    SqlLogin login;
    hall::LoadSQLLogin(ini, login);
    EXPECT_EQ(login.SqlServer, "127.0.0.1");
    EXPECT_EQ(login.SqlMode, 1);
    EXPECT_EQ(login.SqlUser, "");
    EXPECT_EQ(login.SqlPassword, "");
    EXPECT_EQ(login.SqlDatabase, "Orv6.8");
    EXPECT_EQ(login.SqlDriver, "sqlite");
}

// The section is written [SQLLOGIN] and one key "mode", yet every value is read, so the section
// and key names are matched whatever their case; the driver " PostgreSQL " comes back trimmed and
// in lower case.
TEST(SqlLogin, ReadsEveryKeyAndUnscramblesThePassword)
{
    TestDir dir;
    // "ab" scrambled by hand: 'a' + (7 + 13 % 31) = 97 + 20 = 117 'u',
    // 'b' + (7 + 26 % 31) = 98 + 33 = 131.
    IniFile ini(dir.Write(QStringLiteral("Corsys.ini"),
                          "[SQLLOGIN]\nServer=db.hall,5433\nmode=0\nUser=queue\nPsw=u\x83\n"
                          "Database=Hall\nDriver= PostgreSQL \n"));
    SqlLogin login;
    hall::LoadSQLLogin(ini, login);
    EXPECT_EQ(login.SqlServer, "db.hall,5433");
    EXPECT_EQ(login.SqlMode, 0);
    EXPECT_EQ(login.SqlUser, "queue");
    EXPECT_EQ(login.SqlPassword, "ab");
    EXPECT_EQ(login.SqlDatabase, "Hall");
    EXPECT_EQ(login.SqlDriver, "postgresql");
}

// An empty Server or Database keeps the default rather than an empty string, and a Mode of 300 is
// not taken and becomes 1.
TEST(SqlLogin, EmptyValuesKeepTheDefaultsAndBadModeIsOne)
{
    TestDir dir;
    IniFile ini(dir.Write(QStringLiteral("Corsys.ini"), "[SQLLogin]\nServer=\nMode=300\n"
                                                        "Database=\n"));
    SqlLogin login;
    hall::LoadSQLLogin(ini, login);
    EXPECT_EQ(login.SqlServer, "127.0.0.1");
    EXPECT_EQ(login.SqlMode, 1);
    EXPECT_EQ(login.SqlDatabase, "Orv6.8");
}

// SaveSQLLogin must succeed, leave the plain password nowhere in the file, and store under Psw
// exactly what ScrambleText makes of it; loading into a fresh login then gives back the plain
// password.
TEST(SqlLogin, SaveWritesTheKeysAndLoadReadsThemBack)
{
    TestDir dir;
    IniFile ini(dir.File(QStringLiteral("Corsys.ini")));
    SqlLogin saved;
    saved.SqlServer = "10.0.0.5";
    saved.SqlMode = 1;
    saved.SqlUser = "hall";
    saved.SqlPassword = "Secret-7";
    saved.SqlDatabase = "Orv7";
    saved.SqlDriver = "postgresql";
    ASSERT_TRUE(hall::SaveSQLLogin(ini, saved));
    const QByteArray file = dir.Read(QStringLiteral("Corsys.ini"));
    // The whole file is searched, so the plain password appears under no key at all.
    EXPECT_FALSE(file.contains("Secret-7")) << file.constData();
    QByteArray psw;
    ASSERT_TRUE(ini.ReadIni("SQLLogin", "Psw", psw));
    QByteArray expected;
    ASSERT_TRUE(hall::ScrambleText("Secret-7", expected));
    EXPECT_EQ(psw, expected);

    // A new SqlLogin, so each field checked below can only have come from the file just written.
    SqlLogin loaded;
    hall::LoadSQLLogin(ini, loaded);
    EXPECT_EQ(loaded.SqlServer, "10.0.0.5");
    EXPECT_EQ(loaded.SqlUser, "hall");
    EXPECT_EQ(loaded.SqlPassword, "Secret-7");
    EXPECT_EQ(loaded.SqlDatabase, "Orv7");
    EXPECT_EQ(loaded.SqlDriver, "postgresql");
}

// CanStorePassword refuses a password whose scrambled bytes would not fit, and SaveSQLLogin
// refuses it too without writing any key, so the file stays empty.
TEST(SqlLogin, APasswordThatCannotBeScrambledIsRefusedAndNothingWritten)
{
    TestDir dir;
    IniFile ini(dir.File(QStringLiteral("Corsys.ini")));
    SqlLogin login;
    login.SqlPassword = "\xf8"; // 248 + 20 passes 255
    EXPECT_FALSE(hall::CanStorePassword(login.SqlPassword));
    EXPECT_FALSE(hall::SaveSQLLogin(ini, login));
    EXPECT_TRUE(dir.Read(QStringLiteral("Corsys.ini")).isEmpty());
}
