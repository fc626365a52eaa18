// Administrator password hashes: known values, the check, legacy values, damaged values.
#include "engine/shared/password.h"

#include "engine/shared/inifile.h"
#include "engine/shared/scramble.h"

#include "tests/support/printers.h"

#include <gtest/gtest.h>

using hall::CheckPassword;
using hall::HashPassword;
using hall::HashPasswordWith;
using hall::IsLegacyPassword;

namespace {

// Builds the sixteen salt bytes 0x00 to 0x0F, the same bytes as Python's bytes(range(16)), so the
// expected value can be reproduced outside this code; in hex they are the third field of the
// stored value.
QByteArray Salt0To15()
{
    QByteArray salt;
    for (char c = 0; c < 16; ++c)
        salt.append(c);
    return salt;
}

} // namespace

TEST(Password, HashMatchesAnIndependentPbkdf2)
{
    // Worked with Python's hashlib.pbkdf2_hmac('sha256', b'Admin 2026', bytes(range(16)),
    // 1000, 32).
    EXPECT_EQ(HashPasswordWith("Admin 2026", Salt0To15(), 1000),
              "pbkdf2-sha256$1000$000102030405060708090a0b0c0d0e0f$"
              "3a9768911723a08aeff7e21f7650e37789ffca08c2918321ba1f216dfd0a2e32");
}

TEST(Password, NewHashChecksAndFitsAnIniValue)
{
    // HashPassword picks its own salt and uses 100000 iterations, as the prefix check below
    // expects.
    const QByteArray stored = HashPassword("Admin 2026");
    EXPECT_TRUE(stored.startsWith("pbkdf2-sha256$100000$"));
    // The stored value is kept as one ini value, so it must not exceed kIniValueMax.
    EXPECT_LE(stored.size(), hall::kIniValueMax);
    // Neither the password nor any part of it may appear in the stored value.
    EXPECT_FALSE(stored.contains("Admin"));
    EXPECT_FALSE(IsLegacyPassword(stored));
    EXPECT_TRUE(CheckPassword("Admin 2026", stored));
    // A fresh salt each time: the same password never gives the same value twice.
    EXPECT_NE(HashPassword("Admin 2026"), stored);
}

TEST(Password, CheckTable)
{
    // A fixed salt and 1000 iterations give a known value whose fields the damaged cases below cut
    // and rebuild; known.right(64) is its 64 hex digits of digest.
    const QByteArray known = HashPasswordWith("Admin 2026", Salt0To15(), 1000);
    QByteArray legacy;
    // ScrambleText writes the legacy form of "1234" into legacy; the test stops if it fails, since
    // every legacy case depends on it.
    ASSERT_TRUE(hall::ScrambleText("1234", legacy));
    struct Case
    {
        const char *name;
        QByteArray plain;
        QByteArray stored;
        bool match;
    };
    // Each damaged hash case must give false without a match, whether its fields are rejected or
    // its digest differs: chopped(2) drops one digest byte, the missing part drops the salt field,
    // and 'g' replaces the last hex digit.
    const Case cases[] = {
        {"hash, right", "Admin 2026", known, true},
        {"hash, wrong", "Admin 2027", known, false},
        {"hash, prefix of it", "Admin", known, false},
        {"hash, empty entry", "", known, false},
        {"legacy, right", "1234", legacy, true},
        {"legacy, wrong", "1235", legacy, false},
        {"legacy, longer", "12345", legacy, false},
        {"legacy, the stored bytes themselves", legacy, legacy, false},
        {"no password set, empty entry", "", "", true},
        {"no password set, any entry", "x", "", false},
        {"legacy that cannot unscramble", "", QByteArray(1, '\x01'), false},
        {"hash, iterations zero", "Admin 2026", "pbkdf2-sha256$0$00$" + known.right(64), false},
        {"hash, iterations past the cap", "Admin 2026",
         "pbkdf2-sha256$99999999$00$" + known.right(64), false},
        {"hash, short digest", "Admin 2026", known.chopped(2), false},
        {"hash, missing part", "Admin 2026", "pbkdf2-sha256$1000$" + known.right(64), false},
        {"hash, not hex", "Admin 2026", known.chopped(1) + 'g', false},
        {"prefix alone", "", "pbkdf2-sha256$", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckPassword(c.plain, c.stored), c.match);
    }
}

TEST(Password, LegacyValuesAreMarkedForReplacement)
{
    QByteArray legacy;
    ASSERT_TRUE(hall::ScrambleText("1234", legacy));
    EXPECT_TRUE(IsLegacyPassword(legacy));
    // An empty stored value counts as legacy as well.
    EXPECT_TRUE(IsLegacyPassword(""));
    // A pbkdf2 value is never legacy, even with one iteration and a salt that is not hex.
    EXPECT_FALSE(IsLegacyPassword(HashPasswordWith("x", "salt", 1)));
}
