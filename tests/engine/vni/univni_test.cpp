// VNI <-> Unicode: every letter both ways, a whole sentence, the pairs' line rules, and
// UniVni.zdb missing or laid out differently.
#include "engine/db/univnidb.h"
#include "engine/vni/univni.h"

#include "tests/engine/vni/vnitestdata.h"
#include "tests/support/printers.h"
#include "tests/support/testdir.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

#include <cctype>
#include <random>

using hall::LoadUniVni;
using hall::ParseUniVni;
using hall::UnicodeToVni;
using hall::UniVniPairColumn;
using hall::UniVniTable;
using hall::VniToUnicode;
using hall::test::FakeClock;
using hall::test::LogCapture;
using hall::test::ProgramFolder;
using hall::test::SourceLetters;
using hall::test::TestDir;

namespace {

UniVniTable GeneratedTable()
{
    UniVniTable table;
    EXPECT_TRUE(LoadUniVni(ProgramFolder(), table));
    return table;
}

// A UniVni.zdb in `folder` whose VNIvowels column is declared as text, as a file made by
// hand might have it.
// UniVni.zdb in `folder`: the table as `create` declares it and one row of `values`.
void WriteUniVniRow(const QString &folder, const QString &create, const QVariantList &values)
{
    const QString name = QStringLiteral("univni-test-writer");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(folder + QStringLiteral("/UniVni.zdb"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(create));
        QString marks = QStringLiteral("?");
        for (qsizetype k = 1; k < values.size(); ++k)
            marks += QStringLiteral(", ?");
        ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO UniVni VALUES (%1)").arg(marks)));
        for (const QVariant &value : values)
            q.addBindValue(value);
        ASSERT_TRUE(q.exec());
    }
    QSqlDatabase::removeDatabase(name);
}

void WriteTextColumnFile(const QString &folder, const QString &uvowels, const QString &vni)
{
    WriteUniVniRow(folder, QStringLiteral("CREATE TABLE UniVni (Uvowels TEXT, VNIvowels TEXT)"),
                   {uvowels, vni});
}

// The conversion as the pairs' own rules describe it, written plainly: each line from the
// second one replaces every occurrence of its sequence by "|" and its position, in line
// order; then a scan turns each marker into its character. A byte left over is Latin-1
// below 0xC0 and U+F000 + byte from there (bytes 0x80-0x9F are not given here).
QString ReferenceVniToUnicode(const QString &uvowels, const QByteArray &vnivowels,
                              const QByteArray &vni)
{
    QByteArray text = vni;
    const QList<QByteArray> lines = vnivowels.split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
        const QByteArray key = line.left(3).trimmed();
        if (!key.isEmpty())
            text.replace(key, "|" + line.right(3));
    }
    QString out;
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] != '|') {
            const uint8_t byte = uint8_t(text[i++]);
            out += QChar(char16_t(byte < 0xC0 ? byte : 0xF000 + byte));
            continue;
        }
        int k = 0;
        for (qsizetype j = i + 1; j < text.size() && j <= i + 3 && std::isdigit(uint8_t(text[j]));
             ++j)
            k = 10 * k + (text[j] - '0');
        if (k == 0) {
            out += QLatin1Char('|');
            ++i;
            continue;
        }
        if (k <= uvowels.size())
            out += uvowels[k - 1];
        i += 4;
    }
    return out.normalized(QString::NormalizationForm_C);
}

} // namespace

TEST(UniVni, EveryLetterConvertsBothWaysUnchanged)
{
    const UniVniTable table = GeneratedTable();
    const auto &letters = SourceLetters();
    ASSERT_EQ(letters.size(), 134);
    for (const auto &letter : letters) {
        SCOPED_TRACE(letter.unicode.toStdString());
        EXPECT_EQ(VniToUnicode(table, letter.vni), letter.unicode);
        EXPECT_EQ(UnicodeToVni(table, letter.unicode), letter.vni);
    }
}

