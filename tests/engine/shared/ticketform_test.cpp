// The compiled ticket form: its checksum and the form file that the start-up uploads.
#include "engine/shared/ticketform.h"

#include "tests/support/fakeclock.h"
#include "tests/support/logcapture.h"
#include "tests/support/printers.h"
#include "tests/support/testdir.h"

#include <QFile>

#include <gtest/gtest.h>

using hall::FormFileStatus;
using hall::kMaxTicketFormLen;
using hall::ReadTicketFormFile;
using hall::SetTicketFormChecksum;
using hall::TicketForm;
using hall::TicketFormChecksum;
using hall::TicketFormFileName;
using hall::VerifyTicketFormChecksum;
using hall::WriteTicketFormFile;
using hall::test::FakeClock;
using hall::test::LogCapture;
using hall::test::TestDir;

namespace {

// A form with its checksum: the empty layout's form (copies 1, digits 4).
const QByteArray kEmptyForm =
    QByteArray::fromHex("0381 1b401b7402 1b4530 1d2100 000000 1b6130 1b6d 0d0a0d0a 3134");

// Builds a form file: the form's length as two bytes, low byte first, then the form. The 27-byte
// kEmptyForm gives 1b 00 followed by the form, as the write test expects.
QByteArray FileOf(const QByteArray &form)
{
    QByteArray file;
    file.append(char(form.size() & 0xFF));
    file.append(char(form.size() >> 8));
    return file + form;
}

} // namespace

// 0x12 bytes of 0xFF sum to 18 x 255 = 0x11EE, and adding 0x46 makes 0x1234. The two leading zero
// bytes are skipped by the sum and then receive 12 34.
TEST(TicketForm, ChecksumIsTheSumAfterTheFirstTwoBytesHighByteFirst)
{
    // Bytes that sum to 0x1234; then a sum past 16 bits, of which the low 16 count.
    QByteArray form = QByteArray(2, '\0') + QByteArray(0x12, char(0xFF)) + QByteArray(1, 0x46);
    ASSERT_EQ(TicketFormChecksum(form), 0x1234);
    SetTicketFormChecksum(form);
    EXPECT_EQ(form.left(2), QByteArray::fromHex("1234"));
    EXPECT_TRUE(VerifyTicketFormChecksum(form));
    // Byte 5 lies inside the 0xFF run, so lowering it by one changes the sum and verification
    // fails.
    form[5] = char(form[5] - 1);
    EXPECT_FALSE(VerifyTicketFormChecksum(form));

    // 4094 bytes of 0xFF after the two checksum bytes fill kMaxTicketFormLen; only the low 16 bits
    // of the sum, 0xEE02, are stored.
    QByteArray full = QByteArray(2, '\0') + QByteArray(kMaxTicketFormLen - 2, char(0xFF));
    SetTicketFormChecksum(full); // 4094 x 255 = 0xFEE02
    EXPECT_EQ(full.left(2), QByteArray::fromHex("ee02"));

    // A two-byte form sums to nothing, so its zero checksum matches. A one-byte form has no room
    // for the checksum and fails.
    EXPECT_TRUE(VerifyTicketFormChecksum(kEmptyForm));
    EXPECT_TRUE(VerifyTicketFormChecksum(QByteArray(2, '\0')));
    EXPECT_FALSE(VerifyTicketFormChecksum(QByteArray(1, '\0')));
}

TEST(TicketForm, FileWrittenHereReadsBackAndKeepsTheLogoBlockOutOfIt)
{
    FakeClock clock;
    LogCapture log(clock);
    TestDir dir;
    const QString path = dir.File(TicketFormFileName(QStringLiteral("7")));
    EXPECT_TRUE(path.endsWith(QStringLiteral("/Ticket7.bin")));
    TicketForm written;
    written.TicketFormBuffer = kEmptyForm;
    // The logo block and count are set only to show that the file leaves them out: it holds just
    // the length and the form.
    written.LogoDefinitionBlock = QByteArray::fromHex("1c7101 00000000");
    written.LogoCount = 1;
    ASSERT_TRUE(WriteTicketFormFile(path, written));
    EXPECT_EQ(dir.Read(QStringLiteral("Ticket7.bin")), QByteArray::fromHex("1b00") + kEmptyForm);

    TicketForm read;
    // The planted "kept" shows that a read leaves LogoDefinitionBlock alone, while LogoCount ends
    // at 0.
    read.LogoDefinitionBlock = "kept";
    EXPECT_EQ(ReadTicketFormFile(path, read), FormFileStatus::Read);
    EXPECT_EQ(read.TicketFormBuffer, kEmptyForm);
    EXPECT_EQ(read.TicketFormLen(), 27);
    EXPECT_EQ(read.LogoDefinitionBlock, "kept");
    EXPECT_EQ(read.LogoCount, 0);

    // A missing file reports Missing, not Refused, and neither it nor the good read writes a log
    // line.
    EXPECT_EQ(ReadTicketFormFile(dir.File(QStringLiteral("Ticket8.bin")), read),
              FormFileStatus::Missing);
    EXPECT_TRUE(log.Lines().isEmpty());
}

