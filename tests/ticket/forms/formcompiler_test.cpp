// The ticket form compiler: byte rules, glyphs, tokens, logos, the size limit and the
// form files.
#include "ticket/forms/formcompiler.h"

#include "tests/support/fakeclock.h"
#include "tests/support/logcapture.h"
#include "tests/support/printers.h"
#include "tests/support/testdir.h"
#include "tests/ticket/forms/ticketdata.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using hall::Bitmap24FileBytes;
using hall::FindLogoFile;
using hall::FormChar;
using hall::FormCompilation;
using hall::FormFileSet;
using hall::FormFileStatus;
using hall::FormInput;
using hall::FormOptions;
using hall::kMaxTicketFormLen;
using hall::LayoutAlignment;
using hall::LogoImageRecord;
using hall::LogoStatus;
using hall::LogoTooLargeText;
using hall::PrinterFlags;
using hall::PrinterTypeProfile;
using hall::ReadTicketFormFile;
using hall::TicketForm;
using hall::VerifyTicketFormChecksum;
using hall::test::AsBitmap;
using hall::test::Chars;
using hall::test::FakeClock;
using hall::test::GeneratedUniVni;
using hall::test::GeneratedVniTables;
using hall::test::LogCapture;
using hall::test::LogoPicture;
using hall::test::TestDir;
using hall::test::WriteLogo;

namespace {

// After the checksum: ESC @, ESC t 2, bold off, normal size, the colour slot, left.
const QByteArray kStart = QByteArray::fromHex("1b40 1b7402 1b4530 1d2100 000000 1b6130");
// The body begins after the two checksum bytes and the 17 bytes of kStart (2+3+3+3+3+3), so it
// starts at index 19. An empty layout leaves 27 - 19 = 8 bytes, which are exactly Closing().
const qsizetype kBodyStart = 2 + 17;
const QByteArray kRed = "\x1b\x45\x31";

// Expected end of every form: 1b 6d, two CR LF pairs, then the copies and digits as single
// characters. The defaults '1' and '4' match what Options sets. FlagOptions' zeros show up as '0'
// '0' (hex 30 30).
QByteArray Closing(char copies = '1', char digits = '4')
{
    return QByteArray::fromHex("1b6d 0d0a 0d0a") + copies + digits;
}

// Builds the options the compiler tests share: the profile of a numbered printer type, and one
// copy and four digits to match Closing()'s defaults. Only when a TestDir is given does it set
// that dir's Data subfolder as the logo folder, which is where WriteLogo's files land (see
// Data/../x.bmp below).
FormOptions Options(int32_t printerType, const TestDir *dir = nullptr)
{
    FormOptions options;
    options.profile = PrinterTypeProfile(printerType);
    options.ticketCopies = 1;
    options.ticketDigits = 4;
    if (dir)
        options.logoFolder = dir->File(QStringLiteral("Data"));
    return options;
}

// What follows the start state.
QByteArray Body(const FormCompilation &result)
{
    // Cuts at kBodyStart, so the result still carries the closing. Tests compare it with their
    // expected body plus Closing().
    return result.form.TicketFormBuffer.mid(kBodyStart);
}

// Expected bytes for glyph k of the generated tables. The record's byte 2 is read as unsigned as
// the image length n. The output is 1b 2a 00, then n, then a zero byte, then the n image bytes
// from byte 3 on. With n = 24 that is 3 + 1 + 1 + 24 = 29 bytes.
QByteArray Glyph(int k)
{
    const QByteArray record = GeneratedVniTables().glyphs.Record(k);
    const int n = uint8_t(record[2]);
    return QByteArray::fromHex("1b2a00") + char(n) + '\0' + record.mid(3, n);
}

// Sets all four format fields, so each layout character in a test states its whole format instead
// of leaning on FormChar's defaults.
FormChar Format(bool bold, double points, QRgb colour, LayoutAlignment alignment)
{
    FormChar c;
    c.bold = bold;
    c.points = points;
    c.colour = colour;
    c.alignment = alignment;
    return c;
}

} // namespace

