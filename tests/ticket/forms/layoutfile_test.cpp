// Layout files: the rich-text subset read into the layout model and written back.
#include "ticket/forms/layoutfile.h"

#include "tests/support/printers.h"
#include "tests/support/testdir.h"
#include "tests/ticket/forms/ticketdata.h"

#include <gtest/gtest.h>

using hall::Layout;
using hall::LayoutAlignment;
using hall::LayoutParagraph;
using hall::LayoutRun;
using hall::ParsePrinterFormFile;
using hall::PrinterFormFileBytes;
using hall::ReadPrinterFormFile;
using hall::RunFormat;
using hall::WritePrinterFormFile;
using hall::test::GeneratedUniVni;
using hall::test::TestDir;

namespace {

const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kRed = qRgb(255, 0, 0);

// Formats are given in half-points, the unit of RTF's \fs, so the default of 20 is 10 points and
// "\fs32" reads as 32.
RunFormat Fmt(bool bold = false, int halfPoints = 20, QRgb colour = kBlack)
{
    return RunFormat{bold, halfPoints, colour};
}

// `mark` is the format of the paragraph's end mark; it defaults to a value-initialised RunFormat.
LayoutParagraph Paragraph(LayoutAlignment alignment, QList<LayoutRun> runs, RunFormat mark = {})
{
    LayoutParagraph p;
    p.alignment = alignment;
    p.runs = std::move(runs);
    p.mark = mark;
    return p;
}

// EXPECT rather than ASSERT, so a failed parse still returns its layout and the caller goes on to
// compare it.
Layout Parse(const QByteArray &rtf)
{
    Layout layout;
    QString error;
    EXPECT_TRUE(ParsePrinterFormFile(rtf, GeneratedUniVni(), layout, &error))
        << error.toStdString();
    return layout;
}

} // namespace

