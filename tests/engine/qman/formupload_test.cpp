// The ticket form and logo upload: chunks and escaping, the dispenser's reassembled form,
// the failures of a silent and an interactive upload, and the logo block. The upload to every
// dispenser is the upload job's (formuploadjob_test.cpp).
#include "engine/qman/formupload.h"

#include "engine/shared/ticketform.h"
#include "tests/engine/qman/enginefixture.h"
#include "tests/support/printers.h"
#include "tests/support/ticketforms.h"

#include <gtest/gtest.h>

using hall::FormUploadError;
using hall::test::Answer;
using hall::test::UnitKind;
namespace seeded = hall::test::seeded;

namespace {

// Bus address of the emulated dispenser; Received(kDispenser, letter) picks out the commands sent
// to it.
constexpr int kDispenser = 32;

using hall::test::CountingForm;

// Each test gets a ticket dispenser emulated at address 32 on the fixture's bus.
class FormUpload : public hall::test::EngineFixture
{
protected:
    // Sends the form to the seeded dispenser object with no pauses, so the tests run at bus speed;
    // withLogo and interactive pass straight through.
    bool Upload(const hall::TicketForm &form, bool withLogo, bool interactive,
                FormUploadError *error = nullptr)
    {
        return hall::SendTicketForm(engine, seeded::Dispenser, form, withLogo, interactive,
                                    hall::UnitPauses::NoPauses(), error);
    }
    // Each command the dispenser heard: its letter and, for the chunks, their raw size.
    QList<QByteArray> Heard()
    {
        QList<QByteArray> heard;
        for (const hall::test::ReceivedCommand &c : dispenser.Received()) {
            // Chunks O (form) and Y (logo) are shown by size, since their bytes vary; other
            // commands keep their data, so a 130-byte start reads "L0082", 0x82 being 130.
            const bool chunk = c.letter == 'O' || c.letter == 'Y';
            heard.append(c.letter + (chunk ? QByteArray::number(c.data.size()) : c.data));
        }
        return heard;
    }
    hall::test::EmulatedUnit &dispenser = AddUnit(kDispenser, UnitKind::TicketDispenser);
};

} // namespace

TEST_P(FormUpload, AFormGoesOutInChunksOfSixtyFourAndComesTogetherAgain)
{
    const struct
    {
        int size;
        QList<QByteArray> heard;
    } cases[] = {
        {130, {"L0082", "O64", "O64", "O2", "V1"}},
        {64, {"L0040", "O64", "V1"}},
        {2, {"L0002", "O2", "V1"}},
    };
    // Each size splits into 64-byte chunks with the remainder last: 130 gives 64, 64 and 2, while
    // exactly 64 gives one full chunk and no empty one.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        const qsizetype before = dispenser.Received().size();
        const hall::TicketForm form = CountingForm(c.size);
        // The checksum must already hold, so formChecksumOk checks the dispenser's reassembly
        // rather than the form itself.
        ASSERT_TRUE(hall::VerifyTicketFormChecksum(form.TicketFormBuffer));
        EXPECT_TRUE(Upload(form, false, true));
        EXPECT_EQ(Heard().mid(before), c.heard);
        EXPECT_EQ(dispenser.Uploads().form, form.TicketFormBuffer);
        EXPECT_TRUE(dispenser.Uploads().formChecksumOk);
    }
    // Nothing to send: the start and the end.
    const qsizetype before = dispenser.Received().size();
    // An empty non-interactive upload sends only the start with length 0000 and an end whose flag
    // is "!" instead of the interactive "1".
    EXPECT_TRUE(Upload(hall::TicketForm{}, false, false));
    EXPECT_EQ(Heard().mid(before), (QList<QByteArray>{"L0000", "V!"}));
}

TEST_P(FormUpload, ChunksAreEscapedAndTheDispenserUndoesIt)
{
    hall::TicketForm form;
    // Bytes 02, 03, c0 and 06 need escaping; 1b, 04 and 41 do not.
    form.TicketFormBuffer = QByteArray::fromHex("0000 1b0203 c0 06 04 41");
    hall::SetTicketFormChecksum(form.TicketFormBuffer);
    EXPECT_TRUE(Upload(form, false, false));
    const QList<hall::test::ReceivedCommand> chunks = Received(kDispenser, 'O');
    ASSERT_EQ(chunks.size(), 1);
    // After its first two bytes, each escaped byte appears as c0 followed by the byte plus 0x20:
    // 02 becomes c022 and c0 becomes c0e0.
    EXPECT_EQ(chunks[0].data.mid(2), QByteArray::fromHex("1b c022 c023 c0e0 c026 04 41"));
    EXPECT_EQ(dispenser.Uploads().form, form.TicketFormBuffer);
    EXPECT_TRUE(dispenser.Uploads().formChecksumOk);
    EXPECT_EQ(dispenser.Uploads().formEndFlag, '!');
}

