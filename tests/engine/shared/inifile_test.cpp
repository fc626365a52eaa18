// INI reading and writing with the private-profile rules, on files in a temporary folder.
#include "engine/shared/inifile.h"

#include "tests/support/printers.h"
#include "tests/support/testdir.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using hall::IniFile;
using hall::test::TestDir;

namespace {

// Returns fallback when ReadIni leaves value alone, so "default" in an expectation means the key
// was not found.
QByteArray Read(const IniFile &ini, const char *section, const char *key,
                const QByteArray &fallback = "default")
{
    QByteArray value = fallback;
    ini.ReadIni(section, key, value);
    return value;
}

} // namespace

// Section and key names match without regard to case or the blanks around them, the value is
// trimmed, and a key asked for with a trailing blank still matches.
TEST(IniFile, NamesMatchWithoutCaseOrBlanks)
{
    TestDir dir;
    IniFile ini(dir.Write(QStringLiteral("Corsys.ini"),
                          "[SQLLOGIN]\r\nmode=0\r\n[ options ]\r\n maxTxFail  = 5 \r\n"));
    EXPECT_EQ(Read(ini, "SQLLogin", "Mode"), "0");
    EXPECT_EQ(Read(ini, "Options", "MaxTxFail"), "5");
    EXPECT_EQ(Read(ini, "options", "maxTxFail "), "5");
}

// An empty value counts as absent: ReadIni returns false and value keeps "keep", as it does for a
// missing key, a missing section or a missing file.
TEST(IniFile, AbsentOrEmptyKeepsTheCallersValue)
{
    TestDir dir;
    IniFile ini(dir.Write(QStringLiteral("Corsys.ini"), "[options]\nPassNoNext=\nA=1\n[x]\nB=2\n"));
    QByteArray value = "keep";
    EXPECT_FALSE(ini.ReadIni("options", "PassNoNext", value));
    EXPECT_FALSE(ini.ReadIni("options", "Missing", value));
    EXPECT_FALSE(ini.ReadIni("nosection", "A", value));
    EXPECT_FALSE(ini.ReadIni("options", "B", value)); // B belongs to another section
    EXPECT_EQ(value, "keep");
    EXPECT_FALSE(IniFile(dir.File(QStringLiteral("none.ini"))).ReadIni("options", "A", value));
    EXPECT_EQ(value, "keep");
}

// One pair of matching double or single quotes is taken off with the blanks inside kept, an
// unbalanced quote stays, values are cut to their first 127 bytes, and of two lines with one key
// the first wins.
TEST(IniFile, ValuesAreTrimmedUnquotedAndCut)
{
    TestDir dir;
    const QByteArray longValue(200, 'x');
    IniFile ini(dir.Write(QStringLiteral("a.ini"), "[s]\nq1=\"quoted value\"\nq2=' single '\n"
                                                   "q3=\"unbalanced\nlong=" +
                                                       longValue + "\nfirst=1\nfirst=2\n"));
    EXPECT_EQ(Read(ini, "s", "q1"), "quoted value");
    EXPECT_EQ(Read(ini, "s", "q2"), " single ");
    EXPECT_EQ(Read(ini, "s", "q3"), "\"unbalanced");
    QByteArray value;
    EXPECT_TRUE(ini.ReadIni("s", "long", value));
    EXPECT_EQ(value, longValue.left(127));
    EXPECT_EQ(Read(ini, "s", "first"), "1");
}

// The hundred bytes from 0x80 to 0xE3 come back exactly, so neither the write nor the read
// converts them to another encoding.
TEST(IniFile, HighBytesRoundTripUnchanged)
{
    TestDir dir;
    IniFile ini(dir.File(QStringLiteral("Corsys.ini")));
    QByteArray bytes;
    for (int c = 0x80; c <= 0xff; ++c)
        bytes.append(static_cast<char>(c));
    bytes = bytes.left(100);
    ASSERT_TRUE(ini.WriteIni("Setup", "Psd", bytes));
    EXPECT_EQ(Read(ini, "Setup", "Psd"), bytes);
}

// Writing to a missing file creates it with the section header and the key on CR LF lines, and
// with no read permission for group or others.
TEST(IniFile, WriteCreatesAMissingFileReadableByItsOwnerOnly)
{
    TestDir dir;
    IniFile ini(dir.File(QStringLiteral("Corsys.ini")));
    ASSERT_TRUE(ini.WriteIni("Comm", "Device", "COM1"));
    EXPECT_EQ(dir.Read(QStringLiteral("Corsys.ini")), "[Comm]\r\nDevice=COM1\r\n");
    const auto perms = QFileInfo(ini.Path()).permissions();
    EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
}

// A replaced value goes right after the "="; the blanks of the key before it stay and those of the
// old value go. A new key lands after the section's last key and before its blank line, and a new
// section goes at the end after a blank line.
TEST(IniFile, WriteReplacesInPlaceAndAppendsWhereMissing)
{
    TestDir dir;
    IniFile ini(dir.Write(QStringLiteral("Corsys.ini"),
                          "; hall settings\r\n[SQLLOGIN]\r\nmode=1\r\nServer=x\r\n\r\n"
                          "[options]\r\nA=1\r\n maxTxFail  = 5 \r\n"));
    // An existing key keeps its own spelling; only its value changes.
    ASSERT_TRUE(ini.WriteIni("SQLLogin", "Mode", "0"));
    ASSERT_TRUE(ini.WriteIni("options", "MaxTxFail", "3"));
    ASSERT_TRUE(ini.WriteIni("SQLLogin", "User", "sa"));
    ASSERT_TRUE(ini.WriteIni("AutoReset", "ResetAt", "06:30:00 AM"));
    EXPECT_EQ(dir.Read(QStringLiteral("Corsys.ini")),
              "; hall settings\r\n[SQLLOGIN]\r\nmode=0\r\nServer=x\r\nUser=sa\r\n\r\n"
              "[options]\r\nA=1\r\n maxTxFail  =3\r\n\r\n[AutoReset]\r\nResetAt=06:30:00 "
              "AM\r\n");
    EXPECT_EQ(Read(ini, "sqllogin", "MODE"), "0");
}