TEST(LayoutFile, ReadsTheSubsetTheLayoutsUse)
{
    using A = LayoutAlignment;
    struct Case
    {
        const char *name;
        QByteArray rtf;
        // The paragraphs the input must give, in order.
        QList<LayoutParagraph> paragraphs;
    } cases[] = {
        {"plain text", "{\\rtf1 abc}", {Paragraph(A::Left, {{"abc", Fmt()}}, Fmt())}},
        {"formats and tables",
         "{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil VNI-Times;}}{\\colortbl ;\\red255\\green0\\blue0;}"
         "\\pard\\qc\\cf1\\b\\fs32 T\\'ean\\b0\\fs20\\cf0  x\\par}",
         {Paragraph(A::Center, {{"T\xean", Fmt(true, 32, kRed)}, {" x", Fmt()}}, Fmt())}},
        {"escaped symbols", "{\\rtf1 a\\\\b\\{c\\}}", {Paragraph(A::Left, {{"a\\b{c}", Fmt()}})}},
        {"bytes whatever the code page",
         "{\\rtf1\\ansi\\ansicpg1258 \\'d1\\'EE\xe4}",
         {Paragraph(A::Left, {{"\xd1\xee\xe4", Fmt()}})}},
        {"unicode with its fallback",
         "{\\rtf1 \\u7879?\\uc2\\u7879\\'65\\'e4z\\u8364?}",
         {Paragraph(A::Left, {{"e\xe4"
                               "e\xe4z\x80",
                               Fmt()}})}},
        {"unicode letter and mark apart",
         "{\\rtf1 \\u101?\\u769?}",
         {Paragraph(A::Left, {{"e\xf9", Fmt()}})}},
        {"destinations skipped",
         "{\\rtf1{\\*\\generator gen;}{\\info{\\title T}}{\\stylesheet{\\s0 Normal;}}"
         "{\\*\\unknown u}x{\\*\\pict\\bin3 {}\\}y}",
         {Paragraph(A::Left, {{"xy", Fmt()}})}},
        {"groups and plain",
         "{\\rtf1\\b\\fs40 a{\\cf1\\b0 b}c\\plain d}",
         {Paragraph(
             A::Left,
             {{"a", Fmt(true, 40)}, {"b", Fmt(false, 40)}, {"c", Fmt(true, 40)}, {"d", Fmt()}})}},
        {"paragraphs",
         "{\\rtf1\\pard\\qr a\\par\\pard\\b b\\par\\par}",
         {Paragraph(A::Right, {{"a", Fmt()}}), Paragraph(A::Left, {{"b", Fmt(true)}}, Fmt(true)),
          Paragraph(A::Left, {}, Fmt(true))}},
        {"no paragraph end", "{\\rtf1\\qc a}", {Paragraph(A::Center, {{"a", Fmt()}})}},
        {"empty", "{\\rtf1 }", {Paragraph(A::Left, {})}},
        {"unclosed groups",
         "{\\rtf1 a{\\b b",
         {Paragraph(A::Left, {{"a", Fmt()}, {"b", Fmt(true)}})}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Layout layout = Parse(c.rtf);
        // ASSERT on the count, so the index loop below never reads past either list.
        ASSERT_EQ(layout.paragraphs.size(), c.paragraphs.size());
        for (qsizetype p = 0; p < c.paragraphs.size(); ++p) {
            SCOPED_TRACE(p);
            EXPECT_EQ(layout.paragraphs[p].alignment, c.paragraphs[p].alignment);
            // Only alignment and runs are compared here; the marks written in the cases are not
            // checked by this loop.
            EXPECT_EQ(layout.paragraphs[p].runs, c.paragraphs[p].runs);
        }
    }
}

// A failed parse reports the same text for any input that is not RTF, and the target layout stays
// as it was.
TEST(LayoutFile, SomethingElseIsNotALayout)
{
    Layout layout;
    // A default Layout already holds one paragraph, the same one the "empty" case parses to, so
    // index 0 is valid.
    layout.paragraphs[0].Append("kept", Fmt());
    const Layout before = layout;
    QString error;
    // These are input with no bytes, text that is not RTF, and a header cut short.
    for (const QByteArray &bytes : {QByteArray(), QByteArray("hello"), QByteArray("{\\rt")}) {
        EXPECT_FALSE(ParsePrinterFormFile(bytes, GeneratedUniVni(), layout, &error));
        EXPECT_EQ(error, QStringLiteral("Not a rich-text layout file"));
        EXPECT_EQ(layout, before);
    }
    TestDir dir;
    EXPECT_FALSE(ReadPrinterFormFile(dir.File(QStringLiteral("none.rtf")), GeneratedUniVni(),
                                     layout, &error));
    // For a missing file only some error text is required, not any fixed wording.
    EXPECT_FALSE(error.isEmpty());
}

TEST(LayoutFile, WhatIsWrittenReadsBackEqual)
{
    // All 256 byte values in one run check that the writer escapes every byte that RTF would
    // otherwise read differently.
    QByteArray everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte.append(char(b));
    Layout layout;
    layout.paragraphs = {
        Paragraph(LayoutAlignment::Center,
                  {{"Nga\xe2n ha\xf8ng M\xee", Fmt(true, 32, kRed)}, {" {x}\\", Fmt()}},
                  Fmt(true, 32, kRed)),
        Paragraph(LayoutAlignment::Left, {}, Fmt(false, 44, qRgb(192, 192, 192))),
        Paragraph(LayoutAlignment::Right,
                  {{everyByte, Fmt(false, 21)}, {"$BMP(a.bmp)", Fmt(true)}}),
        Paragraph(LayoutAlignment::Left, {{"end", Fmt()}}),
    };
    const QByteArray bytes = PrinterFormFileBytes(layout);
    // The written file must be pure ASCII, so every byte at 0x80 or above has to be escaped.
    for (const char c : bytes)
        ASSERT_TRUE(uint8_t(c) < 0x80) << "not ASCII: " << int(uint8_t(c));
    EXPECT_EQ(Parse(bytes), layout);

    TestDir dir;
    const QString path = dir.File(QStringLiteral("form.rtf"));
    ASSERT_TRUE(WritePrinterFormFile(path, layout));
    Layout read;
    ASSERT_TRUE(ReadPrinterFormFile(path, GeneratedUniVni(), read));
    EXPECT_EQ(read, layout);

    const Layout empty;
    // A default Layout, with its single empty paragraph, also survives the round trip.
    EXPECT_EQ(Parse(PrinterFormFileBytes(empty)), empty);
}