TEST(FormCompiler, EmptyLayoutGivesTheSmallestFormAndItsFiles)
{
    const QByteArray form = QByteArray::fromHex("0381") + kStart + Closing();
    ASSERT_EQ(form.size(), 27);
    for (const int32_t printerType : {0, 1, 2}) {
        SCOPED_TRACE(printerType);
        TestDir dir;
        const FormCompilation result =
            CompileForm(QString(), dir.Path(), GeneratedVniTables(), {}, Options(printerType));
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(result.form.TicketFormBuffer, form);
        EXPECT_EQ(result.form.LogoCount, 0);
        EXPECT_EQ(dir.Read(QStringLiteral("Ticket.bin")), QByteArray::fromHex("1b00") + form);
        EXPECT_EQ(dir.Read(QStringLiteral("p2.bin")), form);
        EXPECT_TRUE(QFileInfo::exists(dir.File(QStringLiteral("logo.bin"))));
        EXPECT_EQ(dir.Read(QStringLiteral("logo.bin")), "");
        EXPECT_TRUE(result.Messages().isEmpty());
    }
}

TEST(FormCompiler, TheStartUpReaderTakesTheFormWrittenForADispenser)
{
    FakeClock clock;
    LogCapture log(clock);
    TestDir dir;
    FormOptions unset = Options(0);
    // Zero copies and digits still produce the two closing characters, written as '0' '0'. That is
    // what the endsWith check below sees.
    unset.ticketCopies = unset.ticketDigits = 0;
    const FormCompilation result =
        CompileForm(QStringLiteral("7"), dir.Path(), GeneratedVniTables(), Chars("Hi"), unset);
    ASSERT_TRUE(result.ok);
    EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("Ticket.bin"))));
    const QString path = dir.File(QStringLiteral("Ticket7.bin"));
    TicketForm read;
    ASSERT_EQ(ReadTicketFormFile(path, read), FormFileStatus::Read);
    EXPECT_EQ(read.TicketFormBuffer, result.form.TicketFormBuffer);
    EXPECT_TRUE(read.TicketFormBuffer.endsWith("00")); // copies and digits not set yet

    QByteArray changed = dir.Read(QStringLiteral("Ticket7.bin"));
    // The file begins with the two-byte length prefix and then the two checksum bytes, so index 4
    // is the first covered byte. XOR 1 flips its lowest bit and leaves the stored checksum stale.
    changed[2 + 2] = char(changed[2 + 2] ^ 1); // the first byte after the checksum
    dir.Write(QStringLiteral("Ticket7.bin"), changed);
    EXPECT_EQ(ReadTicketFormFile(path, read), FormFileStatus::Refused);
    ASSERT_EQ(log.Lines().size(), 1);
    EXPECT_TRUE(log.Lines()[0].endsWith("checksum mismatch"));
}

// Format commands are written only for properties that differ from the previous character, and
// they go in front of that character. A gets bold on, 1d 21 11 for 16 points, the colour slot
// (three zero bytes, for red as for black) and centre. B turns bold off, resets the size and
// changes colour but keeps centre, so it gets no alignment command. C changes only alignment, so
// only 1b 61 32 precedes it.
TEST(FormCompiler, FormatCommandsComeBeforeTheCharacterWhoseFormatChanged)
{
    const QRgb red = qRgb(255, 0, 0);
    FormInput layout = Chars("A", Format(true, 16, red, LayoutAlignment::Center));
    layout += Chars("B", Format(false, 10, qRgb(0, 0, 0), LayoutAlignment::Center));
    layout += Chars("C", Format(false, 10, qRgb(0, 0, 0), LayoutAlignment::Right));
    const FormCompilation result = CompileTicketForm(GeneratedVniTables(), layout, Options(0));
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(Body(result), QByteArray::fromHex("1b4531 1d2111 000000 1b6131 41"
                                                "1b4530 1d2100 000000 42"
                                                "1b6132 43") +
                                Closing());
    EXPECT_TRUE(VerifyTicketFormChecksum(result.form.TicketFormBuffer));

    // Size steps for printer type 0, with every other field at its default. Up to 10 points
    // nothing is written, because the start state is already normal size; this includes 8. Above
    // 10 up to 20 gives 1d 21 11, and above 20 gives 1d 21 22. No colour slot appears, since only
    // the size changes.
    struct Case
    {
        double points;
        QByteArray commands;
    } sizes[] = {
        {10, ""},
        {10.5, QByteArray::fromHex("1d2111")},
        {20, QByteArray::fromHex("1d2111")},
        {20.5, QByteArray::fromHex("1d2122")},
        {22, QByteArray::fromHex("1d2122")},
        {8, ""},
    };
    for (const Case &c : sizes) {
        SCOPED_TRACE(c.points);
        FormChar format;
        format.points = c.points;
        const FormCompilation sized =
            CompileTicketForm(GeneratedVniTables(), Chars("x", format), Options(0));
        EXPECT_EQ(Body(sized), c.commands + "x" + Closing());
    }
}

