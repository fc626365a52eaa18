// The generated VNI data files: sizes and record layouts, agreement with the source
// table, and the same bytes from two runs of the generator.
#include "engine/vni/vnitables.h"
#include "gen/vnigen/datafiles.h"

#include "tests/engine/vni/vnitestdata.h"
#include "tests/support/printers.h"
#include "tests/support/testdir.h"
#include "tests/support/testpaths.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

using hall::LoadVniCodes;
using hall::VniTables;
using hall::test::ProgramFolder;
using hall::test::SourceLetters;
using hall::test::TestDir;

namespace {

const QStringList kFiles = {QStringLiteral("VNIl.dat"), QStringLiteral("VCODE.dat"),
                            QStringLiteral("VNI-ZR.bin"), QStringLiteral("UniVni.zdb")};

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray ProgramFile(const QString &name)
{
    return ReadFile(QDir(ProgramFolder()).filePath(name));
}

// Runs the generator into `folder`; true when it ended well.
bool RunGenerator(const QString &folder)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(hall::test::BuildPath(HALL_VNIGEN),
                  {hall::test::SourcePath("data/vni/letters.tsv"), folder});
    if (!finished.wait(120'000))
        return false;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

TEST(VniDataFiles, GlyphFileHoldsEveryLetterKeyedByItsVniBytes)
{
    const QByteArray file = ProgramFile(QStringLiteral("VNIl.dat"));
    ASSERT_EQ(file.size(), 1474);
    const auto &letters = SourceLetters();
    for (int k = 0; k < 134; ++k) {
        SCOPED_TRACE(k);
        const QByteArray record = file.mid(11 * k, 11);
        const QByteArray &vni = letters[k].vni;
        EXPECT_EQ(record[0], vni.size() == 2 ? vni[0] : '\0');
        EXPECT_EQ(record[1], vni.back());
        const int width = record[2];
        EXPECT_GE(width, 1);
        EXPECT_LE(width, 8);
        EXPECT_EQ(record.mid(3 + width), QByteArray(8 - width, '\0')); // unused bytes
    }
}

// The top dot of a column is its most significant bit: only a letter with a dot below (or
// the tail of y) reaches the lowest bit, and only the marks and the stem of đ the highest.
TEST(VniDataFiles, GlyphColumnsHaveTheirTopDotInTheHighBit)
{
    const QByteArray file = ProgramFile(QStringLiteral("VNIl.dat"));
    ASSERT_EQ(file.size(), 1474);
    const auto &letters = SourceLetters();
    for (int k = 0; k < 134; ++k) {
        const QString parts = letters[k].unicode.normalized(QString::NormalizationForm_D);
        const bool dotBelow = parts.contains(QChar(0x0323));
        const bool tail = parts.startsWith(QLatin1Char('y'));
        const bool markAbove = parts.size() > (dotBelow ? 2 : 1);
        uint8_t all = 0;
        for (int c = 0; c < file[11 * k + 2]; ++c)
            all |= uint8_t(file[11 * k + 3 + c]);
        EXPECT_EQ((all & 0x01) != 0, dotBelow || tail) << k;
        if (!markAbove && k != 66) {
            EXPECT_EQ(all & 0x80, 0) << k;
        }
    }
}

// Each letter must print as itself: two letters with the same dots (a breve that came out
// as a circumflex, a tone lost) could not be told apart on the ticket.
TEST(VniDataFiles, EveryLetterHasDotsOfItsOwn)
{
    const QByteArray file = ProgramFile(QStringLiteral("VNIl.dat"));
    ASSERT_EQ(file.size(), 1474);
    QMap<QByteArray, int> seen;
    for (int k = 0; k < 134; ++k) {
        const QByteArray record = file.mid(11 * k, 11);
        const QByteArray columns = record.mid(3, record[2]);
        EXPECT_NE(columns.count('\0'), columns.size()) << k << ": blank";
        // The same letter with one blank column more or less is still the same letter.
        QByteArray ink = columns;
        while (ink.endsWith('\0'))
            ink.chop(1);
        while (ink.startsWith('\0'))
            ink.remove(0, 1);
        EXPECT_FALSE(seen.contains(ink)) << k << " prints like " << seen.value(ink);
        seen.insert(ink, k);
    }
}

TEST(VniDataFiles, CodeFileHasAsciiAndEveryLetterOnItsOwnLine)
{
    const QByteArray file = ProgramFile(QStringLiteral("VCODE.dat"));
    ASSERT_TRUE(file.endsWith("\r\n"));
    ASSERT_EQ(file.count('\n'), 228); // codes 28..255
    ASSERT_EQ(file.count("\r\n"), 228);
    QList<QByteArray> lines = file.split('\n');
    lines.removeLast(); // after the last line's end
    auto entry = [&](int code) { return lines[code - 28].chopped(1); };
    EXPECT_EQ(entry(28), "a\xF9"); // á, the first letter
    EXPECT_EQ(entry(31), "a\xF5"); // ã
    EXPECT_EQ(entry(32), " ");
    EXPECT_EQ(entry(65), "A");
    EXPECT_EQ(entry(96), "a\xEF"); // ạ: the grave accent gave way
    EXPECT_EQ(entry(126), "~");
    EXPECT_EQ(entry(127), "a\xEA"); // ă
    EXPECT_EQ(entry(161), "o\xE1"); // ố
    EXPECT_EQ(entry(255), "\xD1");  // Đ, the last letter
    VniTables tables;
    EXPECT_TRUE(LoadVniCodes(ProgramFolder(), tables));
}

// The printers that take this table receive VNI text byte for byte, so it must define the
// codes VNI uses: a one-byte letter's code its glyph, the mark bytes their marks alone.
TEST(VniDataFiles, PrinterCodeTableDefinesTheVniCodesFromTheGlyphs)
{
    const QByteArray file = ProgramFile(QStringLiteral("VNI-ZR.bin"));
    const QByteArray glyphs = ProgramFile(QStringLiteral("VNIl.dat"));
    ASSERT_EQ(glyphs.size(), 1474);
    ASSERT_TRUE(file.endsWith("\x1b%\x01"));

    // For each code, the one-byte letter it stands for, or -1 for a mark byte.
    QMap<int, int> expected;
    const auto &letters = SourceLetters();
    for (int k = 0; k < 134; ++k) {
        const QByteArray &vni = letters[k].vni;
        if (vni.size() == 1)
            expected.insert(uint8_t(vni[0]), k);
    }
    for (int k = 0; k < 134; ++k) {
        const QByteArray &vni = letters[k].vni;
        if (vni.size() == 2)
            expected.insert(uint8_t(vni[1]), -1);
    }
    ASSERT_EQ(expected.size(), 18 + 17 + 17); // one-byte letters, lower and upper marks
    ASSERT_EQ(expected.value(0xF4), 44);      // ơ
    ASSERT_EQ(expected.value(0xF9), -1);      // the acute of á
    ASSERT_EQ(expected.value(0xEE), 65);      // ỵ, one byte of its own

    // A column of 8 dots, each dot three dots high.
    auto tall = [](uint8_t dots) {
        quint32 t = 0;
        for (int r = 0; r < 8; ++r)
            if (dots & (0x80 >> r))
                t |= 7u << (21 - 3 * r);
        const char bytes[] = {char(t >> 16), char(t >> 8), char(t)};
        return QByteArray(bytes, 3);
    };
    qsizetype pos = 0;
    QList<int> codes;
    while (pos < file.size() - 3) {
        ASSERT_EQ(file.mid(pos, 3), "\x1b&\x03") << pos;
        const int c1 = uint8_t(file[pos + 3]), c2 = uint8_t(file[pos + 4]);
        const int x = uint8_t(file[pos + 5]);
        ASSERT_EQ(c1, c2);
        ASSERT_TRUE(expected.contains(c1)) << c1;
        ASSERT_LE(x, 12) << c1; // the 12-dot cell
        const QByteArray definition = file.mid(pos + 6, 3 * x);
        const int glyph = expected.value(c1);
        if (glyph >= 0) {
            const int width = glyphs[11 * glyph + 2];
            ASSERT_EQ(x, (width * 3 + 1) / 2) << c1;
            QByteArray scaled;
            for (int i = 0; i < x; ++i)
                scaled += tall(uint8_t(glyphs[11 * glyph + 3 + i * width / x]));
            EXPECT_EQ(definition, scaled) << c1;
        } else {
            // A mark alone: dots above a body (rows 0-2 of 8) or the dot below (row 7).
            const QByteArray allowed = tall(0xE1).repeated(x);
            bool inked = false;
            for (qsizetype i = 0; i < definition.size(); ++i) {
                EXPECT_EQ(definition[i] & ~allowed[i], 0) << c1 << " byte " << i;
                inked = inked || definition[i] != 0;
            }
            EXPECT_TRUE(inked) << c1;
        }
        codes.append(c1);
        pos += 6 + 3 * x;
    }
    EXPECT_EQ(pos, file.size() - 3);
    EXPECT_EQ(codes, expected.keys()); // each once, in rising order
}

TEST(VniDataFiles, UniVniFileHoldsOneRowLaidOutAsPairs)
{
    const QString name = QStringLiteral("vnidatafiles-test");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QDir(ProgramFolder()).filePath(QStringLiteral("UniVni.zdb")));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT Uvowels, VNIvowels, VNIvowelMap FROM UniVni")));
        ASSERT_TRUE(q.next());
        QString letters;
        for (const auto &letter : SourceLetters())
            letters += letter.unicode;
        EXPECT_EQ(q.value(0).toString(), letters);
        const QList<QByteArray> lines = q.value(1).toByteArray().split('\n');
        ASSERT_EQ(lines.size(), 135);          // a caption and one line per letter
        EXPECT_EQ(lines[1], "a\xF9  001\r");   // á, the first two-byte letter
        EXPECT_EQ(lines.last(), "\xD1   134"); // Đ, the last one-byte letter
        EXPECT_EQ(q.value(2).toByteArray(), q.value(1).toByteArray()); // the later build's
        EXPECT_FALSE(q.next());
    }
    QSqlDatabase::removeDatabase(name);
}

TEST(VniDataFiles, GeneratorGivesTheSameBytesOnEveryRun)
{
    TestDir first, second;
    ASSERT_TRUE(RunGenerator(first.Path()));
    ASSERT_TRUE(RunGenerator(second.Path()));
    for (const QString &name : kFiles) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = first.Read(name);
        EXPECT_FALSE(bytes.isEmpty());
        EXPECT_TRUE(bytes == second.Read(name));
        EXPECT_TRUE(bytes == ProgramFile(name)); // and the build's own copy
    }
}
