// The ticket designer's rules: the tokens and lists, what a selection shows on the format
// buttons, the ticket settings in Corsys.ini, and the logo names a printer can find.
#include "ticket/design/logoedit.h"
#include "ticket/design/ticketdesign.h"

#include "engine/shared/inifile.h"
#include "engine/shared/systemoptions.h"
#include "tests/support/testdir.h"
#include "tests/ticket/forms/ticketdata.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

using hall::DesignProfile;
using hall::FieldToken;
using hall::FormCompilation;
using hall::FormFileSet;
using hall::GetColorIndex;
using hall::GetCurrentFormats;
using hall::IniFile;
using hall::LogoFiles;
using hall::LogoToken;
using hall::LogoTooLargeText;
using hall::MainDesignProfile;
using hall::MakeProgramProfile;
using hall::PrinterTypeNames;
using hall::PrinterTypeProfile;
using hall::Program;
using hall::ReadLastForm;
using hall::SaveLastForm;
using hall::SavePrinterType;
using hall::SaveTicketCopies;
using hall::SaveTicketDigits;
using hall::SelectionFormats;
using hall::SizeIndex;
using hall::SystemOptions;
using hall::TicketFieldCaptions;
using hall::TicketOptions;
using hall::UnreachableLogoNames;
using hall::UnreachableLogoText;
using hall::test::TestDir;

namespace {

// Sets the three things GetCurrentFormats reads back as the colour, effect and size buttons.
QTextCharFormat Format(QRgb colour, bool bold, double points)
{
    QTextCharFormat f;
    f.setForeground(QColor(colour));
    f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    f.setFontPointSize(points);
    return f;
}

// The anchor is at `from` and the position at `to`, so the selection covers [from, to) whichever
// way round the two are.
QTextCursor Select(QTextDocument &document, int from, int to)
{
    QTextCursor cursor(&document);
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    return cursor;
}

// Each test gets a fresh TestDir and an IniFile over its Corsys.ini. Corsys() returns the raw
// bytes as Latin-1, so expected texts compare exactly, CRLF included.
class TicketSettings : public ::testing::Test
{
protected:
    QString Corsys() const { return QString::fromLatin1(dir.Read(QStringLiteral("Corsys.ini"))); }

    TestDir dir;
    // corsys is declared after dir, so it is built after dir exists and can take its file path
    // from it.
    IniFile corsys{dir.File(QStringLiteral("Corsys.ini"))};
};

} // namespace

// Captions and tokens share one numbering: caption "Ticket Number (3)" drags as $VAR(3).
TEST(TicketDesign, FieldsAndLogosDragTheirTokens)
{
    const QStringList fields = TicketFieldCaptions();
    ASSERT_EQ(fields.size(), 8);
    EXPECT_EQ(fields[3], QStringLiteral("Ticket Number (3)"));
    EXPECT_EQ(fields[7], QStringLiteral("Time wait ")); // its blank is kept
    EXPECT_EQ(FieldToken(3), QStringLiteral("$VAR(3)"));
    EXPECT_EQ(LogoToken(QStringLiteral("logo.bmp")), QStringLiteral("$BMP(logo.bmp)"));
}

// The list takes files whose extension is bmp in any case and skips a file named just "bmp", other
// extensions and files in subfolders. It is sorted without regard to case (a, b, C). A missing
// folder gives an empty list.
TEST(TicketDesign, TheLogoListHoldsTheBitmapFilesOfAnyCase)
{
    TestDir dir;
    for (const char *name : {"b.BMP", "a.bmp", "C.Bmp", "notes.txt", "bmp", "sub/d.bmp"})
        dir.Write(QString::fromLatin1(name), "x");
    EXPECT_EQ(LogoFiles(dir.Path()), (QStringList{QStringLiteral("a.bmp"), QStringLiteral("b.BMP"),
                                                  QStringLiteral("C.Bmp")}));
    EXPECT_TRUE(LogoFiles(dir.File(QStringLiteral("missing"))).isEmpty());
}