// For types 0 and 3, the base letter and the mark byte after it become one glyph image, Glyph(0).
// ơ and Đ also become glyphs, while the plain x stays a byte. Type 1 writes each letter as a 1b 74
// table selection and one byte. For types 0, 1 and 3 the bold set on the mark byte leaves no
// command in the body. Only type 2 sends the bytes unchanged, with bold on and off around the mark
// byte.
TEST(FormCompiler, VietnameseLettersForEachPrinterType)
{
    // á (a + acute mark) with its mark byte bold, ơ (one byte), x, Đ.
    FormInput layout = Chars("a");
    layout += Chars("\xf9", Format(true, 10, qRgb(0, 0, 0), LayoutAlignment::Left));
    layout += Chars("\xf4x\xd1");
    struct Case
    {
        int32_t printerType;
        QByteArray body;
    } cases[] = {
        {0, Glyph(0) + Glyph(44) + "x" + Glyph(133)},
        {1, QByteArray::fromHex("1b741eb8 1b741eac 78 1b741fa7")},
        {3, Glyph(0) + Glyph(44) + "x" + Glyph(133)},
        // The bytes as they are, each with its own format.
        {2, QByteArray::fromHex("61 1b4531 f9 1b4530 f4 78 d1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.printerType);
        const FormCompilation result =
            CompileTicketForm(GeneratedVniTables(), layout, Options(c.printerType));
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(Body(result), c.body + Closing());
    }
}

// Only $BMP( is read as a logo token, case-sensitively, while $VAR(3) passes through as its seven
// ASCII bytes. A token counts only when it begins at least seven bytes before the end. In No
// $BMP(a it starts at index 3 with six bytes left, so it stays text. No $BMP(ab has seven, so it
// is read as a logo named ab without a closing bracket. That token is removed from the body and,
// since the empty Data folder has no such file, gives one warning.
TEST(FormCompiler, FieldTokensStayAndLogoTokensNearTheEndAreText)
{
    struct Case
    {
        QByteArray layout;
        QByteArray body;
        int warnings;
    } cases[] = {
        {"$VAR(3)", QByteArray::fromHex("24564152283329"), 0},
        {"No $BMP(a", "No $BMP(a", 0}, // starts six bytes before the end
        {"$BMP(", "$BMP(", 0},
        {"No $BMP(ab", "No ", 1},          // seven: a token, naming "ab"
        {"$bmp(a.bmp)", "$bmp(a.bmp)", 0}, // the token is case-sensitive
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.layout.constData());
        TestDir dir;
        const FormCompilation result =
            CompileTicketForm(GeneratedVniTables(), Chars(c.layout), Options(0, &dir));
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(Body(result), c.body + Closing());
        EXPECT_EQ(result.logoWarnings.size(), c.warnings);
    }
}

// Logos are numbered 1, 2 and so on in the order their tokens appear, and the token text is
// removed. Logo 1's print command 1c 70 01 00 moves from its place to just before the closing,
// while logo 2's stays where its token stood. For types 0 and 2, logo 2 is followed by the spacing
// bytes 1b 33 3c; for type 1 it is not. Type 2 also adds CR LF after the moved command. The
// definition block is 1c 71, the count, then each image record in number order.
TEST(FormCompiler, LogosAreNumberedInLayoutOrderAndTheFirstPrintsLast)
{
    TestDir dir;
    WriteLogo(dir, QStringLiteral("logo.bmp"), LogoPicture(8, 8));
    WriteLogo(dir, QStringLiteral("wide.bmp"), LogoPicture(16, 9));
    const QByteArray first = LogoImageRecord(AsBitmap(LogoPicture(8, 8)));
    const QByteArray second = LogoImageRecord(AsBitmap(LogoPicture(16, 9)));
    const QByteArray cut = Closing();
    struct Case
    {
        int32_t printerType;
        QByteArray secondLogo; // where the second token stands
        QByteArray closing;
    } cases[] = {
        {0, QByteArray::fromHex("1c700200 1b333c"), QByteArray::fromHex("1c700100") + cut},
        {1, QByteArray::fromHex("1c700200"), QByteArray::fromHex("1c700100") + cut},
        {2, QByteArray::fromHex("1c700200 1b333c"), QByteArray::fromHex("1c700100 0d0a") + cut},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.printerType);
        const FormCompilation one = CompileTicketForm(
            GeneratedVniTables(), Chars("A$BMP(logo.bmp)B"), Options(c.printerType, &dir));
        ASSERT_TRUE(one.ok);
        EXPECT_EQ(Body(one), "AB" + c.closing);
        EXPECT_EQ(one.form.LogoCount, 1);
        EXPECT_EQ(one.form.LogoDefinitionBlock, "\x1c\x71\x01" + first);

        const FormCompilation two =
            CompileTicketForm(GeneratedVniTables(), Chars("A$BMP(logo.bmp)B$BMP(wide.bmp)C"),
                              Options(c.printerType, &dir));
        ASSERT_TRUE(two.ok);
        EXPECT_EQ(Body(two), "AB" + c.secondLogo + "C" + c.closing);
        EXPECT_EQ(two.form.LogoCount, 2);
        EXPECT_EQ(two.form.LogoDefinitionBlock, "\x1c\x71\x02" + first + second);
        EXPECT_TRUE(VerifyTicketFormChecksum(two.form.TicketFormBuffer));
    }
}

