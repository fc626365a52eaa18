// Compiled forms on their way to a dispenser: the upload over the emulated bus carries the
// compiler's bytes, and the dispenser puts them together again.
#include "engine/qman/formupload.h"
#include "ticket/forms/formcompiler.h"

#include "tests/engine/qman/enginefixture.h"
#include "tests/support/printers.h"
#include "tests/support/testdir.h"
#include "tests/ticket/forms/ticketdata.h"

#include <gtest/gtest.h>

namespace seeded = hall::test::seeded;

namespace {

constexpr int kDispenser = 32; // seeded::Dispenser's address

class CompiledFormUpload : public hall::test::EngineFixture
{
protected:
    hall::FormCompilation Compile(const QByteArray &layout)
    {
        hall::FormOptions options;
        options.ticketCopies = 1;
        options.ticketDigits = 4;
        options.logoFolder = logos.File(QStringLiteral("Data"));
        return hall::CompileTicketForm(hall::test::GeneratedVniTables(), hall::test::Chars(layout),
                                       options);
    }
    // The letters the dispenser heard, with the data of all but the chunks.
    QList<QByteArray> Heard() const
    {
        QList<QByteArray> heard;
        for (const hall::test::ReceivedCommand &c : dispenser.Received()) {
            const bool chunk = c.letter == 'O' || c.letter == 'Y';
            heard.append(c.letter + (chunk ? QByteArray() : c.data));
        }
        return heard;
    }

    hall::test::TestDir logos;
    hall::test::EmulatedUnit &dispenser =
        AddUnit(kDispenser, hall::test::UnitKind::TicketDispenser);
};

} // namespace

TEST_P(CompiledFormUpload, TheEmptyFormReachesTheDispenserWhole)
{
    const hall::FormCompilation result = Compile({});
    ASSERT_TRUE(result.ok);
    ASSERT_EQ(result.form.TicketFormLen(), 27);
    EXPECT_TRUE(hall::SendTicketForm(engine, seeded::Dispenser, result.form, true, true,
                                     hall::UnitPauses::NoPauses()));
    // 27 bytes are one chunk; the form has no logo, so no logo block follows.
    EXPECT_EQ(Heard(), (QList<QByteArray>{"L001B", "O", "V1"}));
    EXPECT_EQ(dispenser.Uploads().form, result.form.TicketFormBuffer);
    EXPECT_TRUE(dispenser.Uploads().formChecksumOk);
}

TEST_P(CompiledFormUpload, AFormWithLogosTakesItsDefinitionBlockAlong)
{
    hall::test::WriteLogo(logos, QStringLiteral("logo.bmp"), hall::test::LogoPicture(64, 40));
    const hall::FormCompilation result = Compile("$BMP(logo.bmp)A$BMP(logo.bmp)");
    ASSERT_TRUE(result.ok);
    ASSERT_EQ(result.form.LogoCount, 2);
    ASSERT_EQ(result.form.LogoDefinitionBlock.size(), 3 + 2 * (4 + 64 * 5));
    EXPECT_TRUE(hall::SendTicketForm(engine, seeded::Dispenser, result.form, true, true,
                                     hall::UnitPauses::NoPauses()));
    // 27 bytes, "A", the second logo's print command (7) and the closing one (4).
    const QList<QByteArray> heard = Heard();
    ASSERT_GE(heard.size(), 4);
    EXPECT_EQ(heard.mid(0, 3), (QList<QByteArray>{"L0027", "O", "V1"}));
    EXPECT_EQ(heard[3], "X");
    EXPECT_EQ(heard.count("Y"), (result.form.LogoDefinitionBlock.size() + 63) / 64);
    EXPECT_EQ(heard.last(), "Z");
    EXPECT_EQ(dispenser.Uploads().form, result.form.TicketFormBuffer);
    EXPECT_TRUE(dispenser.Uploads().formChecksumOk);
    EXPECT_EQ(dispenser.Uploads().logo, result.form.LogoDefinitionBlock);
}

INSTANTIATE_TEST_SUITE_P(Engines, CompiledFormUpload, ::testing::Values(hall::test::Engine::Sqlite),
                         hall::test::EngineName);