// Colours match on red, green and blue only, and an unknown colour falls back to index 0. Sizes
// split as up to 10 points → 0, above 10 up to 20 → 1, above 20 → 2.
TEST(TicketDesign, ColoursAndSizesPickTheirButtons)
{
    const struct
    {
        QRgb colour;
        int index;
    } colours[] = {{qRgb(0, 0, 0), 0},
                   {qRgb(255, 0, 0), 1},
                   {qRgb(192, 192, 192), 2},
                   {qRgba(255, 0, 0, 0), 1}, // alpha plays no part
                   {qRgb(0, 0, 255), 0}};    // no swatch: the first
    for (const auto &c : colours) {
        SCOPED_TRACE(c.colour);
        EXPECT_EQ(GetColorIndex(c.colour), c.index);
    }
    const struct
    {
        double points;
        int index;
    } sizes[] = {{8, 0}, {10, 0}, {10.5, 1}, {12, 1}, {16, 1}, {20, 1}, {20.5, 2}, {22, 2}};
    for (const auto &s : sizes) {
        SCOPED_TRACE(s.points);
        EXPECT_EQ(SizeIndex(s.points), s.index);
    }
}

// Positions: A=0, B=1, C=2, the block end at 3, D=4, and the end at 5. The first block is centred;
// the second keeps the default alignment.
TEST(TicketDesign, ASelectionShowsOnlyTheFormatsItHoldsThroughout)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.setBlockFormat(centred);
    cursor.insertText(QStringLiteral("AB"), Format(qRgb(255, 0, 0), true, 12));
    cursor.insertText(QStringLiteral("C"), Format(qRgb(255, 0, 0), false, 12));
    cursor.insertBlock(QTextBlockFormat());
    cursor.insertText(QStringLiteral("D"), Format(qRgb(0, 0, 0), false, 22));

    // Red is colour index 1, bold is effect 1, 12 points is size index 1, and centred is alignment
    // 2.
    SelectionFormats shown = GetCurrentFormats(Select(document, 0, 2)); // "AB"
    EXPECT_EQ(shown.colour, 1);
    EXPECT_EQ(shown.effect, 1);
    EXPECT_EQ(shown.size, 1);
    EXPECT_EQ(shown.alignment, 2);

    // Only a value that every character in the selection shares is shown. Bold differs between B
    // and C, so the effect is nullopt while the rest stay set.
    shown = GetCurrentFormats(Select(document, 1, 3)); // "BC": bold changes
    EXPECT_EQ(shown.colour, 1);
    EXPECT_EQ(shown.effect, std::nullopt);
    EXPECT_EQ(shown.size, 1);
    EXPECT_EQ(shown.alignment, 2);

    // This range crosses the block end into D. Colour, size and alignment differ and become
    // nullopt, while C and D are both non-bold, so the effect is 0.
    shown = GetCurrentFormats(Select(document, 2, 5)); // "C", the paragraph end, "D"
    EXPECT_EQ(shown.colour, std::nullopt);
    EXPECT_EQ(shown.effect, 0);
    EXPECT_EQ(shown.size, std::nullopt);
    EXPECT_EQ(shown.alignment, std::nullopt);

    // An empty selection shows the format before the caret, which is D's: black → 0, non-bold → 0,
    // 22 points → 2, default alignment → 0.
    shown = GetCurrentFormats(Select(document, 5, 5)); // the caret after "D"
    EXPECT_EQ(shown.colour, 0);
    EXPECT_EQ(shown.effect, 0);
    EXPECT_EQ(shown.size, 2);
    EXPECT_EQ(shown.alignment, 0);
}