// With previousLogoBlock set, a layout without logos reports LogoCount 0 but returns the previous
// block unchanged, and logo.bin keeps holding it. The form itself carries no 1c 70 print command.
TEST(FormCompiler, NoLogosAfterLogosKeepsTheOldBlockUnsent)
{
    TestDir dir;
    WriteLogo(dir, QStringLiteral("logo.bmp"), LogoPicture(8, 8));
    FormOptions options = Options(0, &dir);
    const FormCompilation withLogo =
        CompileForm(QString(), dir.Path(), GeneratedVniTables(), Chars("$BMP(logo.bmp)"), options);
    ASSERT_TRUE(withLogo.ok);
    const QByteArray block = withLogo.form.LogoDefinitionBlock;
    EXPECT_EQ(dir.Read(QStringLiteral("logo.bin")), block);

    options.previousLogoBlock = block;
    const FormCompilation without =
        CompileForm(QString(), dir.Path(), GeneratedVniTables(), Chars("A"), options);
    ASSERT_TRUE(without.ok);
    EXPECT_EQ(without.form.LogoCount, 0);
    EXPECT_EQ(without.form.LogoDefinitionBlock, block);
    EXPECT_FALSE(without.form.TicketFormBuffer.contains("\x1c\x70"));
    EXPECT_EQ(Body(without), "A" + Closing());
    EXPECT_EQ(dir.Read(QStringLiteral("logo.bin")), block);
}

