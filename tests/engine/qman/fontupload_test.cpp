// The printer font upload: the glyph table in 17 chunks, VNI-ZR.bin byte for byte, the
// escaping (a chunk may pass 255 data bytes), a dispenser that stops answering, a missing
// file reported as text, and every dispenser with its question.
#include "engine/qman/fontupload.h"

#include "engine/shared/systemoptions.h"
#include "engine/vni/vnitables.h"
#include "tests/engine/qman/enginefixture.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

using hall::FontUploadError;
using hall::test::Answer;
using hall::test::UnitKind;
namespace seeded = hall::test::seeded;

namespace {

constexpr int kDispenser = 32;

// `size` bytes that need no escaping.
QByteArray PlainBytes(int size)
{
    QByteArray bytes;
    for (int k = 0; k < size; ++k)
        bytes.append(static_cast<char>(0x40 + k % 0x40));
    return bytes;
}

class FontUpload : public hall::test::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // 134 records; the first glyph holds bytes the frame must escape.
        vni.glyphs.records = PlainBytes(hall::kVniGlyphFileSize);
        vni.glyphs.records[3] = '\x02';
        vni.glyphs.records[4] = '\x06';
        engine.vni = &vni;
    }
    bool Upload(FontUploadError *error = nullptr)
    {
        return hall::SendVNITable(engine, seeded::Dispenser, m_dir.Path(),
                                  hall::UnitPauses::NoPauses(), error);
    }
    // The letters the dispenser heard, with each "J"'s data length.
    QList<QByteArray> Heard()
    {
        QList<QByteArray> heard;
        for (const hall::test::ReceivedCommand &c : dispenser.Received())
            heard.append(c.letter +
                         (c.letter == 'J' ? QByteArray::number(c.data.size()) : QByteArray()));
        return heard;
    }
    hall::VniTables vni;
    hall::test::EmulatedUnit &dispenser = AddUnit(kDispenser, UnitKind::TicketDispenser);
};

} // namespace

TEST_P(FontUpload, TheGlyphTableGoesOutInSeventeenChunks)
{
    EXPECT_TRUE(Upload());
    QList<QByteArray> expected = {"G", "J90"}; // the first chunk: 88 bytes, two escaped
    for (int c = 1; c < 16; ++c)
        expected.append("J88");
    expected += {"J66", "T"};
    EXPECT_EQ(Heard(), expected);
    EXPECT_EQ(Received(kDispenser, 'J')[0].data.mid(3, 4), QByteArray::fromHex("c022 c026"));
    EXPECT_EQ(dispenser.Uploads().font, vni.glyphs.records);
    EXPECT_EQ(dispenser.Uploads().fontsEnded, 1);

    // Without a glyph table there is nothing to teach the printer.
    hall::VniTables none;
    engine.vni = &none;
    FontUploadError error = FontUploadError::None;
    EXPECT_FALSE(Upload(&error));
    EXPECT_EQ(hall::FontUploadErrorText(error), "Error load VNI table");
    EXPECT_EQ(dispenser.Received().size(), expected.size());
}

TEST_P(FontUpload, TheFontFileGoesOutByteForByteInChunksOf128)
{
    options.PrinterType = hall::kFontFilePrinterType;
    const QByteArray file = PlainBytes(300);
    m_dir.Write(QStringLiteral("VNI-ZR.bin"), file);
    EXPECT_TRUE(Upload());
    EXPECT_EQ(Heard(), (QList<QByteArray>{"G", "J128", "J128", "J44", "T"}));
    EXPECT_EQ(dispenser.Uploads().font, file);

    // Every byte escaped: 256 data bytes in one frame, its length field wrapped.
    const QByteArray escaped(128, '\x02');
    m_dir.Write(QStringLiteral("VNI-ZR.bin"), escaped);
    EXPECT_TRUE(Upload());
    EXPECT_EQ(Received(kDispenser, 'J').last().data.size(), 256);
    EXPECT_EQ(Received(kDispenser, 'J').last().frame.mid(3, 2), "01");
    EXPECT_EQ(dispenser.Uploads().font, escaped);

    m_dir.Write(QStringLiteral("VNI-ZR.bin"), {});
    const qsizetype before = dispenser.Received().size();
    EXPECT_TRUE(Upload());
    EXPECT_EQ(Heard().mid(before), (QList<QByteArray>{"G", "T"}));
}

TEST_P(FontUpload, TheFirstUnansweredCommandEndsTheUpload)
{
    for (int k = 0; k < 5; ++k)
        dispenser.QueueAnswer(Answer::Reply({})); // G and four J
    dispenser.QueueAnswer(Answer::Silent());
    FontUploadError error = FontUploadError::None;
    EXPECT_FALSE(Upload(&error));
    EXPECT_EQ(error, FontUploadError::NoAnswer);
    EXPECT_EQ(Heard().size(), 1 + 5);
    EXPECT_EQ(Heard().last(), "J88");
    EXPECT_EQ(dispenser.Uploads().fontsEnded, 0);
}

TEST_P(FontUpload, AMissingFontFileIsReportedForEveryDispenser)
{
    options.PrinterType = hall::kFontFilePrinterType;
    FontUploadError error = FontUploadError::None;
    EXPECT_FALSE(Upload(&error));
    EXPECT_EQ(hall::FontUploadErrorText(error), "Font file not found (VNI-ZR.bin)");
    EXPECT_TRUE(dispenser.Received().isEmpty());

    QList<QByteArray> asked;
    auto ask = [&asked](const QByteArray &problem, const QByteArray &question) {
        asked.append(problem + " | " + question);
        return true;
    };
    EXPECT_FALSE(hall::SetVNITableToPrinters(engine, m_dir.Path(), ask));
    ASSERT_EQ(asked.size(), 3); // the two dispensers on the bus and the one behind the hub
    EXPECT_EQ(asked[0], "Font file not found (VNI-ZR.bin) | Set VNI table to printer "
                        "#Dispenser error! Do you want to continue?");

    // Found in any case of its name.
    m_dir.Write(QStringLiteral("vni-zr.BIN"), PlainBytes(10));
    AddUnit(33, UnitKind::AskingDispenser);
    AddUnit(5, UnitKind::Hub).AddMember(34, UnitKind::TicketDispenser);
    EXPECT_TRUE(
        hall::SetVNITableToPrinters(engine, m_dir.Path(), ask, hall::UnitPauses::NoPauses()));
    EXPECT_EQ(asked.size(), 3);
    EXPECT_EQ(emulator.Unit(5)->Member(34)->Uploads().font, PlainBytes(10));
}

INSTANTIATE_TEST_SUITE_P(Engines, FontUpload, ::testing::Values(hall::test::Engine::Sqlite),
                         hall::test::EngineName);