// The VNI encoding as VNI keyboards write it, from outside the letter table: the letters
// that are one byte, and whole words, in hex written by hand.
TEST(UniVni, LettersAndWordsMatchTheVniEncoding)
{
    const UniVniTable table = GeneratedTable();
    struct Case
    {
        QByteArray vni;
        QString unicode;
    } cases[] = {
        {"\xED", QStringLiteral(u"\u00ED")},                        // í
        {"\xEC", QStringLiteral(u"\u00EC")},                        // ì
        {"\xE6", QStringLiteral(u"\u1EC9")},                        // ỉ
        {"\xF3", QStringLiteral(u"\u0129")},                        // ĩ
        {"\xF2", QStringLiteral(u"\u1ECB")},                        // ị
        {"\xEE", QStringLiteral(u"\u1EF5")},                        // ỵ
        {"\xF4", QStringLiteral(u"\u01A1")},                        // ơ
        {"\xF6", QStringLiteral(u"\u01B0")},                        // ư
        {"\xF1", QStringLiteral(u"\u0111")},                        // đ
        {"\xCD", QStringLiteral(u"\u00CD")},                        // Í
        {"\xCC", QStringLiteral(u"\u00CC")},                        // Ì
        {"\xC6", QStringLiteral(u"\u1EC8")},                        // Ỉ
        {"\xD3", QStringLiteral(u"\u0128")},                        // Ĩ
        {"\xD2", QStringLiteral(u"\u1ECA")},                        // Ị
        {"\xCE", QStringLiteral(u"\u1EF4")},                        // Ỵ
        {"\xD4", QStringLiteral(u"\u01A0")},                        // Ơ
        {"\xD6", QStringLiteral(u"\u01AF")},                        // Ư
        {"\xD1", QStringLiteral(u"\u0110")},                        // Đ
        {"M\xEE", QStringLiteral(u"M\u1EF5")},                      // Mỵ
        {"Quy\xF8nh", QStringLiteral(u"Qu\u1EF3nh")},               // Quỳnh
        {"Nguye\xE3n", QStringLiteral(u"Nguy\u1EC5n")},             // Nguyễn
        {"Tr\xF6\xF4\xF8ng", QStringLiteral(u"Tr\u01B0\u1EDDng")},  // Trường
        {"\xD1\xC6NH", QStringLiteral(u"\u0110\u1EC8NH")},          // ĐỈNH
        {"HUY\xD8NH K\xCE", QStringLiteral(u"HU\u1EF2NH K\u1EF4")}, // HUỲNH KỴ
        {"Vi\xEA"
         "e\xE4t",
         QStringLiteral(u"Vi\uF0EA\u1EC7t")}, // a stray breve mark
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.vni.toHex(' ').toStdString());
        EXPECT_EQ(VniToUnicode(table, c.vni), c.unicode);
        EXPECT_EQ(UnicodeToVni(table, c.unicode), c.vni);
    }
}

// Windows show and edit VNI through Unicode and save every row they show: whatever the
// bytes, an untouched text must come back byte for byte.
TEST(UniVni, EveryByteStringComesBackUnchanged)
{
    const UniVniTable table = GeneratedTable();
    for (int byte = 0; byte < 256; ++byte) {
        const QByteArray one(1, char(byte));
        EXPECT_EQ(UnicodeToVni(table, VniToUnicode(table, one)), one) << byte;
    }
    // Byte strings of every kind, rich in letters and their marks (a base letter or the
    // first byte of a pair before a mark, marks alone, marks twice).
    QList<QByteArray> pieces;
    for (const auto &letter : SourceLetters())
        pieces.append(letter.vni);
    for (int byte = 0; byte < 256; ++byte)
        pieces.append(QByteArray(1, char(byte)));
    std::mt19937 random(20261207); // fixed: the same texts on every run
    for (int n = 0; n < 5000; ++n) {
        QByteArray text;
        const int length = int(random() % 16);
        for (int i = 0; i < length; ++i)
            text += pieces[int(random() % pieces.size())];
        SCOPED_TRACE(text.toHex(' ').toStdString());
        ASSERT_EQ(UnicodeToVni(table, VniToUnicode(table, text)), text);
    }
}

TEST(UniVni, SentenceWithEveryToneConvertsToComposedUnicode)
{
    const UniVniTable table = GeneratedTable();
    struct Case
    {
        QByteArray vni;
        QString unicode;
    } cases[] = {
        {QByteArrayLiteral("Xin m\xF4\xF8i quy\xF9 kha\xF9"
                           "ch so\xE1 5 \xF1"
                           "e\xE1n qua\xE0y: "
                           "Nguye\xE3n Th\xF2 H\xF6\xF4\xF8ng ho\xFBi ve\xE0 \xD1"
                           "a\xF8 "
                           "Na\xFCng, Vie\xE4t Nam."),
         QString::fromUtf8(u8"Xin mời quý khách số 5 đến quầy: Nguyễn Thị Hường hỏi về "
                           u8"Đà Nẵng, Việt Nam.")},
        {QByteArrayLiteral("\xD1"
                           "A\xCFI HO\xCF"
                           "C QUO\xC1"
                           "C GIA\r\nNGH\xC6 TR\xD6\xD4\xDB"
                           "C"),
         QString::fromUtf8(u8"ĐẠI HỌC QUỐC GIA\r\nNGHỈ TRƯỞC")},
    };
    for (const Case &c : cases) {
        const QString unicode = VniToUnicode(table, c.vni);
        EXPECT_EQ(unicode, c.unicode);
        EXPECT_EQ(unicode, unicode.normalized(QString::NormalizationForm_C));
        EXPECT_EQ(UnicodeToVni(table, c.unicode), c.vni);
    }
}