// Values with line breaks, keys with "=", sections with "]" and blank keys are refused before the
// file is touched, so it is never created; a file in a missing folder fails as well.
TEST(IniFile, WriteRefusesWhatWouldBreakTheFile)
{
    TestDir dir;
    IniFile ini(dir.File(QStringLiteral("Corsys.ini")));
    EXPECT_FALSE(ini.WriteIni("s", "k", "two\r\nlines"));
    EXPECT_FALSE(ini.WriteIni("s", "a=b", "v"));
    EXPECT_FALSE(ini.WriteIni("s]", "k", "v"));
    EXPECT_FALSE(ini.WriteIni("s", " ", "v"));
    EXPECT_FALSE(QFileInfo::exists(ini.Path()));
    EXPECT_FALSE(IniFile(dir.File(QStringLiteral("no/such/folder/x.ini"))).WriteIni("s", "k", "v"));
}

// An added line takes the line end used around it, and a last line without one gets the file's end
// before anything follows it, while a replaced last key keeps having none. A CR at the very end is
// completed to CR LF; a lone CR after the last line end is kept as it was.
TEST(IniFile, WriteGivesBackEveryOtherLineByteForByte)
{
    struct Case
    {
        const char *name;
        QByteArray before;
        const char *section;
        const char *key;
        QByteArray after;
    };
    const Case cases[] = {
        {"LF file stays LF", "[Comm]\nDevice=COM1\n", "Comm", "Baud",
         "[Comm]\nDevice=COM1\nBaud=v\n"},
        {"mixed ends kept line by line", "; note\n[Comm]\r\nDevice=COM1\r\n[x]\nA=1\n", "comm",
         "device", "; note\n[Comm]\r\nDevice=v\r\n[x]\nA=1\n"},
        {"no final line end, key replaced", "[Comm]\r\nDevice=COM1", "Comm", "Device",
         "[Comm]\r\nDevice=v"},
        {"no final line end, key added", "[Comm]\r\nDevice=COM1", "Comm", "Baud",
         "[Comm]\r\nDevice=COM1\r\nBaud=v\r\n"},
        {"no final line end, section added", "[a]\nx=1", "b", "k", "[a]\nx=1\n\n[b]\nk=v\n"},
        {"CR before a missing final end", "[a]\r\nx=1\r", "a", "y", "[a]\r\nx=1\r\ny=v\r\n"},
        {"lone CR after the last end", "[a]\nx=1\n\r", "a", "x", "[a]\nx=v\n\r"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, and each written value must also read back.
        TestDir dir;
        IniFile ini(dir.Write(QStringLiteral("Corsys.ini"), c.before));
        ASSERT_TRUE(ini.WriteIni(c.section, c.key, "v"));
        EXPECT_EQ(dir.Read(QStringLiteral("Corsys.ini")), c.after);
        EXPECT_EQ(Read(ini, c.section, c.key), "v");
    }
}

TEST(IniFile, OnlyTheFirstSectionOfANameHoldsItsKeys)
{
    // A key above every section, a commented-out key and a second [Comm] are all outside
    // the first [Comm]: reads do not find them and writes do not touch them.
    TestDir dir;
    const QByteArray text = "Device=COM9\r\n; [Comm]\r\n[Comm]\r\n;Device=COM7\r\nBaud=9600\r\n"
                            "\r\n[Other]\r\n[comm]\r\nDevice=COM3\r\n";
    IniFile ini(dir.Write(QStringLiteral("Corsys.ini"), text));
    EXPECT_EQ(Read(ini, "Comm", "Device"), "default");
    EXPECT_EQ(Read(ini, "Comm", "Baud"), "9600");
    // The new Device goes after Baud, the last key of the first [Comm], ahead of its blank line.
    ASSERT_TRUE(ini.WriteIni("Comm", "Device", "COM1"));
    EXPECT_EQ(dir.Read(QStringLiteral("Corsys.ini")),
              "Device=COM9\r\n; [Comm]\r\n[Comm]\r\n;Device=COM7\r\nBaud=9600\r\nDevice=COM1\r\n"
              "\r\n[Other]\r\n[comm]\r\nDevice=COM3\r\n");
    EXPECT_EQ(Read(ini, "Comm", "Device"), "COM1");
}

// The 0640 mode set here must survive the rewrite. Qt's permissions also report the current user's
// flags, so only the owner, group and other bits are compared.
TEST(IniFile, WriteKeepsTheModeOfAnExistingFile)
{
    TestDir dir;
    IniFile ini(dir.Write(QStringLiteral("voice.ini"), "[Comm]\nOrvType=net\n"));
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(ini.Path(), mode));
    ASSERT_TRUE(ini.WriteIni("Comm", "OrvType", "msg"));
    const auto modeBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                          QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFileInfo(ini.Path()).permissions() & modeBits, mode);
}