TEST_P(FormUpload, AnUnansweredStartIsLoggedAtStartUpAndReportedFromTheMenu)
{
    Object(seeded::Dispenser).d_Address = 9;
    hall::test::EmulatedUnit &nine = AddUnit(9, UnitKind::TicketDispenser);
    // Four silences cover two attempts at "L" for each of the two uploads below.
    for (int attempt = 0; attempt < 4; ++attempt)
        nine.QueueAnswer(Answer::Silent());
    FormUploadError error = FormUploadError::None;
    EXPECT_FALSE(Upload(CountingForm(10), false, false, &error));
    EXPECT_EQ(error, FormUploadError::FormStart);
    EXPECT_EQ(LogText().count("Send Prn Form to MEM error! Addr=9"), 1);
    EXPECT_EQ(nine.Received().size(), 2); // "L" twice, nothing after it

    EXPECT_FALSE(Upload(CountingForm(10), false, true, &error));
    EXPECT_EQ(hall::FormUploadErrorText(error), "Could'n start send ticket form!");
    // The interactive failure adds no log line, so the count stays at the one written by the
    // silent upload.
    EXPECT_EQ(LogText().count("Send Prn Form to MEM error!"), 1); // the window tells
}

TEST_P(FormUpload, ALostChunkStillEndsTheUploadButFailsIt)
{
    dispenser.QueueAnswer(Answer::Reply({})); // L
    dispenser.QueueAnswer(Answer::Reply({})); // the first O
    dispenser.QueueAnswer(Answer::Silent());  // the second O, both attempts
    dispenser.QueueAnswer(Answer::Silent());
    FormUploadError error = FormUploadError::None;
    EXPECT_FALSE(Upload(CountingForm(130), false, true, &error));
    EXPECT_EQ(error, FormUploadError::FormData);
    EXPECT_EQ(hall::FormUploadErrorText(error), "Send ticket form data error!");
    // The second 64-byte chunk is sent twice without an answer and the 2-byte chunk never goes
    // out, yet "V1" still closes the upload.
    EXPECT_EQ(Heard(), (QList<QByteArray>{"L0082", "O64", "O64", "O64", "V1"}));
    EXPECT_EQ(dispenser.Uploads().formsEnded, 1); // the dispenser left upload mode
    // The dispenser holds only the first 64 of the 130 bytes, so its checksum fails.
    EXPECT_FALSE(dispenser.Uploads().formChecksumOk);
    EXPECT_TRUE(LogText().contains("Send Prn Form to MEM error! Addr=32"));
}

TEST_P(FormUpload, TheLogoBlockFollowsOnlyAnInteractiveUploadOfAFormWithLogos)
{
    hall::TicketForm form = CountingForm(20);
    for (int k = 0; k < 200; ++k)
        form.LogoDefinitionBlock.append(static_cast<char>(0x40 + k % 0x40)); // none escaped
    form.LogoCount = 1;
    EXPECT_TRUE(Upload(form, true, true));
    // The logo follows the form's end, bracketed by X and Z, in 64-byte chunks: 200 bytes give 64,
    // 64, 64 and 8.
    EXPECT_EQ(Heard(),
              (QList<QByteArray>{"L0014", "O20", "V1", "X", "Y64", "Y64", "Y64", "Y8", "Z"}));
    EXPECT_EQ(dispenser.Uploads().logo, form.LogoDefinitionBlock);

    // No logo: without logos in the form, without the choice, at start-up.
    const qsizetype before = dispenser.Received().size();
    form.LogoCount = 0;
    EXPECT_TRUE(Upload(form, true, true));
    form.LogoCount = 1;
    EXPECT_TRUE(Upload(form, false, true));
    EXPECT_TRUE(Upload(form, true, false));
    EXPECT_EQ(Received(kDispenser, 'X').size(), 1);
    // Each of the three logo-less uploads is just L, one O for the 20-byte form, and V.
    EXPECT_EQ(dispenser.Received().size(), before + 3 * 3);

    // A logo chunk that is not answered ends the upload with its message.
    dispenser.QueueAnswer(Answer::Reply({})); // L
    dispenser.QueueAnswer(Answer::Reply({})); // O
    dispenser.QueueAnswer(Answer::Reply({})); // V
    dispenser.QueueAnswer(Answer::Reply({})); // X
    dispenser.QueueAnswer(Answer::Silent());  // Y, both attempts
    dispenser.QueueAnswer(Answer::Silent());
    FormUploadError error = FormUploadError::None;
    EXPECT_FALSE(Upload(form, true, true, &error));
    EXPECT_EQ(hall::FormUploadErrorText(error), "Send Logo data error!");
    // The failed logo chunk still leaves the closing Z sent.
    EXPECT_EQ(Received(kDispenser, 'Z').size(), 1);
}

// The suite runs against the SQLite engine only, each instance named by EngineName.
INSTANTIATE_TEST_SUITE_P(Engines, FormUpload, ::testing::Values(hall::test::Engine::Sqlite),
                         hall::test::EngineName);
