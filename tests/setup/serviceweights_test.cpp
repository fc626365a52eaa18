// The numbers typed in the weights window's "Set ... to all Items" boxes, and their write
// after a server restart nobody noticed.
#include "setup/serviceweights.h"

#include "tests/engine/db/seededhallfixture.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct ValueCase
{
    const char *name;
    const char *text;
    int16_t least;
    std::optional<int16_t> expected; // nothing: refused
};

} // namespace

TEST(ServiceWeights, TypedValuesAreLeadingNumbersRoundedHalfToEvenWithinTheirBounds)
{
    const ValueCase cases[] = {
        {"delay 2.5 rounds down to even", "2.5", hall::kLeastDelay, 2},
        {"delay 3.5 rounds up to even", "3.5", hall::kLeastDelay, 4},
        {"delay below 0", "-1", hall::kLeastDelay, std::nullopt},
        {"delay -0.4 rounds to 0", "-0.4", hall::kLeastDelay, 0},
        {"delay of letters is 0", "abc", hall::kLeastDelay, 0},
        {"empty delay is 0", "", hall::kLeastDelay, 0},
        {"delay with trailing letters", " 12s", hall::kLeastDelay, 12},
        {"delay past 16 bits", "32768", hall::kLeastDelay, std::nullopt},
        {"delay at 16 bits", "32767", hall::kLeastDelay, 32767},
        {"delay in exponent form past 16 bits", "1e9", hall::kLeastDelay, std::nullopt},
        {"weight 0", "0", hall::kLeastWeight, std::nullopt},
        {"empty weight", "", hall::kLeastWeight, std::nullopt},
        {"weight of letters", "abc", hall::kLeastWeight, std::nullopt},
        {"weight 0.5 rounds to 0", "0.5", hall::kLeastWeight, std::nullopt},
        {"weight 1", "1", hall::kLeastWeight, 1},
        {"weight 1.5 rounds to 2", "1.5", hall::kLeastWeight, 2},
    };
    for (const ValueCase &c : cases) {
        SCOPED_TRACE(c.name);
        int16_t value = -999;
        const bool ok = hall::ReadItemsValue(QString::fromLatin1(c.text), c.least, value);
        ASSERT_EQ(ok, c.expected.has_value());
        if (ok)
            EXPECT_EQ(value, *c.expected);
        else
            EXPECT_EQ(value, -999);
    }
}

namespace {

using WeightsAfterRestart = hall::test::SeededHallFixture;

// The server ended the hall's session while nobody used it: the value is written on the
// session opened again, and the window has nothing to say.
TEST_P(WeightsAfterRestart, AValueIsWrittenOnAFreshSession)
{
    EndServerSession();
    EXPECT_EQ(hall::SetWeightToAll(m_db, QStringLiteral("7")), hall::SetAllResult::Done)
        << LogText().constData();
    EXPECT_EQ(m_db.Reopens(), 1);
    EXPECT_EQ(
        Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "Queue" WHERE "q_Weight" <> 7)")).toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, WeightsAfterRestart,
                         ::testing::Values(hall::test::Engine::Postgresql), hall::test::EngineName);

} // namespace