// The generated table read through the pairs' own rules gives the same text as the
// conversion, on texts that mix every letter with plain letters, digits and stray marks
// (the bar, which the rules read as a marker, and the bytes Windows-1252 gives other
// characters are left out).
TEST(UniVni, ConversionAgreesWithThePairsRulesOnTheGeneratedTable)
{
    const QString name = QStringLiteral("univni-test-reader");
    QString uvowels;
    QByteArray vnivowels;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(ProgramFolder() + QStringLiteral("/UniVni.zdb"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT Uvowels, VNIvowels FROM UniVni")));
        ASSERT_TRUE(q.next());
        uvowels = q.value(0).toString();
        vnivowels = q.value(1).toByteArray();
    }
    QSqlDatabase::removeDatabase(name);
    const UniVniTable table = GeneratedTable();

    QList<QByteArray> pieces;
    for (const auto &letter : SourceLetters())
        pieces.append(letter.vni);
    for (const char *plain : {"a", "A", "o", "u", "O", "U", "y", "i", "d", "1", " ", ".", "\r\n"})
        pieces.append(plain);
    for (int byte = 0xA0; byte <= 0xFF; ++byte)
        pieces.append(QByteArray(1, char(byte)));
    std::mt19937 random(20261213); // fixed: the same texts on every run
    for (int n = 0; n < 2000; ++n) {
        QByteArray text;
        const int length = int(random() % 12);
        for (int i = 0; i < length; ++i)
            text += pieces[int(random() % pieces.size())];
        SCOPED_TRACE(text.toHex(' ').toStdString());
        ASSERT_EQ(VniToUnicode(table, text), ReferenceVniToUnicode(uvowels, vnivowels, text));
    }
}

TEST(UniVni, DecomposedUnicodeIsComposedFirst)
{
    const UniVniTable table = GeneratedTable();
    // e, combining circumflex, combining dot below: ệ; A, combining breve, combining acute: Ắ
    const QString decomposed = QStringLiteral(u"Vie\u0302\u0323t A\u0306\u0301");
    EXPECT_EQ(UnicodeToVni(table, decomposed), "Vie\xE4t A\xC9");
}

TEST(UniVni, SignsOutsideTheLettersMapThroughWindows1252)
{
    const UniVniTable table = GeneratedTable();
    struct Case
    {
        const char *name;
        QByteArray vni;
        QString unicode;
    } cases[] = {
        {"ellipsis", "a\x85", QStringLiteral(u"a\u2026")},
        {"euro",
         "\x80"
         "5",
         QStringLiteral(u"\u20AC5")},
        {"degree", "25\xB0", QStringLiteral(u"25\u00B0")},
        {"bar and digits stay", "Ph\xF2ng |001", QStringLiteral(u"Ph\u1ECBng |001")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VniToUnicode(table, c.vni), c.unicode);
        EXPECT_EQ(UnicodeToVni(table, c.unicode), c.vni);
    }
    // Characters VNI cannot hold become "?", never a byte VNI reads as a letter or mark.
    EXPECT_EQ(UnicodeToVni(table, QStringLiteral(u"\u00F1\u00E7\u4E2D!")), "?"
                                                                           "?"
                                                                           "?!");
}

TEST(UniVni, LineOrderDecidesOverlapsAndTheFirstLineIsACaption)
{
    const QString vowels = QStringLiteral(u"\u01A1\u1EDB\u00E1"); // ơ ớ á
    struct Case
    {
        const char *name;
        QByteArray lines;
        QString expected;
    } cases[] = {
        {"pair before its first byte", "caption\r\n\xF4\xF9  002\r\n\xF4   001",
         QStringLiteral(u"\u1EDB\u01A1")},
        {"first byte before the pair", "caption\r\n\xF4   001\r\n\xF4\xF9  002",
         QStringLiteral(u"\u01A1\uF0F9\u01A1")},
        {"caption line never applies", "\xF4   001", QStringLiteral(u"\uF0F4\uF0F9\uF0F4")},
        {"anything between is ignored", "c\r\n\xF4\xF9 = pos 002", QStringLiteral(u"\u1EDB\uF0F4")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VniToUnicode(ParseUniVni(vowels, c.lines), "\xF4\xF9\xF4"), c.expected);
    }
}

TEST(UniVni, LinesWithoutSequenceOrPositionAreDropped)
{
    QList<int> dropped;
    const UniVniTable table = ParseUniVni(QStringLiteral(u"\u00E1"),
                                          "caption\r\n   001\r\na\xF9 009\r\na\xF9 abc\r\n"
                                          "a\xF9 000\r\na\xF9 001\r\n",
                                          &dropped);
    EXPECT_EQ(dropped, (QList<int>{1, 2, 3, 4}));
    ASSERT_EQ(table.UniVniPairs.size(), 1);
    EXPECT_EQ(table.UniVniPairs[0].vni, "a\xF9");
    EXPECT_EQ(table.UniVniPairs[0].position, 1);
}

TEST(UniVni, MissingFileLeavesAnEmptyTableThatShowsBytesAsTheyAre)
{
    FakeClock clock;
    LogCapture log(clock);
    TestDir dir;
    UniVniTable table = GeneratedTable();
    EXPECT_FALSE(LoadUniVni(dir.Path(), table));
    EXPECT_TRUE(table.UniVniPairs.isEmpty());
    EXPECT_TRUE(log.Contains("LoadUniVni"));
    EXPECT_EQ(VniToUnicode(table, "Vie\xE4t"), QStringLiteral(u"Vie\uF0E4t"));
    EXPECT_EQ(UnicodeToVni(table, VniToUnicode(table, "Vie\xE4t")), "Vie\xE4t");
    EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("UniVni.zdb")))); // not created
}