// Defaults are 1 copy and 4 digits. Section and key names match in any case, and the digits key is
// found with or without its trailing blank. Copies are held to 1..9 and digits to 1..4; text that
// is not a number reads as 1 for both.
TEST_F(TicketSettings, CopiesAndDigitsAreReadIntoTheirRanges)
{
    const struct
    {
        const char *name;
        QByteArray file;
        int copies;
        int digits;
    } cases[] = {
        {"missing", "", 1, 4},
        {"set", "[options]\r\nTicketCopies=3\r\nm_TicketDigits =2\r\n", 3, 2},
        {"key without its blank", "[Options]\r\nticketcopies=9\r\nm_TicketDigits=1\r\n", 9, 1},
        {"below the ranges", "[options]\r\nTicketCopies=0\r\nm_TicketDigits =-3\r\n", 1, 1},
        {"above the ranges", "[options]\r\nTicketCopies=12\r\nm_TicketDigits =7\r\n", 9, 4},
        {"not numbers", "[options]\r\nTicketCopies=x\r\nm_TicketDigits =y\r\n", 1, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the file, and the same IniFile object reads the new contents.
        dir.Write(QStringLiteral("Corsys.ini"), c.file);
        const TicketOptions read = LoadTicketOptions(corsys);
        EXPECT_EQ(read.TicketCopies, c.copies);
        EXPECT_EQ(read.TicketDigits, c.digits);
    }
}

// An existing key is replaced on its own line and keeps its position. TicketCopies, absent before,
// is added at the end of the section.
TEST_F(TicketSettings, EachSettingIsWrittenUnderItsOwnKey)
{
    dir.Write(QStringLiteral("Corsys.ini"), "[options]\r\nm_TicketDigits=2\r\nPrinterType=0\r\n");
    SystemOptions options;
    ASSERT_TRUE(SaveTicketCopies(corsys, 5));
    ASSERT_TRUE(SaveTicketDigits(corsys, 3));
    ASSERT_TRUE(SavePrinterType(options, corsys, 2));
    // SavePrinterType updates the in-memory options as well as the file.
    EXPECT_EQ(options.PrinterType, 2);
    // The digits replace the line the reader finds, whatever its blanks.
    EXPECT_EQ(
        Corsys(),
        QStringLiteral("[options]\r\nm_TicketDigits=3\r\nPrinterType=2\r\nTicketCopies=5\r\n"));
    const TicketOptions read = LoadTicketOptions(corsys);
    EXPECT_EQ(read.TicketCopies, 5);
    EXPECT_EQ(read.TicketDigits, 3);

    // A path with Vietnamese letters must come back from the ini unchanged.
    const QString path = dir.File(QStringLiteral("Data/Vé số.rtf"));
    ASSERT_TRUE(SaveLastForm(corsys, path));
    EXPECT_EQ(ReadLastForm(corsys), path);
}

// Two logos go into one layout: one with a plain name and one with Vietnamese letters. Each
// printer kind then compiles it.
TEST(TicketDesign, VietnameseLogoNamesReachOnlyPrintersThatTakeTextAsItIs)
{
    TestDir dir;
    const QString name = QStringLiteral("lôgô.bmp");
    hall::test::WriteLogo(dir, name, hall::test::LogoPicture(16, 8));
    hall::test::WriteLogo(dir, QStringLiteral("logo.bmp"), hall::test::LogoPicture(16, 8));
    QTextDocument document;
    document.setPlainText(LogoToken(name) + LogoToken(QStringLiteral("logo.bmp")));
    for (const int32_t kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        const FormCompilation result = CompileDesign(
            QString(), dir.Path(), hall::test::GeneratedVniTables(), hall::test::GeneratedUniVni(),
            document, PrinterTypeProfile(kind), FormFileSet::FormAndWorkFiles, {}, {});
        ASSERT_TRUE(result.ok);
        // The compiler turns the letters of the name into glyphs for kinds 0 and 1.
        EXPECT_EQ(result.form.LogoCount, kind == 2 ? 2 : 1);
        EXPECT_EQ(UnreachableLogoNames(document.toPlainText(), PrinterTypeProfile(kind)),
                  kind == 2 ? QStringList() : QStringList{name});
    }
    EXPECT_EQ(UnreachableLogoText(name),
              QStringLiteral("Logo \"lôgô.bmp\": this printer finds logo files by plain ASCII "
                             "names only. Rename the file."));
}

// The later profile drops the eighth field caption and names its printer types differently, but it
// still compiles layouts that use the dropped field.
TEST(TicketDesign, TheLaterBuildTakesLogosUpTo640DotsAndNamesItsOwnLists)
{
    const DesignProfile base = MainDesignProfile(MakeProgramProfile(Program::Orvin));
    const DesignProfile later = MainDesignProfile(MakeProgramProfile(Program::Orvinsql));

    const QStringList fields = TicketFieldCaptions(later);
    ASSERT_EQ(fields.size(), 7);
    EXPECT_EQ(fields.last(), QStringLiteral("Date English (6)"));
    EXPECT_EQ(TicketFieldCaptions(base).size(), 8);
    EXPECT_EQ(PrinterTypeNames(later),
              (QStringList{QStringLiteral("BIRCH, BIXOLON"), QStringLiteral("EPSON,CITIZEN"),
                           QStringLiteral("ZONERICH")}));
    EXPECT_EQ(PrinterTypeNames(base)[1], QStringLiteral("EPSON"));

    TestDir dir;
    const struct
    {
        int width, height;
        // With the heads below: 640/8 = 80 = 0x50, 576/8 = 72 = 0x48, and 128/8 = 16 = 0x10, each
        // as a low byte followed by a high byte.
        QByteArray laterHead; // the record's xL xH yL yH; empty: refused
        QByteArray baseHead;
    } cases[] = {
        {640, 128, QByteArray::fromHex("50001000"), {}},
        {641, 100, {}, {}},
        {100, 129, {}, {}},
        {576, 128, QByteArray::fromHex("48001000"), QByteArray::fromHex("48001000")},
    };
    for (const auto &c : cases) {
        const QString name = QStringLiteral("logo%1x%2.bmp").arg(c.width).arg(c.height);
        SCOPED_TRACE(name.toStdString());
        hall::test::WriteLogo(dir, name, hall::test::LogoPicture(c.width, c.height));
        QTextDocument document;
        // A layout that still holds the dropped field 7 compiles as ever.
        document.setPlainText(LogoToken(name) + FieldToken(6) + FieldToken(7));
        QByteArray records[2];
        for (const bool isLater : {true, false}) {
            const DesignProfile &profile = isLater ? later : base;
            const QByteArray &head = isLater ? c.laterHead : c.baseHead;
            const FormCompilation result =
                CompileDesign(QString(), dir.Path(), hall::test::GeneratedVniTables(),
                              hall::test::GeneratedUniVni(), document,
                              PrinterTypeProfile(0, profile.logoLimits), profile.files, {}, {});
            ASSERT_TRUE(result.ok);
            const QByteArray block = result.form.LogoDefinitionBlock;
            // A refused logo is left out of the form without failing the compile: no logo is
            // counted, and one warning carries the size message for that profile's limits.
            if (head.isEmpty()) {
                EXPECT_EQ(result.form.LogoCount, 0);
                ASSERT_EQ(result.logoWarnings.size(), 1);
                EXPECT_TRUE(
                    result.logoWarnings[0].Text().contains(LogoTooLargeText(profile.logoLimits)));
                continue;
            }
            EXPECT_EQ(result.form.LogoCount, 1);
            EXPECT_TRUE(result.logoWarnings.isEmpty());
            // 16 bytes a column for all of the picture's columns.
            const qsizetype at = block.indexOf(head);
            ASSERT_GE(at, 0);
            // For example, 576 columns need at least 4 + 576 × 16 = 9220 bytes from the head
            // onward.
            EXPECT_GE(block.size() - at, 4 + c.width * 16);
            // The bool is used as the index: records[1] holds the later profile's block and
            // records[0] the base one's.
            records[isLater] = block;
        }
        // When both profiles accept the picture, their logo blocks must be identical byte for
        // byte, so the wider limit changes nothing else.
        if (!c.baseHead.isEmpty()) {
            EXPECT_EQ(records[true], records[false]);
        }
    }
    // The message quotes the limits it is given, here 640 and 128.
    EXPECT_EQ(
        LogoTooLargeText(later.logoLimits),
        QStringLiteral("Logo must size smaller than 640 pixels width and 128 pixels height."));
}
