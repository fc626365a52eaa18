// Layouts in a QTextDocument, and a layout file of the old designer from file to form.
#include "ticket/forms/layoutdocument.h"

#include "ticket/forms/formcompiler.h"
#include "ticket/forms/layoutfile.h"

#include "tests/support/printers.h"
#include "tests/support/testdir.h"
#include "tests/support/testpaths.h"
#include "tests/ticket/forms/ticketdata.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

using hall::FormChar;
using hall::FormCompilation;
using hall::FormInput;
using hall::FormOptions;
using hall::Layout;
using hall::LayoutAlignment;
using hall::LayoutFolder;
using hall::LayoutToDocument;
using hall::LogoImageRecord;
using hall::PrinterTypeProfile;
using hall::ReadPrinterFormFile;
using hall::VerifyTicketFormChecksum;
using hall::WritePrinterFormFile;
using hall::test::AsBitmap;
using hall::test::GeneratedUniVni;
using hall::test::GeneratedVniTables;
using hall::test::LogoPicture;
using hall::test::TestDir;
using hall::test::WriteLogo;

namespace {

// Builds the path of a fixture in the forms data folder of the source tree; the name is read as
// Latin-1, so fixture names are plain ASCII.
QString FixturePath(const char *name)
{
    return hall::test::SourcePath("tests/ticket/forms/data/") + QString::fromLatin1(name);
}

} // namespace

// One fixture goes through the whole chain: it is read into a Layout, shown as a QTextDocument,
// turned back into a Layout, written and read again, and then compiled into printer bytes.
TEST(LayoutDocument, AnOldLayoutFileShowsItsVietnameseSavesAndCompiles)
{
    Layout layout;
    QString error;
    // ASSERT rather than EXPECT, because every later step needs the layout; the reader's error
    // text is printed when it fails.
    ASSERT_TRUE(ReadPrinterFormFile(FixturePath("bank.rtf"), GeneratedUniVni(), layout, &error))
        << error.toStdString();

    QTextDocument document;
    // The Unicode-to-VNI table turns the layout's stored bytes into the Unicode text the document
    // shows.
    LayoutToDocument(layout, GeneratedUniVni(), document);
    EXPECT_EQ(document.toPlainText(),
              QStringLiteral("Ngân hàng Mỵ\nSố thứ tự: $VAR(3)\n$BMP(logo.bmp)"));
    const QTextBlock title = document.begin();
    // The mask keeps only the horizontal bits, since a block's alignment can carry vertical flags
    // as well.
    EXPECT_EQ(title.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // The first fragment of the title block carries the format of the title's first run.
    const QTextCharFormat titleFormat = title.begin().fragment().charFormat();
    EXPECT_EQ(titleFormat.fontWeight(), QFont::Bold);
    EXPECT_EQ(titleFormat.fontPointSize(), 16);
    EXPECT_EQ(titleFormat.foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(document.defaultFont().family(), QStringLiteral("DejaVu Sans"));
    // Two steps from the title is the third paragraph, the logo line.
    EXPECT_EQ(title.next().next().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);

    // Saved from the document and read again: the same layout.
    const Layout fromDocument = DocumentToLayout(document, GeneratedUniVni());
    EXPECT_EQ(fromDocument, layout);
    TestDir dir;
    // The form is saved in the Data folder, which is where WriteLogo also puts logo.bmp.
    const QString saved = dir.File(QStringLiteral("Data/bank.rtf"));
    WriteLogo(dir, QStringLiteral("logo.bmp"), LogoPicture(8, 8));
    ASSERT_TRUE(WritePrinterFormFile(saved, fromDocument));
    Layout reloaded;
    ASSERT_TRUE(ReadPrinterFormFile(saved, GeneratedUniVni(), reloaded));
    EXPECT_EQ(reloaded, layout);

    // Compiled for the printers with TCVN3 code pages.
    FormOptions options;
    options.profile = PrinterTypeProfile(1);
    options.ticketCopies = 1;
    options.ticketDigits = 4;
    // This is the test folder, whose Data folder holds logo.bmp, so the compiler can load the
    // picture named in the form.
    options.logoFolder = LayoutFolder(dir.Path());
    const FormCompilation result = CompileTicketForm(
        GeneratedVniTables(), DocumentFormInput(document, GeneratedUniVni()), options);
    ASSERT_TRUE(result.ok);
    const QByteArray body =
        QByteArray::fromHex("1b4531 1d2111 000000 1b6131" // bold, double, red, centre
                            "4e67 1b741ea9 6e2068 1b741eb5 6e67204d 1b741efe 0d0a" // Ngân hàng Mỵ
                            "1b4530 1d2100 000000 1b6130" // plain, normal, black, left
                            "53 1b741ee8 207468 1b741ef8 2074 1b741ef9 3a20 24564152283329 0d0a"
                            "1b6132" // right; the logo prints last
                            "1c700100 1b6d0d0a0d0a 3134");
    // The first 19 bytes are left out of this comparison; the checksum check below still covers
    // the whole buffer.
    EXPECT_EQ(result.form.TicketFormBuffer.mid(19), body);
    EXPECT_EQ(result.form.LogoCount, 1);
    // The block is a three-byte prefix followed by the record of the picture, as read back from
    // its file.
    EXPECT_EQ(result.form.LogoDefinitionBlock,
              "\x1c\x71\x01" + LogoImageRecord(AsBitmap(LogoPicture(8, 8))));
    EXPECT_TRUE(VerifyTicketFormChecksum(result.form.TicketFormBuffer));
}

// The document is built with a cursor, as an editor would, to check the formats each byte of the
// form input gets.
TEST(LayoutDocument, EditedDocumentGivesVniBytesWithTheirFormats)
{
    QTextDocument document;
    // Starting from an empty Layout gives the document whatever defaults LayoutToDocument sets,
    // the same state an opened layout would start from.
    LayoutToDocument(Layout{}, GeneratedUniVni(), document);
    QTextCursor cursor(&document);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setFontPointSize(22);
    cursor.insertText(QStringLiteral("Đ"), bold);
    // An empty char format leaves the point size unset, so the form input falls back to its
    // default of 10, as checked below.
    cursor.insertText(QStringLiteral("ơn"), QTextCharFormat()); // size left unset
    QTextBlockFormat centre;
    centre.setAlignment(Qt::AlignHCenter);
    // Inserting a block ends the first paragraph; the new block takes the centred format.
    cursor.insertBlock(centre);
    cursor.insertText(QStringLiteral("x"));

    const FormInput input = DocumentFormInput(document, GeneratedUniVni());
    // Six entries: one byte for each of the three letters, two for the paragraph break, and one
    // for "x".
    ASSERT_EQ(input.size(), 6);
    QByteArray bytes;
    for (const FormChar &c : input)
        bytes.append(c.byte);
    EXPECT_EQ(bytes, "\xd1\xf4n\r\nx");
    EXPECT_TRUE(input[0].bold);
    EXPECT_EQ(input[0].points, 22);
    EXPECT_FALSE(input[1].bold);
    EXPECT_EQ(input[1].points, 10);
    // The line end carries the ending paragraph's alignment; the next one its own.
    EXPECT_EQ(input[3].alignment, LayoutAlignment::Left);
    EXPECT_EQ(input[5].alignment, LayoutAlignment::Center);
    // No colour was set on "x", so it comes out black.
    EXPECT_EQ(input[5].colour, qRgb(0, 0, 0));
}