TEST(FormCompiler, LogosThatCannotBePlacedTakeNoNumberAndAreNamed)
{
    TestDir dir;
    WriteLogo(dir, QStringLiteral("logo.bmp"), LogoPicture(8, 8));
    // A picture 577 pixels wide is reported TooLarge, with the text LogoTooLargeText gives for an
    // empty argument.
    WriteLogo(dir, QStringLiteral("big.bmp"), LogoPicture(577, 8));
    // Byte 10 of a BMP file is the low byte of the pixel-data offset. Changing it to 0x80 is what
    // the compiler reports as ColourTable.
    dir.Write(QStringLiteral("Data/pal.bmp"),
              Bitmap24FileBytes(LogoPicture(1, 1)).replace(10, 1, "\x80"));
    dir.Write(QStringLiteral("Data/text.bmp"), "not a picture");
    const QString outside =
        dir.Write(QStringLiteral("outside.bmp"), Bitmap24FileBytes(LogoPicture(8, 8)));
    ASSERT_TRUE(QFile::link(outside, dir.File(QStringLiteral("Data/link.bmp"))));
    WriteLogo(dir, QStringLiteral("../x.bmp"), LogoPicture(8, 8)); // Data/../x.bmp

    const QByteArray layout = "$BMP(../x.bmp)$BMP(none.bmp)$BMP(pal.bmp)$BMP(big.bmp)"
                              "$BMP(LOGO.BMP)$BMP(text.bmp)$BMP(link.bmp)";
    const FormCompilation result =
        CompileTicketForm(GeneratedVniTables(), Chars(layout), Options(0, &dir));
    ASSERT_TRUE(result.ok);
    // LOGO.BMP is found as logo.bmp and is logo 1: nothing in the body.
    EXPECT_EQ(Body(result), QByteArray::fromHex("1c700100") + Closing());
    EXPECT_EQ(result.form.LogoCount, 1);
    struct Expected
    {
        const char *name;
        LogoStatus status;
        QString text;
    } expected[] = {
        {"../x.bmp", LogoStatus::Missing, QStringLiteral("File not found")},
        {"none.bmp", LogoStatus::Missing, QStringLiteral("File not found")},
        {"pal.bmp", LogoStatus::ColourTable,
         QStringLiteral("Invalid Bitmap Format (not a 24-bit RGB)")},
        {"big.bmp", LogoStatus::TooLarge, LogoTooLargeText({})},
        {"text.bmp", LogoStatus::NotBitmap, QStringLiteral("Not a bitmap file")},
        {"link.bmp", LogoStatus::Missing, QStringLiteral("File not found")},
    };
    // Asserting the count first keeps the indexing of logoWarnings and messages below within
    // range.
    ASSERT_EQ(result.logoWarnings.size(), std::size(expected));
    const QStringList messages = result.Messages();
    for (size_t k = 0; k < std::size(expected); ++k) {
        SCOPED_TRACE(expected[k].name);
        EXPECT_EQ(result.logoWarnings[k].name, QString::fromLatin1(expected[k].name));
        EXPECT_EQ(result.logoWarnings[k].status, expected[k].status);
        EXPECT_EQ(messages[k], QStringLiteral("Logo \"%1\" left out: %2")
                                   .arg(QString::fromLatin1(expected[k].name), expected[k].text));
    }
}

// 256 tokens naming the same file become 255 separate logos, each with its own number and record.
// The count byte is 0xff. The block is 3 header bytes plus 255 records of 4 + 8 = 12 bytes for a
// 1×1 picture, 3063 bytes in all. The 256th token yields a single tooMany warning. The print
// command for number 255, 1c 70 ff 00, is in the form.
TEST(FormCompiler, AtMost255Logos)
{
    TestDir dir;
    WriteLogo(dir, QStringLiteral("l.bmp"), LogoPicture(1, 1));
    QByteArray layout;
    for (int k = 0; k < 256; ++k)
        layout += "$BMP(l.bmp)";
    const FormCompilation result =
        CompileTicketForm(GeneratedVniTables(), Chars(layout), Options(0, &dir));
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.form.LogoCount, 255);
    EXPECT_EQ(result.form.LogoDefinitionBlock.left(3), "\x1c\x71\xff");
    EXPECT_EQ(result.form.LogoDefinitionBlock.size(), 3 + 255 * (4 + 8));
    ASSERT_EQ(result.logoWarnings.size(), 1);
    EXPECT_TRUE(result.logoWarnings[0].tooMany);
    EXPECT_TRUE(result.form.TicketFormBuffer.contains(QByteArray::fromHex("1c70ff00")));
}