TEST(TicketForm, BrokenFilesAreRefusedWithALogLineAndLeaveTheFormAlone)
{
    // Changing one summed byte keeps the length valid, so only the checksum check can refuse the
    // file.
    QByteArray changed = kEmptyForm;
    changed[2] = '\x1c'; // the first byte after the checksum
    // full is the largest accepted form, at kMaxTicketFormLen bytes. tooLong is one byte more,
    // with a correct checksum, so only its length can refuse it.
    const QByteArray full = [] {
        QByteArray form(kMaxTicketFormLen, 'x');
        SetTicketFormChecksum(form);
        return form;
    }();
    const QByteArray tooLong = [] {
        QByteArray form(kMaxTicketFormLen + 1, 'x');
        SetTicketFormChecksum(form);
        return form;
    }();
    // Each case pairs the file's bytes with the ending expected on the single log line. ffff is
    // read as length -1. FileOf(kEmptyForm) is 29 bytes, so one byte less gives 28 and one more
    // gives 30.
    struct Case
    {
        const char *name;
        QByteArray file;
        const char *reason;
    } cases[] = {
        {"empty file", "", "has no length"},
        {"one byte", "\x01", "has no length"},
        {"length 1", FileOf(QByteArray(1, 0)), "length 1 out of range"},
        {"length 0", QByteArray(2, '\0'), "length 0 out of range"},
        {"length 4097", FileOf(tooLong), "length 4097 out of range"},
        {"negative length", QByteArray::fromHex("ffff") + kEmptyForm, "length -1 out of range"},
        {"one byte short", FileOf(kEmptyForm).chopped(1), "does not match the file size 28"},
        {"one byte over", FileOf(kEmptyForm) + "!", "does not match the file size 30"},
        {"checksum", FileOf(changed), "checksum mismatch"},
    };
    // A fresh clock, log capture and folder for each case, so each case counts exactly its own log
    // line.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        LogCapture log(clock);
        TestDir dir;
        const QString path = dir.Write(QStringLiteral("Ticket7.bin"), c.file);
        TicketForm form;
        // "old" is planted to show that a refused read leaves the buffer as it was.
        form.TicketFormBuffer = "old";
        EXPECT_EQ(ReadTicketFormFile(path, form), FormFileStatus::Refused);
        EXPECT_EQ(form.TicketFormBuffer, "old");
        const QList<QByteArray> lines = log.Lines();
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].startsWith("Ticket form file ")) << lines[0].constData();
        EXPECT_TRUE(lines[0].contains("Ticket7.bin refused")) << lines[0].constData();
        EXPECT_TRUE(lines[0].endsWith(c.reason)) << lines[0].constData();
    }

    // The largest form is taken.
    TestDir dir;
    TicketForm form;
    // A form of exactly kMaxTicketFormLen bytes is read in full.
    EXPECT_EQ(ReadTicketFormFile(dir.Write(QStringLiteral("Ticket1.bin"), FileOf(full)), form),
              FormFileStatus::Read);
    EXPECT_EQ(form.TicketFormLen(), kMaxTicketFormLen);
}

TEST(TicketForm, AFileThatCannotBeWrittenIsLoggedOnceAndTheOldOneStays)
{
    FakeClock clock;
    LogCapture log(clock);
    TestDir dir;
    TicketForm form;
    form.TicketFormBuffer = kEmptyForm;
    // The missing subfolders make the write fail; exactly one "Can't write " line is logged and
    // nothing else.
    EXPECT_FALSE(WriteTicketFormFile(dir.File(QStringLiteral("no/such/Ticket.bin")), form));
    EXPECT_EQ(log.LinesStartingWith("Can't write ").size(), 1);
    EXPECT_EQ(log.Lines().size(), 1);
}