TEST(UniVni, FileWithoutTheTableFailsAndLeavesNoConnection)
{
    FakeClock clock;
    LogCapture log(clock);
    TestDir dir;
    dir.Write(QStringLiteral("UniVni.zdb"), QByteArray());
    const QStringList before = QSqlDatabase::connectionNames();
    UniVniTable table;
    EXPECT_FALSE(LoadUniVni(dir.Path(), table));
    EXPECT_TRUE(log.Contains("no row in table UniVni"));
    EXPECT_EQ(QSqlDatabase::connectionNames(), before);
}

TEST(UniVni, TextColumnCarriesOneByteACharacter)
{
    TestDir dir;
    WriteTextColumnFile(dir.Path(), QStringLiteral(u"\u1EC7"),
                        QStringLiteral(u"caption\r\ne\u00E4  001"));
    UniVniTable table;
    ASSERT_TRUE(LoadUniVni(dir.Path(), table));
    EXPECT_EQ(VniToUnicode(table, "Vie\xE4t"), QStringLiteral(u"Vi\u1EC7t"));
}

TEST(UniVni, TheLaterBuildReadsItsPairsFromVNIvowelMap)
{
    // The two pair lists differ: "e\xE4" is the first character in one, the second in the
    // other. Column names are spelled as the later build spells them, in another case.
    TestDir dir;
    WriteUniVniRow(
        dir.Path(),
        QStringLiteral("CREATE TABLE UniVni (UVowels TEXT, VNIVOWELS BLOB, VNIvowelMap BLOB)"),
        {QStringLiteral(u"\u1EC7\u00EA"), QByteArray("caption\r\ne\xE4  001"),
         QByteArray("caption\r\ne\xE4  002")});

    UniVniTable table;
    ASSERT_TRUE(LoadUniVni(dir.Path(), table, UniVniPairColumn::VNIvowelMap));
    EXPECT_EQ(VniToUnicode(table, "Vie\xE4t"), QStringLiteral(u"Vi\u00EAt"));
    ASSERT_TRUE(LoadUniVni(dir.Path(), table, UniVniPairColumn::VNIvowels));
    EXPECT_EQ(VniToUnicode(table, "Vie\xE4t"), QStringLiteral(u"Vi\u1EC7t"));

    // A file of the main program, without the later column: logged, the table left empty.
    FakeClock clock;
    LogCapture log(clock);
    TestDir old;
    WriteTextColumnFile(old.Path(), QStringLiteral(u"\u1EC7"),
                        QStringLiteral(u"caption\r\ne\u00E4  001"));
    EXPECT_FALSE(LoadUniVni(old.Path(), table, UniVniPairColumn::VNIvowelMap));
    EXPECT_TRUE(table.UniVniPairs.isEmpty());
    EXPECT_TRUE(log.Contains("LoadUniVni"));
}