// The limit is kMaxTicketFormLen, which the first case pins at 4096 bytes: 27 fixed bytes plus
// 4069 x's fill it exactly, and one more x is refused. 1000 ơ bytes fail because each becomes a
// glyph command of at least five bytes. In the 2000 alternating characters, every character but
// the first is preceded by a 3-byte bold command, about 8000 bytes. A refused form writes none of
// the three files and reports only the size error.
TEST(FormCompiler, AFormPastTheLimitIsRefusedAndWritesNothing)
{
    FormInput alternating;
    for (int k = 0; k < 2000; ++k)
        alternating += Chars("x", Format(k % 2, 10, qRgb(0, 0, 0), LayoutAlignment::Left));
    struct Case
    {
        const char *name;
        FormInput layout;
        bool ok;
    } cases[] = {
        {"fills the form exactly", Chars(QByteArray(4096 - 27, 'x')), true},
        {"one byte more", Chars(QByteArray(4096 - 26, 'x')), false},
        {"5,000 characters", Chars(QByteArray(5000, 'x')), false},
        {"glyphs past the end", Chars(QByteArray(1000, '\xf4')), false},
        {"formats past the end", alternating, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestDir dir;
        const FormCompilation result =
            CompileForm(QString(), dir.Path(), GeneratedVniTables(), c.layout, Options(0));
        EXPECT_EQ(result.ok, c.ok);
        EXPECT_EQ(QFileInfo::exists(dir.File(QStringLiteral("Ticket.bin"))), c.ok);
        EXPECT_EQ(QFileInfo::exists(dir.File(QStringLiteral("p2.bin"))), c.ok);
        EXPECT_EQ(QFileInfo::exists(dir.File(QStringLiteral("logo.bin"))), c.ok);
        if (c.ok) {
            EXPECT_EQ(result.form.TicketFormLen(), kMaxTicketFormLen);
        } else {
            EXPECT_EQ(result.errorText, QStringLiteral("Printer form too large!"));
            EXPECT_EQ(result.Messages(), QStringList{QStringLiteral("Printer form too large!")});
        }
    }
}

// A folder named Ticket.bin makes that one write fail, yet the compilation still succeeds. The
// failure is listed in unwrittenFiles, becomes one user message and is logged as one Can't write
// line. The other files, such as p2.bin, are still written with the form.
TEST(FormCompiler, AFileThatCannotBeWrittenIsReportedOnceAndTheFormStaysGood)
{
    FakeClock clock;
    LogCapture log(clock);
    TestDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.File(QStringLiteral("Ticket.bin")))); // a folder in the way
    const FormCompilation result =
        CompileForm(QString(), dir.Path(), GeneratedVniTables(), Chars("A"), Options(0));
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.unwrittenFiles, QStringList{QStringLiteral("Ticket.bin")});
    EXPECT_EQ(result.Messages(),
              QStringList{QStringLiteral("The form could not be saved to Ticket.bin.")});
    EXPECT_EQ(log.LinesStartingWith("Can't write ").size(), 1);
    EXPECT_EQ(log.Lines().size(), 1);
    EXPECT_EQ(dir.Read(QStringLiteral("p2.bin")), result.form.TicketFormBuffer);
}

// FindLogoFile accepts only a bare file name. An existing file is matched case-insensitively and
// its real path is returned, so LOGO.bmp gives Logo.bmp's path. A bare name with no file gives
// folder/name, and the missing file is reported when the logo is read. Empty names, names with
// either slash, .., any name containing .., absolute paths and control characters such as a tab
// all return an empty string.
TEST(FormCompiler, LogoNamesAreBareFileNamesInTheLogoFolder)
{
    TestDir dir;
    const QString folder = dir.File(QStringLiteral("Data"));
    const QString logo = WriteLogo(dir, QStringLiteral("Logo.bmp"), LogoPicture(1, 1));
    struct Case
    {
        QString name;
        QString path; // empty: refused
    } cases[] = {
        {QStringLiteral("Logo.bmp"), logo},
        {QStringLiteral("LOGO.bmp"), logo},
        {QStringLiteral("new.bmp"), folder + QStringLiteral("/new.bmp")},
        {QString(), QString()},
        {QStringLiteral("sub/Logo.bmp"), QString()},
        {QStringLiteral("sub\\Logo.bmp"), QString()},
        {QStringLiteral(".."), QString()},
        {QStringLiteral("a..b.bmp"), QString()},
        {QStringLiteral("/etc/passwd"), QString()},
        {QStringLiteral("tab\t.bmp"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(FindLogoFile(folder, c.name), c.path);
    }
}

// The token's name is in VNI bytes. With options.names set to the generated table it is converted
// to the Unicode name lô.bmp and found, so there is no warning and one logo is placed.
TEST(FormCompiler, VietnameseLogoNamesFindTheirFileThroughTheUnicodeTable)
{
    TestDir dir;
    WriteLogo(dir, QStringLiteral("lô.bmp"), LogoPicture(8, 8));
    FormOptions options = Options(2, &dir); // VNI bytes stay as they are
    options.names = &GeneratedUniVni();
    const FormCompilation result =
        CompileTicketForm(GeneratedVniTables(), Chars("$BMP(lo\xe2.bmp)"), options);
    ASSERT_TRUE(result.ok);
    EXPECT_TRUE(result.logoWarnings.isEmpty());
    EXPECT_EQ(result.form.LogoCount, 1);
}

namespace {

// Like Options(0), but the profile is built from PrinterFlags and copies and digits are 0, so each
// form here closes with '0' '0' (30 30).
FormOptions FlagOptions(const PrinterFlags &flags, const TestDir *dir = nullptr)
{
    FormOptions options = Options(0, dir);
    options.profile = PrinterFlagsProfile(flags);
    options.ticketCopies = options.ticketDigits = 0;
    return options;
}

} // namespace

// Without flags the head is ESC @ and ESC t 2. zr drops both, db25 appends the spacing bytes, and
// t81 cancels db25's spacing. The formats and closing after the head are the same in every case.
TEST(FormCompilerPrinterFlags, TheHeadFollowsTheFlags)
{
    const QByteArray init = QByteArray::fromHex("1b40 1b7402");
    const QByteArray spacing = QByteArray::fromHex("1b333c");
    const QByteArray formats = QByteArray::fromHex("1b4530 1d2100 000000 1b6130");
    const QByteArray closing = QByteArray::fromHex("1b6d 0d0a 0d0a 30 30");
    const struct
    {
        PrinterFlags flags;
        QByteArray head;
    } cases[] = {
        {{}, init},
        {{.zr = true}, {}},
        {{.db25 = true}, init + spacing},
        {{.t81 = true, .db25 = true}, init},
        {{.zr = true, .db25 = true}, spacing},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.head.toHex().toStdString());
        const FormCompilation result =
            CompileTicketForm(GeneratedVniTables(), {}, FlagOptions(c.flags));
        ASSERT_TRUE(result.ok);
        const QByteArray form = result.form.TicketFormBuffer;
        EXPECT_EQ(form.mid(2), c.head + formats + closing);
        EXPECT_TRUE(VerifyTicketFormChecksum(form));
    }
    // The plain form: 27 bytes, checksum high byte first.
    const FormCompilation plain = CompileTicketForm(GeneratedVniTables(), {}, FlagOptions({}));
    // The plain flag form is 27 bytes, like the type-0 empty form, and its head and formats match
    // kStart. Its only differing covered bytes are the closing characters, '0' '0' against '1'
    // '4', so its checksum is 03 7c against 03 81 there.
    EXPECT_EQ(plain.form.TicketFormBuffer.size(), 27);
    EXPECT_EQ(plain.form.TicketFormBuffer.left(2), QByteArray::fromHex("037c"));
}

// With a flags profile the size command gains a double-width step. Up to 10 points nothing is
// written; above 10 up to 12 gives 1d 21 10; above 12 up to 20 gives 11; 22 gives 22. In the usual
// 1d 21 layout the high nibble sets width and the low nibble height, so 0x10 is double width only.
// Printer type 0 goes straight from nothing to 11 above 10 points.
TEST(FormCompilerPrinterFlags, SizesHaveADoubleWidthStep)
{
    const struct
    {
        double points;
        char command;
    } cases[] = {{10, 0x00}, {10.5, 0x10}, {12, 0x10}, {12.5, 0x11}, {20, 0x11}, {22, 0x22}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.points);
        const FormCompilation result = CompileTicketForm(
            GeneratedVniTables(), Chars("A", Format(false, c.points, 0, LayoutAlignment::Left)),
            FlagOptions({}));
        ASSERT_TRUE(result.ok);
        const QByteArray body = Body(result);
        const QByteArray expected =
            c.command == 0 ? QByteArray("A") : QByteArray("\x1d\x21", 2) + c.command + 'A';
        EXPECT_TRUE(body.startsWith(expected)) << body.toHex().toStdString();
    }
}

// Flags without t81 or zr place logos as printer type 0 does. t81 drops the spacing bytes after
// the second logo, as type 1 does. zr adds CR LF after logo 1's moved print command, as type 2
// does. The definition block keeps its count of 2 in each case.
TEST(FormCompilerPrinterFlags, LogoCommandsAndTextByFlags)
{
    TestDir dir;
    WriteLogo(dir, QStringLiteral("logo.bmp"), LogoPicture(8, 8));
    WriteLogo(dir, QStringLiteral("wide.bmp"), LogoPicture(16, 9));
    const QByteArray closing = QByteArray::fromHex("1b6d 0d0a 0d0a 30 30");
    const struct
    {
        PrinterFlags flags;
        QByteArray secondLogo;
        QByteArray end;
    } cases[] = {
        {{}, QByteArray::fromHex("1c700200 1b333c"), QByteArray::fromHex("1c700100")},
        {{.t81 = true}, QByteArray::fromHex("1c700200"), QByteArray::fromHex("1c700100")},
        {{.zr = true},
         QByteArray::fromHex("1c700200 1b333c"),
         QByteArray::fromHex("1c700100 0d0a")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.secondLogo.toHex().toStdString());
        const FormCompilation two =
            CompileTicketForm(GeneratedVniTables(), Chars("A$BMP(logo.bmp)B$BMP(wide.bmp)C"),
                              FlagOptions(c.flags, &dir));
        ASSERT_TRUE(two.ok);
        EXPECT_TRUE(
            two.form.TicketFormBuffer.endsWith("AB" + c.secondLogo + "C" + c.end + closing));
        EXPECT_TRUE(two.form.LogoDefinitionBlock.startsWith("\x1c\x71\x02"));
    }
    // A name with a path places nothing and is reported.
    const FormCompilation outside = CompileTicketForm(
        GeneratedVniTables(), Chars("A$BMP(../logo.bmp)B"), FlagOptions({}, &dir));
    ASSERT_TRUE(outside.ok);
    EXPECT_EQ(outside.form.LogoCount, 0);
    ASSERT_EQ(outside.logoWarnings.size(), 1);
    EXPECT_EQ(outside.logoWarnings[0].status, LogoStatus::Missing);
}

TEST(FormCompilerPrinterFlags, VietnameseLettersByFlags)
{
    // á, ơ, x, Đ: glyph images, the code table with t81, the bytes as they are with zr.
    const FormInput layout = Chars("a\xf9\xf4x\xd1");
    const QByteArray closing = QByteArray::fromHex("1b6d 0d0a 0d0a 30 30");
    // With both zr and t81 set, the layout bytes go out unchanged with no table selection, so zr
    // takes precedence over t81.
    const struct
    {
        PrinterFlags flags;
        QByteArray body;
    } cases[] = {
        {{}, Glyph(0) + Glyph(44) + "x" + Glyph(133)},
        {{.t81 = true}, QByteArray::fromHex("1b741eb8 1b741eac 78 1b741fa7")},
        {{.zr = true, .t81 = true}, QByteArray::fromHex("61 f9 f4 78 d1")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body.toHex().toStdString());
        const FormCompilation result =
            CompileTicketForm(GeneratedVniTables(), layout, FlagOptions(c.flags));
        ASSERT_TRUE(result.ok);
        EXPECT_TRUE(result.form.TicketFormBuffer.endsWith(c.body + closing));
    }
}

// FormOnly writes just the form file: the two-byte length prefix plus the buffer. It goes to
// Ticket.bin for an empty name and to Ticket3.bin for 3. After both runs, neither p2.bin nor
// logo.bin exists in the folder.
TEST(FormCompilerPrinterFlags, TheFormFileAloneInTheGivenFolder)
{
    TestDir dir;
    const struct
    {
        QString name;
        QString file;
    } cases[] = {{QString(), QStringLiteral("Ticket.bin")},
                 {QStringLiteral("3"), QStringLiteral("Ticket3.bin")}};
    for (const auto &c : cases) {
        const FormCompilation result = CompileForm(c.name, dir.Path(), GeneratedVniTables(), {},
                                                   FlagOptions({}), FormFileSet::FormOnly);
        ASSERT_TRUE(result.ok);
        const QByteArray length("\x1b\x00", 2);
        EXPECT_EQ(dir.Read(c.file), length + result.form.TicketFormBuffer);
    }
    EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("p2.bin"))));
    EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("logo.bin"))));
}
